#include "editor/editorservices.h"

#include <new>

#include "editor/cvesteditor.h"
#include "editor/drawtarget.h"
#include "shell/cvest.h"

namespace {

// Host thread of the client's creation request. A second request replaces
// the first editor, which the shell owns and so must not lose.
VeSTEditorLink* createEditor(CVeST* shell, int32_t width, int32_t height) {
    if (!shell) return nullptr;
    if (AEffEditor* previous = shell->getEditor()) {
        shell->editorLink = nullptr;
        shell->setEditor(nullptr);
        delete previous;
    }
    try {
        return new CVeSTEditor(shell, width, height);
    } catch (...) {
        shell->setEditor(nullptr);
        return nullptr;
    }
}

VeSTImage* loadResourceId(int32_t id) { return editor::loadImageResource(VSTGUI::CResourceRef(id)); }

VeSTImage* loadResourceName(const char* name) {
    return editor::loadImageResource(VSTGUI::CResourceRef(name));
}

const VeSTEditorServices services = {createEditor, editor::loadImageFile, loadResourceId,
                                     loadResourceName};

}  // namespace

const VeSTEditorServices* velmarchEditorServices() { return &services; }
