/*
 * Builds the editor's window and routes the host's calls to it. open makes a frame in the host's
 * window and puts the script view in it. close and the destructor release that frame. While both
 * frame and view exist, idle hands each host idle to the client and redrawView invalidates the
 * whole view.
 */
#include "editor/cvesteditor.h"

#include <new>

#include "editor/cvestview.h"
#include "editor/editorplatform.h"
#include "shell/cvest.h"

using namespace VSTGUI;

namespace {
// The host reads the size as 16-bit values.
int16_t rectSide(int32_t v) {
    // Negative sizes become 0 and sizes above 32767 become 32767, so 40000 gives 32767 instead of
    // wrapping negative.
    return static_cast<int16_t>(v < 0 ? 0 : v > INT16_MAX ? INT16_MAX : v);
}
}  // namespace

CVeSTEditor::CVeSTEditor(CVeST* shell, int32_t width, int32_t height)
    : AEffGUIEditor(shell), editorShell(shell), editorWidth(width), editorHeight(height) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = rectSide(height);
    rect.right = rectSide(width);
}

CVeSTEditor::~CVeSTEditor() { close(); }

bool CVeSTEditor::open(void* parentWindow) {
    close();
    if (!editor::usableHostWindow(parentWindow)) return false;
    auto* parent = static_cast<HWND__*>(parentWindow);
    const CRectangle size(0, 0, editorWidth, editorHeight);
    CFrame* newFrame = new CFrame(size, parent, this);
    // A frame whose window could not be made is released at once, so frame stays null and idle and
    // redrawView do nothing.
    if (!newFrame->getWindow()) {
        newFrame->release();
        return false;
    }
    frame = newFrame;
    scriptView = new CVeSTView(size, editorShell, &fonts);
    frame->appendChild(scriptView);
    return true;
}

void CVeSTEditor::close() {
    // The view goes with the frame; forgetting it keeps a redraw after the
    // close away from it.
    scriptView = nullptr;
    if (!frame) return;
    CFrame* closing = frame;
    // frame already reads null while the release runs, so an idle or redrawView reached during it
    // does nothing.
    frame = nullptr;
    closing->release();
}

void CVeSTEditor::idle() {
    if (scriptView && frame && editorShell && editorShell->callbacks.onEditorIdle)
        editorShell->callbacks.onEditorIdle(editorShell);
    AEffGUIEditor::idle();
}

bool CVeSTEditor::redrawView() {
    if (!frame || !scriptView) return false;
    scriptView->invalidateArea(scriptView->originalRect());
    return true;
}

void CVeSTEditor::editorSize(int32_t& width, int32_t& height) {
    width = editorWidth;
    height = editorHeight;
}
