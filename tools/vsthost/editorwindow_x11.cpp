// The host's editor window on Linux: a top-level X11 window on the host's
// own display connection, whose id the plug-in receives with effEditOpen (as
// Linux hosts pass it) and opens its child window in, on a connection of its
// own. Captures read the child's pixels back from the X server; PNG files are
// written through Cairo. One thread: the one that created the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "editorwindow.h"

namespace vsthost {

namespace {

// The host's one connection, opened with the first window and kept for the
// process: a plug-in may still hold resources made while it was open.
Display* hostDisplay() {
    static Display* display = [] {
        // A plug-in may use Xlib from a thread of its own; the host makes
        // Xlib thread-safe before anyone opens a connection, as hosts do.
        XInitThreads();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

Window idOf(void* handle) { return static_cast<Window>(reinterpret_cast<uintptr_t>(handle)); }
void* handleOf(Window id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

}  // namespace

EditorWindow::~EditorWindow() { destroy(); }

bool EditorWindow::create(int clientWidth, int clientHeight, const char* title) {
    if (window) return true;
    Display* d = hostDisplay();
    if (!d || clientWidth <= 0 || clientHeight <= 0) return false;
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 40, 40,
                                   static_cast<unsigned>(clientWidth),
                                   static_cast<unsigned>(clientHeight), 0,
                                   BlackPixel(d, screen), 0x808080);
    if (!w) return false;
    XStoreName(d, w, title ? title : "");
    // A window manager must not resize it: the editor asked for its size.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = clientWidth;
        hints->min_height = hints->max_height = clientHeight;
        XSetWMNormalHints(d, w, hints);
        XFree(hints);
    }
    XSelectInput(d, w, StructureNotifyMask | ExposureMask);
    XMapWindow(d, w);
    // Until the server has mapped it: the plug-in's child must be viewable
    // as soon as it is made.
    XSync(d, False);
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) break;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    window = handleOf(w);
    pump();
    return true;
}

void EditorWindow::destroy() {
    if (!window) return;
    Display* d = hostDisplay();
    XDestroyWindow(d, idOf(window));
    XSync(d, False);
    window = nullptr;
    pump();
}

intptr_t EditorWindow::open(Host& host) {
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    if (rect) {
        editorRect[0] = rect->top;
        editorRect[1] = rect->left;
        editorRect[2] = rect->bottom;
        editorRect[3] = rect->right;
    }
    intptr_t opened = host.dispatch(effEditOpen, 0, 0, window);
    pump();
    return opened;
}

intptr_t EditorWindow::close(Host& host) {
    intptr_t result = host.dispatch(effEditClose);
    pump();
    return result;
}

void EditorWindow::pump() {
    Display* d = hostDisplay();
    if (!d) return;
    // Our window draws nothing itself (the plug-in's child covers it), so
    // its events need only be taken off the queue.
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
    }
}

int EditorWindow::run(Host& host, int milliseconds, int idleRate) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    const auto period = idleRate > 0 ? std::chrono::microseconds(1000000 / idleRate)
                                     : std::chrono::microseconds(0);
    auto nextIdle = clock::now();
    int idles = 0;
    while (clock::now() < end) {
        pump();
        if (idleRate > 0 && clock::now() >= nextIdle) {
            host.dispatch(effEditIdle);
            ++idles;
            nextIdle += period;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pump();
    return idles;
}

std::vector<void*> EditorWindow::children() const {
    std::vector<void*> list;
    Display* d = hostDisplay();
    if (!window || !d) return list;
    // The plug-in made its window on its own connection; ours sees it once
    // the server has it.
    XSync(d, False);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, idOf(window), &root, &parent, &kids, &count)) {
        for (unsigned i = 0; i < count; ++i) list.push_back(handleOf(kids[i]));
        if (kids) XFree(kids);
    }
    return list;
}

bool EditorWindow::capture(Capture& out) const {
    std::vector<void*> list = children();
    return !list.empty() && captureWindow(list.front(), out);
}

bool EditorWindow::captureWindow(void* handle, Capture& out) {
    Display* d = hostDisplay();
    if (!d || !handle) return false;
    const Window w = idOf(handle);
    XSync(d, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 0 ||
        a.height <= 0)
        return false;
    // What the screen shows there: the server keeps no hidden copy, so the
    // window must be mapped and uncovered, as it is under Xvfb.
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    out.width = a.width;
    out.height = a.height;
    out.pixels.resize(static_cast<size_t>(a.width) * a.height);
    // Colours as 0x00RRGGBB whatever the visual's masks are.
    auto component = [](unsigned long pixel, unsigned long mask) -> uint32_t {
        if (!mask) return 0;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        unsigned long value = (pixel & mask) >> shift, max = mask >> shift;
        return static_cast<uint32_t>(value * 255 / max);
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            out.pixels[static_cast<size_t>(y) * a.width + x] =
                component(p, image->red_mask) << 16 | component(p, image->green_mask) << 8 |
                component(p, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

bool savePng(const Capture& capture, const std::string& path) {
    if (capture.width <= 0 || capture.height <= 0 ||
        capture.pixels.size() != static_cast<size_t>(capture.width) * capture.height)
        return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, capture.width, capture.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // RGB24 is one native-endian 32-bit word per pixel, 0x00RRGGBB: the
    // capture's own layout, row by row.
    for (int y = 0; y < capture.height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride,
                    capture.pixels.data() + static_cast<size_t>(y) * capture.width,
                    static_cast<size_t>(capture.width) * 4);
    cairo_surface_mark_dirty(surface);
    const bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return saved;
}

}  // namespace vsthost
