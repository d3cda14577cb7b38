#include <windows.h>

#include "editor/editorplatform.h"

namespace editor {

uint32_t tickCount() { return GetTickCount(); }

unsigned long currentThreadId() { return GetCurrentThreadId(); }

void pause(uint32_t milliseconds) { Sleep(milliseconds); }

bool usableHostWindow(void* parentWindow) {
    HWND parent = static_cast<HWND>(parentWindow);
    return parent && IsWindow(parent);
}

void handleWindowEvents(VSTGUI::CFrame* frame) { (void)frame; }

void dispatchPendingPaint(VSTGUI::CFrame* frame) {
    (void)frame;
    // A record of this call's own: editors on other GUI threads idle at the
    // same time.
    MSG idleMessage;
    if (PeekMessageW(&idleMessage, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&idleMessage);
}

}  // namespace editor
