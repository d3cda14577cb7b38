#include "editor/cvesteditor.h"

#include <new>

#include "editor/cvestview.h"
#include "editor/editorplatform.h"
#include "shell/cvest.h"

using namespace VSTGUI;

namespace {
// The host reads the size as 16-bit values.
int16_t rectSide(int32_t v) {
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

// Host GUI thread (effEditOpen); the thread becomes the editor's.
bool CVeSTEditor::open(void* parentWindow) {
    close();
    if (!editor::usableHostWindow(parentWindow)) return false;
    auto* parent = static_cast<HWND__*>(parentWindow);
    beginGuiThread();
    const CRectangle size(0, 0, editorWidth, editorHeight);
    CFrame* newFrame = new CFrame(size, parent, this);
    if (!newFrame->getWindow()) {
        newFrame->release();
        endGuiThread();
        return false;
    }
    frame = newFrame;
    scriptView = new CVeSTView(size, editorShell, &fonts);
    frame->appendChild(scriptView);
    return true;
}

// The editor's thread (effEditClose, or effClose through the destructor);
// from any other the close is carried out on the window's thread.
void CVeSTEditor::close() {
    if (frame && !frame->onWindowThread()) {
        onGuiThread("effEditClose");
        if (closeOnWindowThread()) return;
        // Its thread did not answer; the window no longer reaches the frame,
        // which goes here.
    }
    // The view goes with the frame; forgetting it keeps a redraw after the
    // close away from it.
    scriptView = nullptr;
    if (frame) {
        onGuiThread("effEditClose");
        CFrame* closing = frame;
        frame = nullptr;
        // The cached fonts' GDI+ objects go while the frame still keeps
        // GDI+ running; the descriptions stay for the next open.
        fonts.dropPlatformFonts();
        closing->release();
    }
    endGuiThread();
}

// The editor's thread (effEditIdle); an idle from another thread is left
// for the window's thread, which runs it when it next handles messages.
void CVeSTEditor::idle() {
    if (frame && !frame->onWindowThread()) {
        onGuiThread("effEditIdle");
        frame->postIdleToWindowThread();
        return;
    }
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
