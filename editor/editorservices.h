// The editor services a library with the toolkit installs for the shell
// (VeSTInstallEditorServices), once, before any effect is created.
#pragma once

#include "shell/vestdraw.h"

const VeSTEditorServices* velmarchEditorServices();
