// The frame's platform side for builds without a window system: a frame
// never has a window, so there is nothing to invalidate, no cursor, no
// enclosing windows and no back buffer; the view tree under it works as
// under a windowless frame on Windows. GUI thread.
#include <chrono>

#include "vstgui/cframe.h"

namespace VSTGUI {

void CFrame::createWindow() {}
// Nothing can be dropped without a window system.
bool CFrame::enableDropTarget(bool active) {
    (void)active;
    return false;
}
bool CFrame::dropTargetEnabled() const { return false; }

// No OLE here; a session is never active.
OleSession::OleSession() {}
OleSession::~OleSession() {}
void OleSession::useFunctions(InitialiseFunction initialise, UninitialiseFunction uninitialise) {
    (void)initialise, (void)uninitialise;
}
void CFrame::destroyWindow() {}
void CFrame::askForMouseLeave() {}

void CFrame::invalidateArea(const CRectangle& rect) { (void)rect; }

uint32_t CFrame::tickCount() const {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// No pointer: the location is left as it was.
bool CFrame::getMouseLocation(CPosition& where) const {
    (void)where;
    return false;
}

COffscreenContext* CFrame::frameBackBuffer() { return nullptr; }
HWND__* CFrame::findOuterWindow() const { return nullptr; }
bool CFrame::getOuterPosition(double& x, double& y) const {
    (void)x, (void)y;
    return false;
}
bool CFrame::getHostRect(CRectangle& rect) const {
    (void)rect;
    return false;
}

// Without enclosing windows only the frame's own bounds change.
bool CFrame::resizeFrame(double width, double height) {
    if (!isWindowOpen()) return false;
    if (width == boundsRect.width() && height == boundsRect.height()) return false;
    setBounds(CRectangle(boundsRect.left, boundsRect.top, boundsRect.left + width,
                         boundsRect.top + height),
              true);
    return true;
}

void CFrame::setCursorShape(int32_t shape) { (void)shape; }

}  // namespace VSTGUI
