#include <chrono>
#include <thread>

#include "editor/editorplatform.h"
#include "vstgui/cframeevents.h"

namespace editor {

uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void pause(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The window id is checked when the frame makes its window in it.
bool usableHostWindow(void* parentWindow) { return parentWindow != nullptr; }

void handleWindowEvents(VSTGUI::CFrame* frame) {
    if (frame) VSTGUI::processFrameEvents(frame);
}

// Called from within the frame's event handling, where it only moves the
// pointer's state on.
void dispatchPendingPaint(VSTGUI::CFrame* frame) {
    if (frame) VSTGUI::processFrameEvents(frame);
}

}  // namespace editor
