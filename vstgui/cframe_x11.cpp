// The frame's X11 side: its child window inside the host's window, made on
// a display connection of the frame's own so that the host's connection
// and event loop are never touched; the events of that connection turned
// into calls on the view tree; painting through a frame-sized back buffer;
// invalidation, the cursor and the host window's geometry. X errors on the
// frame's connection (a host that destroyed its window first) are caught
// and dropped while the frame works, never left to the default handler,
// which would end the host. GUI thread: the host's GUI thread, which calls
// the editor's open, idle and close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo/cairo-xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/cframeevents.h"
#include "vstgui/platform/cairobackend.h"
#include "vstgui/platform/x11drop.h"

namespace VSTGUI {

using namespace platform;

namespace {

// Two presses of a button this close in time and place make a double one,
// as the usual desktop setting has it.
constexpr Time kDoublePressTime = 500;
constexpr int kDoublePressDistance = 2;

struct FrameWindow {
    CFrame* frame = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int width = 0;
    int height = 0;
    // The window went with the host's: nothing may be asked of it again.
    bool gone = false;
    bool pumping = false;
    CRectangle dirty;
    bool hasDirty = false;
    CPosition pointer;
    bool pointerKnown = false;
    Cursor cursor = 0;
    unsigned int lastButton = 0;
    Time lastPressTime = 0;
    int lastPressX = 0;
    int lastPressY = 0;
    X11DropTarget* drop = nullptr;
    // What the back buffer drew before, for texts drawn again; made with
    // the window, fixed in size.
    TextCache* textCache = nullptr;
    // Parts of the window the server lost, sent whole whatever changed.
    PixelBox exposed;
    // What the window was last sent, row for row like the back buffer;
    // only what differs from it is sent again.
    uint8_t* shown = nullptr;
    size_t shownBytes = 0;
    bool shownValid = false;
    // The back buffer's memory described to Xlib, where the window's
    // visual takes its pixels as they are (32-bit xRGB in the machine's
    // order); null where it does not, and the copy goes through Cairo.
    XImage* image = nullptr;
    const uint8_t* imageBits = nullptr;
    GC gc = 0;
};

// Process-wide, GUI thread: the frames with a window, and the buttons and
// modifiers of the latest pointer event on any of them.
std::vector<FrameWindow*> frameWindows;
CInputState lastInputState = 0;

FrameWindow* windowOf(const CFrame* frame) {
    for (FrameWindow* w : frameWindows)
        if (w->frame == frame) return w;
    return nullptr;
}

bool ownDisplay(Display* display) {
    for (FrameWindow* w : frameWindows)
        if (w->display == display) return true;
    return false;
}

// Catches the errors of the frames' connections while it exists; errors of
// other connections (the host's) go on to the handler that was there.
// Xlib keeps one handler per process, so the trap is set only for the
// length of one call from the host and put back before it returns.
XErrorHandler previousHandler = nullptr;
int trapDepth = 0;
int trappedErrors = 0;

int trapError(Display* display, XErrorEvent* error) {
    if (ownDisplay(display) || !previousHandler) {
        ++trappedErrors;
        return 0;
    }
    return previousHandler(display, error);
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display(display) {
        if (trapDepth++ == 0) {
            trappedErrors = 0;
            previousHandler = XSetErrorHandler(trapError);
        }
    }
    ~ErrorTrap() {
        // Errors of this connection's requests arrive by the sync, while
        // the trap still stands.
        if (display) XSync(display, False);
        if (--trapDepth == 0) XSetErrorHandler(previousHandler);
    }
    bool failed() {
        if (display) XSync(display, False);
        return trappedErrors != 0;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* display;
};

CInputState stateFrom(unsigned int x) {
    CInputState state = 0;
    if (x & Button1Mask) state |= kButtonLeft;
    if (x & Button2Mask) state |= kButtonMiddle;
    if (x & Button3Mask) state |= kButtonRight;
    if (x & ShiftMask) state |= kModShift;
    if (x & ControlMask) state |= kModControl;
    if (x & Mod1Mask) state |= kModAlt;
    return state;
}

CInputState buttonBit(unsigned int button) {
    switch (button) {
        case Button1: return kButtonLeft;
        case Button2: return kButtonMiddle;
        case Button3: return kButtonRight;
        case 8: return kButtonX1;
        case 9: return kButtonX2;
        default: return 0;
    }
}

// The keys the editor interface names, as its virtual key numbers.
uint8_t virtualKey(KeySym sym) {
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<uint8_t>(40 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<uint8_t>(24 + (sym - XK_KP_0));
    switch (sym) {
        case XK_BackSpace: return 1;
        case XK_Tab: case XK_ISO_Left_Tab: return 2;
        case XK_Clear: return 3;
        case XK_Return: return 4;
        case XK_Pause: return 5;
        case XK_Escape: return 6;
        case XK_space: return 7;
        case XK_End: return 9;
        case XK_Home: return 10;
        case XK_Left: return 11;
        case XK_Up: return 12;
        case XK_Right: return 13;
        case XK_Down: return 14;
        case XK_Page_Up: return 15;
        case XK_Page_Down: return 16;
        case XK_Select: return 17;
        case XK_Print: return 18;
        case XK_KP_Enter: return 19;
        case XK_Insert: return 21;
        case XK_Delete: return 22;
        case XK_Help: return 23;
        case XK_KP_Multiply: return 34;
        case XK_KP_Add: return 35;
        case XK_KP_Separator: return 36;
        case XK_KP_Subtract: return 37;
        case XK_KP_Decimal: return 38;
        case XK_KP_Divide: return 39;
        case XK_Num_Lock: return 52;
        case XK_Scroll_Lock: return 53;
        case XK_Shift_L: case XK_Shift_R: return 54;
        case XK_Control_L: case XK_Control_R: return 55;
        case XK_Alt_L: case XK_Alt_R: return 56;
        case XK_KP_Equal: return 57;
        default: return 0;
    }
}

// Shift, Alt and Ctrl as the editor interface's modifier bits name them
// on a PC (Ctrl is its "command").
uint8_t keyModifiers(unsigned int x) {
    uint8_t m = 0;
    if (x & ShiftMask) m |= 1;
    if (x & Mod1Mask) m |= 2;
    if (x & ControlMask) m |= 4;
    return m;
}

CKeyCode keyFrom(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    int n = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    CKeyCode key;
    key.virt = virtualKey(sym);
    if (!key.virt && n == 1) key.character = static_cast<unsigned char>(text[0]);
    key.modifier = keyModifiers(event.state);
    return key;
}

void addExposed(FrameWindow& w, const PixelBox& r) {
    if (r.empty()) return;
    if (w.exposed.empty()) {
        w.exposed = r;
        return;
    }
    w.exposed = PixelBox(std::min(w.exposed.left, r.left), std::min(w.exposed.top, r.top),
                         std::max(w.exposed.right, r.right), std::max(w.exposed.bottom, r.bottom));
}

void dropImage(FrameWindow& w) {
    if (w.image) {
        // The memory is the back buffer's, not Xlib's to free.
        w.image->data = nullptr;
        XDestroyImage(w.image);
    }
    w.image = nullptr;
    w.imageBits = nullptr;
}

void addDirty(FrameWindow& w, const CRectangle& r) {
    if (r.isEmpty()) return;
    if (!w.hasDirty) {
        w.dirty = r;
        w.hasDirty = true;
        return;
    }
    w.dirty = CRectangle(std::min(w.dirty.left, r.left), std::min(w.dirty.top, r.top),
                         std::max(w.dirty.right, r.right), std::max(w.dirty.bottom, r.bottom));
}

}  // namespace

struct CFrameWindow {
    static void paint(CFrame* frame, FrameWindow& w);
    static void handle(CFrame* frame, FrameWindow& w, XEvent& event);
    static void lost(CFrame* frame, FrameWindow& w);
};

// --- Window lifetime ---

void CFrame::createWindow() {
    if (!parentWindow) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    auto* w = new FrameWindow;
    w->frame = this;
    w->display = display;
    w->width = toInt(boundsRect.width());
    w->height = toInt(boundsRect.height());
    frameWindows.push_back(w);
    {
        ErrorTrap trap(display);
        XSetWindowAttributes attributes = {};
        // No background: the back buffer covers every exposed pixel, and a
        // cleared window would flicker before it.
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask |
                                ButtonReleaseMask | KeyPressMask | KeyReleaseMask |
                                EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
        w->window = XCreateWindow(display, windowIdOf(parentWindow), 0, 0,
                                  static_cast<unsigned>(std::max(w->width, 1)),
                                  static_cast<unsigned>(std::max(w->height, 1)), 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixmap | CWEventMask, &attributes);
        XWindowAttributes made = {};
        if (!trap.failed() && w->window && XGetWindowAttributes(display, w->window, &made)) {
            w->visual = made.visual;
            XMapWindow(display, w->window);
        }
        if (trap.failed() || !w->visual) w->gone = true;
    }
    if (w->gone) {
        frameWindows.erase(std::find(frameWindows.begin(), frameWindows.end(), w));
        XCloseDisplay(display);
        delete w;
        return;
    }
    window = windowSlot(w->window);
    {
        ErrorTrap trap(display);
        w->gc = XCreateGC(display, w->window, 0, nullptr);
        if (trap.failed()) w->gc = 0;
    }
    w->textCache = new TextCache;
    w->drop = new X11DropTarget(this, display, w->window);
    enableDropTarget(true);
}

void CFrame::destroyWindow() {
    FrameWindow* w = windowOf(this);
    if (!w) return;
    {
        ErrorTrap trap(w->display);
        delete w->drop;
        w->drop = nullptr;
        if (w->cursor) XFreeCursor(w->display, w->cursor);
        dropImage(*w);
        if (w->gc) XFreeGC(w->display, w->gc);
        if (!w->gone) XDestroyWindow(w->display, w->window);
    }
    // The back buffer that drew with the cache went before (~CFrame);
    // one still held elsewhere draws on without it.
    if (backBuffer) backBuffer->attachTextCache(nullptr, PixelView());
    delete w->textCache;
    delete[] w->shown;
    frameWindows.erase(std::find(frameWindows.begin(), frameWindows.end(), w));
    XCloseDisplay(w->display);
    delete w;
    window = nullptr;
}

// No OLE here; a session is never active.
OleSession::OleSession() {}
OleSession::~OleSession() {}
void OleSession::useFunctions(InitialiseFunction initialise, UninitialiseFunction uninitialise) {
    (void)initialise, (void)uninitialise;
}

bool CFrame::enableDropTarget(bool active) {
    FrameWindow* w = windowOf(this);
    if (!w || !w->drop || w->gone) {
        dropActive = false;
        return false;
    }
    ErrorTrap trap(w->display);
    w->drop->enable(active);
    dropActive = active;
    return true;
}

bool CFrame::dropTargetEnabled() const { return dropActive; }

// --- Services of the frame ---

void CFrame::invalidateArea(const CRectangle& rect) {
    FrameWindow* w = windowOf(this);
    if (!visible || !w) return;
    addDirty(*w, rect);
}

uint32_t CFrame::tickCount() const {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool CFrame::getMouseLocation(CPosition& where) const {
    FrameWindow* w = windowOf(this);
    if (!w || !w->pointerKnown) return false;
    where = w->pointer;
    return true;
}

// Leaving is always reported on X11.
void CFrame::askForMouseLeave() {}

COffscreenContext* CFrame::frameBackBuffer() {
    FrameWindow* w = windowOf(this);
    if (!w) return nullptr;
    if (!backBuffer) {
        backBuffer =
            new COffscreenContext(this, toInt(boundsRect.width()), toInt(boundsRect.height()));
        if (w->textCache) backBuffer->attachTextCache(w->textCache, backBufferPixels(backBuffer));
    }
    return backBuffer;
}

HWND__* CFrame::findOuterWindow() const { return window ? parentWindow : nullptr; }

bool CFrame::getOuterPosition(double& x, double& y) const {
    (void)x, (void)y;
    return false;
}

bool CFrame::getHostRect(CRectangle& rect) const {
    FrameWindow* w = windowOf(this);
    if (!isWindowOpen() || !w || w->gone) return false;
    ErrorTrap trap(w->display);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(w->display, windowIdOf(parentWindow), &root, &x, &y, &width, &height,
                      &border, &depth) ||
        trap.failed())
        return false;
    rect = CRectangle(x, y, x + double(width), y + double(height));
    return true;
}

bool CFrame::resizeFrame(double width, double height) {
    if (!isWindowOpen()) return false;
    if (width == boundsRect.width() && height == boundsRect.height()) return false;
    if (backBuffer) backBuffer->release();
    backBuffer = nullptr;
    if (FrameWindow* w = windowOf(this)) {
        dropImage(*w);
        w->shownValid = false;
        w->width = toInt(width);
        w->height = toInt(height);
        if (!w->gone && w->width > 0 && w->height > 0) {
            ErrorTrap trap(w->display);
            XResizeWindow(w->display, w->window, static_cast<unsigned>(w->width),
                          static_cast<unsigned>(w->height));
        }
    }
    setBounds(CRectangle(boundsRect.left, boundsRect.top, boundsRect.left + width,
                         boundsRect.top + height),
              true);
    return true;
}

void CFrame::setCursorShape(int32_t shape) {
    FrameWindow* w = windowOf(this);
    if (!w || w->gone) return;
    static const unsigned int shapes[] = {0,  XC_watch, XC_sb_h_double_arrow, XC_sb_v_double_arrow,
                                          XC_fleur, XC_bottom_left_corner, XC_bottom_right_corner,
                                          0, XC_X_cursor, XC_hand2};
    unsigned int id = shape > 0 && shape < int32_t(sizeof shapes / sizeof shapes[0]) ? shapes[shape]
                                                                                    : 0;
    ErrorTrap trap(w->display);
    if (w->cursor) XFreeCursor(w->display, w->cursor);
    w->cursor = 0;
    if (id) {
        w->cursor = XCreateFontCursor(w->display, id);
        XDefineCursor(w->display, w->window, w->cursor);
    } else {
        XUndefineCursor(w->display, w->window);
    }
}

// --- Shared with the drawing side ---

namespace platform {

cairo_surface_t* frameWindowSurface(CFrame* frame) {
    FrameWindow* w = windowOf(frame);
    if (!w || w->gone) return nullptr;
    cairo_surface_t* surface =
        cairo_xlib_surface_create(w->display, w->window, w->visual, w->width, w->height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

bool framePointer(CFrame* frame, CPosition& where) { return frame->getMouseLocation(where); }

PixelView backBufferPixels(COffscreenContext* context) {
    PixelView v;
    cairo_surface_t* s = context ? bitmapSurface(context->getBitmap()) : nullptr;
    if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
        return v;
    cairo_surface_flush(s);
    v.bits = cairo_image_surface_get_data(s);
    v.stride = cairo_image_surface_get_stride(s);
    v.width = cairo_image_surface_get_width(s);
    v.height = cairo_image_surface_get_height(s);
    v.bytesPerPixel = 4;
    return v;
}

}  // namespace platform

CInputState currentButtons() { return lastInputState; }

// --- Events ---

namespace {

// The smallest box around what differs in `area` between the back buffer
// and what the window was last sent.
PixelBox changedSinceSent(const FrameWindow& w, const PixelView& v, const PixelBox& area) {
    if (!w.shownValid) return area;
    int32_t top = area.bottom, bottom = area.top, left = area.right, right = area.left;
    const size_t from = size_t(area.left) * 4, to = size_t(area.right) * 4;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const size_t row = size_t(y) * size_t(v.stride);
        const uint8_t* now = v.bits + row;
        const uint8_t* was = w.shown + row;
        if (std::memcmp(now + from, was + from, to - from) == 0) continue;
        if (y < top) top = y;
        bottom = y + 1;
        size_t first = from, last = to;
        while (first < last && now[first] == was[first]) ++first;
        while (last > first && now[last - 1] == was[last - 1]) --last;
        const int32_t l = int32_t(first / 4), r = int32_t((last + 3) / 4);
        if (l < left) left = l;
        if (r > right) right = r;
    }
    return PixelBox(left, top, right, bottom).intersect(area);
}

// Whether the window's visual takes the back buffer's pixels unconverted.
bool directVisual(Display* display, Visual* visual) {
    const uint32_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    return visual && littleEndian && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff && ImageByteOrder(display) == LSBFirst;
}

// The Xlib description of the back buffer's memory, made once per buffer.
XImage* imageFor(FrameWindow& w, const PixelView& v) {
    if (w.image && w.imageBits == v.bits && w.image->width == v.width &&
        w.image->height == v.height && w.image->bytes_per_line == v.stride)
        return w.image;
    dropImage(w);
    if (!w.gc || !directVisual(w.display, w.visual)) return nullptr;
    XWindowAttributes attributes = {};
    if (!XGetWindowAttributes(w.display, w.window, &attributes) || attributes.depth != 24)
        return nullptr;
    XImage* image = XCreateImage(w.display, w.visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(v.bits), unsigned(v.width),
                                 unsigned(v.height), 32, int(v.stride));
    if (!image) return nullptr;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    w.image = image;
    w.imageBits = v.bits;
    return image;
}

void sendThroughCairo(CFrame* frame, COffscreenContext* backBuffer, const PixelBox& box) {
    cairo_surface_t* screen = frameWindowSurface(frame);
    cairo_surface_t* pixels = bitmapSurface(backBuffer->getBitmap());
    if (!screen || !pixels) {
        if (screen) cairo_surface_destroy(screen);
        return;
    }
    cairo_t* cr = cairo_create(screen);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(screen);
    cairo_surface_destroy(screen);
}

}  // namespace

// The views paint the back buffer; the window is then sent what differs
// from what it was sent last, and whatever the server lost of it.
void CFrameWindow::paint(CFrame* frame, FrameWindow& w) {
    CRectangle update = w.dirty;
    w.hasDirty = false;
    const PixelBox exposed = w.exposed;
    w.exposed = PixelBox();
    update.bound(CRectangle(0, 0, w.width, w.height));
    if (update.isEmpty() || w.gone) return;
    COffscreenContext* backBuffer = frame->frameBackBuffer();
    if (!backBuffer || !backBuffer->getGraphics()) return;
    frame->paintArea(backBuffer, update);
    const PixelView v = backBufferPixels(backBuffer);
    if (!v.valid()) return;
    const PixelBox bounds = v.bounds().intersect(PixelBox(0, 0, w.width, w.height));
    const PixelBox area = PixelBox(toInt(update.left), toInt(update.top), toInt(update.right),
                                   toInt(update.bottom))
                              .intersect(bounds);
    const size_t bytes = size_t(v.stride) * size_t(v.height);
    if (!w.shown || w.shownBytes != bytes) {
        delete[] w.shown;
        w.shown = new (std::nothrow) uint8_t[bytes];
        w.shownBytes = w.shown ? bytes : 0;
        w.shownValid = false;
    }
    const PixelBox changed = w.shown ? changedSinceSent(w, v, area) : area;
    const PixelBox lost = exposed.intersect(area);
    XImage* image = imageFor(w, v);
    for (const PixelBox& box : {lost, changed}) {
        if (box.empty()) continue;
        if (image)
            XPutImage(w.display, w.window, w.gc, image, box.left, box.top, box.left, box.top,
                      unsigned(box.width()), unsigned(box.height()));
        else
            sendThroughCairo(frame, backBuffer, box);
        if (!w.shown) continue;
        for (int32_t y = box.top; y < box.bottom; ++y) {
            const size_t at = size_t(y) * size_t(v.stride) + size_t(box.left) * 4;
            std::memcpy(w.shown + at, v.bits + at, size_t(box.width()) * 4);
        }
    }
    if (w.shown && area == bounds && bounds == v.bounds()) w.shownValid = true;
    XFlush(w.display);
}

// As the host destroying its window does on Windows: the frame closes and
// forgets the host's window.
void CFrameWindow::lost(CFrame* frame, FrameWindow& w) {
    frame->enableDropTarget(false);
    w.gone = true;
    frame->setWindowOpen(false);
    frame->parentWindow = nullptr;
}

void CFrameWindow::handle(CFrame* frame, FrameWindow& w, XEvent& event) {
    if (event.xany.window != w.window) return;
    switch (event.type) {
        case Expose:
            addDirty(w, CRectangle(event.xexpose.x, event.xexpose.y,
                                   event.xexpose.x + event.xexpose.width,
                                   event.xexpose.y + event.xexpose.height));
            addExposed(w, PixelBox(event.xexpose.x, event.xexpose.y,
                                   event.xexpose.x + event.xexpose.width,
                                   event.xexpose.y + event.xexpose.height));
            break;
        case MotionNotify: {
            // Only the latest of a run of motions matters.
            while (XCheckTypedWindowEvent(w.display, w.window, MotionNotify, &event)) {
            }
            w.pointer = CPosition(event.xmotion.x, event.xmotion.y);
            w.pointerKnown = true;
            lastInputState = stateFrom(event.xmotion.state);
            frame->handleMouseMove(w.pointer, lastInputState);
            break;
        }
        case ButtonPress: {
            XButtonEvent& b = event.xbutton;
            w.pointer = CPosition(b.x, b.y);
            w.pointerKnown = true;
            CInputState state = stateFrom(b.state);
            if (b.button >= 4 && b.button <= 7) {
                // The wheel: one notch per press.
                lastInputState = state;
                float distance = b.button == 4 || b.button == 7 ? 1.0f : -1.0f;
                if (b.button <= 5)
                    frame->handleWheel(w.pointer, distance, state);
                else
                    frame->handleWheelOnAxis(w.pointer, kWheelHorizontal, distance, state);
                break;
            }
            state |= buttonBit(b.button);
            lastInputState = state;
            if (b.button == w.lastButton && b.time - w.lastPressTime <= kDoublePressTime &&
                std::abs(b.x - w.lastPressX) <= kDoublePressDistance &&
                std::abs(b.y - w.lastPressY) <= kDoublePressDistance) {
                state |= kButtonDouble;
                w.lastButton = 0;
            } else {
                w.lastButton = b.button;
                w.lastPressTime = b.time;
                w.lastPressX = b.x;
                w.lastPressY = b.y;
            }
            frame->handleMouseDown(w.pointer, state);
            break;
        }
        case ButtonRelease: {
            XButtonEvent& b = event.xbutton;
            if (b.button >= 4 && b.button <= 7) break;
            w.pointer = CPosition(b.x, b.y);
            w.pointerKnown = true;
            lastInputState = stateFrom(b.state) & ~buttonBit(b.button);
            frame->handleMouseUp(w.pointer, lastInputState);
            break;
        }
        case EnterNotify:
            w.pointer = CPosition(event.xcrossing.x, event.xcrossing.y);
            w.pointerKnown = true;
            break;
        case LeaveNotify:
            // Grabs move the pointer's reports, not the pointer.
            if (event.xcrossing.mode != NotifyNormal) break;
            w.pointer = CPosition(event.xcrossing.x, event.xcrossing.y);
            lastInputState = stateFrom(event.xcrossing.state);
            frame->handleMouseLeave(w.pointer, lastInputState);
            break;
        case KeyPress:
            frame->handleKeyDown(keyFrom(event.xkey));
            break;
        case KeyRelease:
            frame->handleKeyUp(keyFrom(event.xkey));
            break;
        case DestroyNotify:
            lost(frame, w);
            break;
        default:
            break;
    }
}

void processFrameEvents(CFrame* frame) {
    FrameWindow* w = windowOf(frame);
    if (!w || w->gone) return;
    // Handlers may close the editor; the frame, its window record and its
    // connection stay until the loop and the trap are done with them (the
    // trap goes first: it syncs the connection).
    CHeldReference hold(frame);
    ErrorTrap trap(w->display);
    if (w->pumping) {
        // A handler waits for the pointer: only its state moves on.
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(w->display, w->window, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
            w->pointer = CPosition(x, y);
            w->pointerKnown = true;
            lastInputState = stateFrom(mask);
        }
        return;
    }
    w->pumping = true;
    while (!w->gone && XPending(w->display)) {
        XEvent event;
        XNextEvent(w->display, &event);
        if (w->drop && w->drop->handle(event)) continue;
        CFrameWindow::handle(frame, *w, event);
    }
    if (w->hasDirty && !w->gone) CFrameWindow::paint(frame, *w);
    w->pumping = false;
}

}  // namespace VSTGUI
