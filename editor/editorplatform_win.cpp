/*
 * Windows side of the editor's platform calls: GetTickCount and Sleep pace idling, and IsWindow
 * vets the host's handle. Each request dispatches at most one queued WM_PAINT of the calling
 * thread.
 */
#include <windows.h>

#include "editor/editorplatform.h"

namespace editor {

namespace {
// The one message record pending paints are dispatched through.
MSG idleMessage;
}  // namespace

uint32_t tickCount() { return GetTickCount(); }

void pause(uint32_t milliseconds) { Sleep(milliseconds); }

bool usableHostWindow(void* parentWindow) {
    HWND parent = static_cast<HWND>(parentWindow);
    return parent && IsWindow(parent);
}

void handleWindowEvents(VSTGUI::CFrame* frame) { (void)frame; }

void dispatchPendingPaint(VSTGUI::CFrame* frame) {
    (void)frame;
    if (PeekMessageW(&idleMessage, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&idleMessage);
}

}  // namespace editor
