// The frame's Win32 side: its own child window (class registration shared
// by all frames of the module, creation and destruction, and the window
// procedure that turns messages into calls on the view tree), OLE on the
// frame's thread, invalidation, the cursor and the enclosing windows.
// GUI thread: the window's thread. Another thread reaches the window only
// through its private messages (a call run on the window's thread, its
// destruction, a posted idle), since a window can be destroyed only by its
// own thread and its frame must not be used from two at once.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "platform/module.h"
#include "vstgui/cbackbuffer.h"
#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/platform/gdiplusapi.h"
#include "vstgui/platform/oledrop.h"

namespace VSTGUI {

namespace {

// Process-wide, shared by every frame of the module, whose windows may run
// on several threads: the class registration and its count of windows go
// together under the lock.
std::mutex classLock;
int32_t frameCount = 0;
std::atomic<DWORD> majorVersion{0};
std::atomic<uint32_t> foreignThreadCount{0};

// Messages the frame window takes from other threads of the module. The
// call message carries a CrossThreadCall; the destroy message asks the
// window to destroy itself on its own thread.
const UINT kCallMessage = WM_APP + 0x2c1;
const UINT kDestroyMessage = WM_APP + 0x2c2;
const UINT kIdleMessage = WM_APP + 0x2c3;
// Carried in wParam by the module's own call and destroy messages, so that
// a stray message of the same number from elsewhere is not taken for one.
const WPARAM kOwnMessage = 0x564d4c57;
// How long another thread waits for the window's thread to answer before
// it gives up on it.
const UINT kWindowThreadPatience = 5000;

HINSTANCE moduleInstance() { return static_cast<HINSTANCE>(platformModuleHandle()); }

void frameClassName(wchar_t (&name)[64], HINSTANCE module) {
    wsprintfW(name, L"Plugin%p", static_cast<void*>(module));
}

// One request to run a call on the window's thread. The sender and the
// message each hold a reference; whichever of the window's thread (taking
// it) and the sender (giving up) comes first decides whether it runs.
struct CrossThreadCall {
    void (*call)(void*) = nullptr;
    void* context = nullptr;
    enum { kWaiting, kTaken, kAbandoned };
    std::atomic<int> state{kWaiting};
    std::atomic<int> references{2};
    HANDLE done = nullptr;

    void release() {
        if (references.fetch_sub(1) == 1) {
            if (done) CloseHandle(done);
            delete this;
        }
    }
    // Window's thread.
    void run() {
        int expected = kWaiting;
        if (state.compare_exchange_strong(expected, kTaken)) {
            try {
                call(context);
            } catch (...) {
            }
            SetEvent(done);
        }
        release();
    }
};

// Waits for the event while still handling what other threads send to this
// one: the window's thread may need this thread's windows while it closes.
void waitHandlingSentMessages(HANDLE event) {
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

CInputState buttonsFromMessage(WPARAM keys) {
    CInputState state = 0;
    if (keys & MK_LBUTTON) state |= kButtonLeft;
    if (keys & MK_MBUTTON) state |= kButtonMiddle;
    if (keys & MK_RBUTTON) state |= kButtonRight;
    if (keys & MK_SHIFT) state |= kModShift;
    if (keys & MK_CONTROL) state |= kModControl;
    if (keys & MK_XBUTTON1) state |= kButtonX1;
    if (keys & MK_XBUTTON2) state |= kButtonX2;
    if (GetKeyState(VK_MENU) < 0) state |= kModAlt;
    return state;
}

CPosition clientPoint(LPARAM lParam) {
    return CPosition(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

void noteForeignThread(const char* entry, unsigned long expectedThread) {
    foreignThreadCount.fetch_add(1, std::memory_order_relaxed);
#ifndef NDEBUG
    char text[160];
    std::snprintf(text, sizeof text, "velmarch: %s on thread %lu, expected on thread %lu\n",
                  entry ? entry : "?", static_cast<unsigned long>(GetCurrentThreadId()),
                  expectedThread);
    OutputDebugStringA(text);
#else
    (void)entry, (void)expectedThread;
#endif
}

uint32_t foreignThreadNotes() { return foreignThreadCount.load(std::memory_order_relaxed); }

struct CFrameWindow {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT handle(CFrame* frame, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void paint(CFrame* frame, HWND window);
    // The frame's window buffer, made on first use; null without memory.
    static CDrawContext* windowBuffer(CFrame* frame, HWND window);
};

void CFrame::createWindow() {
    OSVERSIONINFOEXW version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
    majorVersion = version.dwMajorVersion;
    if (!parentWindow) return;

    HINSTANCE module = moduleInstance();
    wchar_t name[64];
    frameClassName(name, module);
    {
        // Counted before the window exists, so that no other thread takes
        // the class away while this one creates its window.
        std::lock_guard<std::mutex> hold(classLock);
        if (++frameCount == 1) {
            WNDCLASSW windowClass = {};
            windowClass.style = CS_GLOBALCLASS | CS_DBLCLKS;
            windowClass.lpfnWndProc = CFrameWindow::procedure;
            windowClass.hInstance = module;
            windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
            windowClass.lpszClassName = name;
            RegisterClassW(&windowClass);
            swapMouseButtons = GetSystemMetrics(SM_SWAPBUTTON) > 0;
        }
    }
    // Not under the lock: creating a child window sends messages to the
    // parent's thread, which may be waiting for the lock itself.
    window = CreateWindowExW(majorVersion < 6 ? 0 : WS_EX_COMPOSITED, name, L"Window",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                             platform::toInt(boundsRect.width()),
                             platform::toInt(boundsRect.height()), parentWindow, nullptr, module,
                             nullptr);
    if (!window) {
        std::lock_guard<std::mutex> hold(classLock);
        if (--frameCount == 0) UnregisterClassW(name, module);
        return;
    }
    windowCounted = true;
    windowThread = GetCurrentThreadId();
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    enableDropTarget(true);
}

void CFrame::destroyWindow() {
    HWND closing = window;
    window = nullptr;
    if (closing) {
        // Cleared first: the frame is going and its window must not reach
        // it any more, on whichever thread.
        SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
        if (windowThread == GetCurrentThreadId()) {
            DestroyWindow(closing);
        } else {
            // Another thread's window cannot be destroyed from here: it is
            // asked to destroy itself, and when its thread does not answer
            // it stops using this module's code and closes when it can.
            noteForeignThread("frame window destruction", windowThread);
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(closing, kDestroyMessage, kOwnMessage, 0, SMTO_NORMAL,
                                kWindowThreadPatience, &answer);
            if (IsWindow(closing)) {
                SetWindowLongPtrW(closing, GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(&DefWindowProcW));
                PostMessageW(closing, WM_CLOSE, 0, 0);
            }
        }
    }
    // After the window: its thread may be painting into the buffer until
    // the window is gone.
    if (windowBuffer) windowBuffer->release();
    windowBuffer = nullptr;
    if (windowCounted) {
        windowCounted = false;
        wchar_t name[64];
        frameClassName(name, moduleInstance());
        std::lock_guard<std::mutex> hold(classLock);
        // Fails, harmlessly, while a window left to close on a hung thread
        // still uses the class.
        if (--frameCount == 0) UnregisterClassW(name, moduleInstance());
    }
    // The frame's OLE session ends after this, with the frame's members:
    // OLE outlives the window and whatever it registered with OLE.
}

bool CFrame::onWindowThread() const { return !window || windowThread == GetCurrentThreadId(); }

bool CFrame::callOnWindowThread(void (*call)(void*), void* context) {
    if (onWindowThread()) {
        call(context);
        return true;
    }
    auto* request = new CrossThreadCall;
    request->call = call;
    request->context = context;
    request->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!request->done) {
        request->references = 1;
        request->release();
        return false;
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, kCallMessage, kOwnMessage, reinterpret_cast<LPARAM>(request),
                        SMTO_NORMAL, kWindowThreadPatience, &answer);
    int expected = CrossThreadCall::kWaiting;
    bool ran = !request->state.compare_exchange_strong(expected, CrossThreadCall::kAbandoned);
    // Taken: it may still be running when the send timed out.
    if (ran) waitHandlingSentMessages(request->done);
    request->release();
    return ran;
}

void CFrame::postIdleToWindowThread() {
    if (!window || idlePosted.exchange(true)) return;
    if (!PostMessageW(window, kIdleMessage, 0, 0)) idlePosted = false;
}

void CFrame::abandonWindow() {
    HWND left = window;
    if (!left) return;
    window = nullptr;
    SetWindowLongPtrW(left, GWLP_USERDATA, 0);
    SetWindowLongPtrW(left, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    PostMessageW(left, WM_CLOSE, 0, 0);
    // Revoking belongs to the window's thread: the target stays registered
    // with the window and held for good, but reaches no frame.
    if (dropTarget) dropTarget->forgetFrame();
    dropTarget = nullptr;
    dropActive = false;
    // The frame stays counted until destroyWindow, whose unregistration
    // then fails harmlessly while the window still uses the class.
}

COffscreenContext* CFrame::frameBackBuffer() {
    if (majorVersion > 5) return nullptr;
    if (!backBuffer)
        backBuffer = new COffscreenContext(this, platform::toInt(boundsRect.width()),
                                           platform::toInt(boundsRect.height()));
    return backBuffer;
}

void CFrame::invalidateArea(const CRectangle& rect) {
    if (!visible || !window) return;
    RECT r = {platform::toInt(rect.left), platform::toInt(rect.top), platform::toInt(rect.right),
              platform::toInt(rect.bottom)};
    if (windowBuffer) windowBuffer->noteInvalidation(window, PixelBox(r.left, r.top, r.right, r.bottom));
    InvalidateRect(window, &r, TRUE);
}

uint32_t CFrame::tickCount() const { return GetTickCount(); }

bool CFrame::getMouseLocation(CPosition& where) const {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    RECT r = {0, 0, 0, 0};
    if (window) GetWindowRect(window, &r);
    where = CPosition(cursor.x - r.left, cursor.y - r.top);
    return true;
}

void CFrame::askForMouseLeave() {
    if (!window) return;
    TRACKMOUSEEVENT request = {};
    request.cbSize = sizeof request;
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = window;
    TrackMouseEvent(&request);
}

HWND__* CFrame::findOuterWindow() const {
    if (!window) return nullptr;
    RECT own;
    GetWindowRect(window, &own);
    HWND current = window;
    for (;;) {
        HWND parent = GetParent(current);
        if ((GetWindowLongW(current, GWL_STYLE) & WS_CAPTION) || !parent) return current;
        RECT outer;
        GetWindowRect(parent, &outer);
        if (std::abs((outer.right - outer.left) - (own.right - own.left)) > 60 ||
            std::abs((outer.bottom - outer.top) - (own.bottom - own.top)) > 60)
            return current;
        current = parent;
    }
}

bool CFrame::getOuterPosition(double& x, double& y) const {
    if (!isWindowOpen()) return false;
    HWND outer = findOuterWindow();
    if (!outer) return false;
    RECT r;
    GetWindowRect(outer, &r);
    POINT corner = {r.left, r.top};
    MapWindowPoints(nullptr, GetParent(outer), &corner, 1);
    x = corner.x;
    y = corner.y;
    return true;
}

bool CFrame::getHostRect(CRectangle& rect) const {
    if (!isWindowOpen() || !window) return false;
    HWND host = GetParent(window);
    HWND outer = GetParent(GetParent(host));
    RECT r = {0, 0, 0, 0};
    GetWindowRect(host, &r);
    POINT corner = {r.left, r.top};
    MapWindowPoints(nullptr, outer, &corner, 1);
    rect = CRectangle(corner.x, corner.y, corner.x + (r.right - r.left),
                      corner.y + (r.bottom - r.top));
    return true;
}

bool CFrame::resizeFrame(double width, double height) {
    if (!isWindowOpen()) return false;
    if (width == boundsRect.width() && height == boundsRect.height()) return false;
    CRectangle newBounds(boundsRect.left, boundsRect.top, boundsRect.left + width,
                         boundsRect.top + height);
    if (backBuffer) backBuffer->release();
    backBuffer = nullptr;
    if (windowBuffer) windowBuffer->release();
    windowBuffer = nullptr;

    if (window) {
        const int frameBorder = 2 * GetSystemMetrics(SM_CYDLGFRAME);
        const int w = platform::toInt(width), h = platform::toInt(height);
        int dx = 0, dy = 0;
        HWND current = window;
        // Grow the enclosing windows until the growth matches a dialog
        // border, stopping at a multiple-document client.
        while (dx != frameBorder) {
            HWND parent = GetParent(current);
            if (!parent) break;
            wchar_t name[1024] = {};
            GetClassNameW(parent, name, 1024);
            if (std::wcscmp(name, L"MDIClient") == 0) break;
            RECT inner, outer;
            GetWindowRect(current, &inner);
            GetWindowRect(parent, &outer);
            SetWindowPos(current, nullptr, 0, 0, w + dx, h + dy, SWP_NOMOVE);
            dx += (outer.right - outer.left) - (inner.right - inner.left);
            dy += (outer.bottom - outer.top) - (inner.bottom - inner.top);
            if (dx > 80 || dy > 80) return true;
            if (dx < 0) dx = 0;
            if (dy < 0) dy = 0;
            current = parent;
        }
        SetWindowPos(current, nullptr, 0, 0, w + dx, h + dy, SWP_NOMOVE);
    }
    setBounds(newBounds, true);
    return true;
}

void CFrame::setCursorShape(int32_t shape) {
    if (!cursorSaved) {
        savedCursor = GetCursor();
        cursorSaved = true;
    }
    static const WORD ids[] = {0, 32514, 32644, 32645, 32646, 32643, 32642, 0, 32648, 32649};
    WORD id = shape >= 0 && shape < int32_t(sizeof ids / sizeof ids[0]) ? ids[shape] : 0;
    SetCursor(id ? LoadCursorW(nullptr, MAKEINTRESOURCEW(id)) : static_cast<HCURSOR>(savedCursor));
}

void CFrameWindow::paint(CFrame* frame, HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(window, region, FALSE) != NULLREGION) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        CRectangle update(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
        COffscreenContext* backBuffer = frame->frameBackBuffer();
        CDrawContext* target = backBuffer;
        // Whatever the views do, the paint is ended and the region freed, or
        // the window would ask to be painted forever.
        try {
            if (!target) target = windowBuffer(frame, window);
            if (target && target == frame->windowBuffer) {
                // The views paint the image as they would the window; the
                // window then gets what differs from its last copy, and all
                // of what it lost meanwhile.
                CBackBufferContext* buffer = frame->windowBuffer;
                buffer->startPaint();
                frame->paintArea(buffer, update);
                const PixelBox area(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right,
                                    ps.rcPaint.bottom);
                const PixelBox lost = buffer->takeOutsideDamage(region).intersect(area);
                const PixelBox changed = buffer->changedSinceCopy(area);
                buffer->copyTo(dc, lost);
                buffer->copyTo(dc, changed);
            } else {
                if (!target) target = new CDrawContext(frame, dc, window);
                frame->paintArea(target, update);
                if (backBuffer) {
                    CDrawContext screen(frame, dc, window);
                    backBuffer->getBitmap()->drawBitmap(&screen, update,
                                                        CPosition(update.left, update.top));
                }
            }
        } catch (...) {
        }
        if (!backBuffer && target && target != frame->windowBuffer) target->release();
        EndPaint(window, &ps);
    }
    DeleteObject(region);
}

CDrawContext* CFrameWindow::windowBuffer(CFrame* frame, HWND window) {
    const int32_t width = platform::toInt(frame->boundsRect.width());
    const int32_t height = platform::toInt(frame->boundsRect.height());
    // However the frame's size changed, the image follows it.
    if (frame->windowBuffer &&
        (frame->windowBuffer->getWidth() != width || frame->windowBuffer->getHeight() != height)) {
        frame->windowBuffer->release();
        frame->windowBuffer = nullptr;
    }
    if (!frame->windowBuffer)
        frame->windowBuffer = CBackBufferContext::make(frame, window, width, height);
    return frame->windowBuffer;
}

// The system calls this on the window's thread for every message, also
// before the frame is stored in the window and after it was cleared. No
// exception may unwind into the system: a message whose handling throws is
// answered 0 (the mouse capture is given back, since the release that would
// have followed may never come).
LRESULT CALLBACK CFrameWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        // Other threads' requests need no frame: a call holds its own
        // context, and a frame that asks for destruction has let go.
        if (message == kCallMessage && wParam == kOwnMessage) {
            if (lParam) reinterpret_cast<CrossThreadCall*>(lParam)->run();
            return 0;
        }
        if (message == kDestroyMessage && wParam == kOwnMessage) {
            DestroyWindow(window);
            return 0;
        }
        CFrame* frame = reinterpret_cast<CFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!frame) return DefWindowProcW(window, message, wParam, lParam);
        // The system calls in on the window's thread; only a direct call of
        // the procedure from elsewhere arrives on another.
        if (frame->windowThread != GetCurrentThreadId())
            noteForeignThread("frame window procedure", frame->windowThread);
        return handle(frame, window, message, wParam, lParam);
    } catch (...) {
        if (GetCapture() == window) ReleaseCapture();
        return 0;
    }
}

LRESULT CFrameWindow::handle(CFrame* frame, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // OLE keeps the target of a window destroyed while registered.
            frame->enableDropTarget(false);
            frame->setWindowOpen(false);
            frame->parentWindow = nullptr;
            break;
        case WM_NCDESTROY:
            // The host destroyed the window (or its thread ended) before the
            // frame went: the handle is dead from here and is never used
            // again; the frame stays counted until it goes.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            frame->window = nullptr;
            break;
        case kIdleMessage:
            frame->idlePosted = false;
            if (frame->editor) frame->editor->idleOnWindowThread();
            return 0;
        case WM_PAINT:
            paint(frame, window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            frame->handleMouseMove(clientPoint(lParam), buttonsFromMessage(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK: {
            CInputState state = buttonsFromMessage(wParam);
            if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                message == WM_MBUTTONDBLCLK || message == WM_XBUTTONDBLCLK)
                state |= kButtonDouble;
            if (frame->handleMouseDown(clientPoint(lParam), state) == kMouseHandled)
                SetCapture(window);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            frame->handleMouseUp(clientPoint(lParam), buttonsFromMessage(wParam));
            ReleaseCapture();
            return 0;
        case WM_MOUSEWHEEL: {
            CInputState state = 0;
            if (GetKeyState(VK_SHIFT) < 0) state |= kModShift;
            if (GetKeyState(VK_CONTROL) < 0) state |= kModControl;
            if (GetKeyState(VK_MENU) < 0) state |= kModAlt;
            RECT r = {0, 0, 0, 0};
            GetWindowRect(window, &r);
            CPosition where = clientPoint(lParam);
            where.offset(-r.left, -r.top);
            // Whole notches only: a smaller delta gives 0.
            float distance = static_cast<float>(static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA);
            frame->handleWheel(where, distance, state);
            break;
        }
        case WM_MOUSELEAVE: {
            CPosition where;
            frame->getMouseLocation(where);
            frame->handleMouseLeave(where, frame->getMouseButtons());
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace VSTGUI
