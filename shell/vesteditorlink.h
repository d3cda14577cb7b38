// The one seam through which the shell reaches an editor without knowing
// its toolkit. A build with an editor (the plug-in libraries) installs its
// services once per process before the first effect is created; a build
// without one (the portable core and its tests) installs none, so no editor
// is created and image loads answer 0.
#pragma once

#include <cstdint>

#include "shell/vestimages.h"

class CVeST;

// What the shell asks of its editor once one exists. The editor object is
// owned by the effect base (as its AEffEditor); this is a second face of the
// same object, valid as long as the shell's editor is.
class VeSTEditorLink {
public:
    // Editor window thread: invalidates the script view; false when there
    // is no open view to invalidate.
    virtual bool redrawView() = 0;
    virtual void editorSize(int32_t& width, int32_t& height) = 0;

protected:
    ~VeSTEditorLink() = default;
};

// The services a build with an editor installs once per process, before
// any effect exists. Every entry may be null.
struct VeSTEditorServices {
    // Creates the shell's editor of the given size, makes it the shell's
    // editor (setEditor) and answers its link; null when it cannot.
    VeSTEditorLink* (*createEditor)(CVeST* shell, int32_t width, int32_t height);
    // Image loads answer an image holding one reference, or null.
    VeSTImage* (*loadImageFile)(const char* path);
    VeSTImage* (*loadImageResourceId)(int32_t id);
    VeSTImage* (*loadImageResourceName)(const char* name);
};

// Process-wide, set by the library's load hook; null uninstalls.
void VeSTInstallEditorServices(const VeSTEditorServices* services);
const VeSTEditorServices* VeSTInstalledEditorServices();
