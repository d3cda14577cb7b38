// The editor services a library with the toolkit installs for the shell
// (VeSTInstallEditorServices), once, before any effect is created.
#pragma once

#include "shell/vesteditorlink.h"

const VeSTEditorServices* velmarchEditorServices();
