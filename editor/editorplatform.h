// What the editor needs of the window system beyond the toolkit: the
// clock and pause of its idle pacing, whether a host's window handle can
// be opened in, and handing the frame what the system has pending.
// editorplatform_win.cpp on Windows, editorplatform_x11.cpp on X11. Host
// GUI thread.
#pragma once

#include <cstdint>

namespace VSTGUI {
class CFrame;
}

namespace editor {

uint32_t tickCount();
void pause(uint32_t milliseconds);

// Whether the handle effEditOpen carries names a window to open in: an
// HWND on Windows, an X window id (in the pointer's bits) on X11.
bool usableHostWindow(void* parentWindow);

// Once per host idle. On Windows the host's message loop dispatches the
// frame window's messages, so nothing is done; on X11 the frame's own
// connection is read here: its events, then the paint of what is invalid.
void handleWindowEvents(VSTGUI::CFrame* frame);

// During the frame's idle forwarding (a view waiting for the pointer): on
// Windows one pending paint of the thread; on X11 the pointer's state.
void dispatchPendingPaint(VSTGUI::CFrame* frame);

}  // namespace editor
