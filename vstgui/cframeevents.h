// Where the window system does not hand a frame its events itself: on X11
// the frame's window lives on a display connection of its own that no
// host's loop reads, so the editor hands the frame its events from the
// host's idle. Windows needs none of this (the host's message loop
// dispatches the window's messages), and there it is not defined.
#pragma once

namespace VSTGUI {

class CFrame;

// Handles every event pending on the frame's connection (exposure, pointer
// motion, buttons, wheel, keys, drops) and then paints what was
// invalidated. Called again from within a handler (a view waiting for a
// button), it only refreshes the pointer and button state. GUI thread; no
// effect for a frame without a window.
void processFrameEvents(CFrame* frame);

}  // namespace VSTGUI
