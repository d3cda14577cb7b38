// The native test host's editor window without a plug-in: a child window
// made on a second display connection (as a plug-in's editor makes its own)
// inside the host's window, painted in known colours, must be found as the
// host's child, captured with its colours in the right channels, and saved
// as a PNG that reads back pixel for pixel. Needs an X display (scripts/xrun).
#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vsthost/editorwindow.h"

namespace {

int failures = 0;

void expect(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(v));
    return text;
}

// Pixel value of an RGB colour on a TrueColor visual.
unsigned long pixelOf(Display* d, uint32_t rgb) {
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    auto place = [](uint32_t component, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask >> shift & 1)) ++shift;
        unsigned long max = mask >> shift;
        return (component * max / 255) << shift;
    };
    return place(rgb >> 16 & 0xFF, v->red_mask) | place(rgb >> 8 & 0xFF, v->green_mask) |
           place(rgb & 0xFF, v->blue_mask);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string png = argc > 1 ? argv[1] : "x11window_test.png";
    // Distinct in every channel, so a swapped or dropped channel shows.
    const uint32_t background = 0x00BFFF;  // the screen's light blue
    const uint32_t block = 0xC83214;

    vsthost::EditorWindow window;
    if (!window.create(340, 340, "x11window_test")) {
        std::printf("FAILED: no host window (is DISPLAY set? run under scripts/xrun)\n");
        return 1;
    }
    Display* plugin = XOpenDisplay(nullptr);
    if (!plugin) {
        std::printf("FAILED: no second display connection\n");
        return 1;
    }
    const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(window.handle()));
    const Window child = XCreateSimpleWindow(plugin, parent, 0, 0, 340, 340, 0, 0,
                                             pixelOf(plugin, background));
    XMapWindow(plugin, child);
    XSync(plugin, False);
    GC gc = XCreateGC(plugin, child, 0, nullptr);
    XClearWindow(plugin, child);
    XSetForeground(plugin, gc, pixelOf(plugin, block));
    XFillRectangle(plugin, child, gc, 10, 20, 30, 40);
    XSync(plugin, False);
    window.pump();

    const std::vector<void*> children = window.children();
    expect(children.size() == 1 &&
               static_cast<Window>(reinterpret_cast<uintptr_t>(children.front())) == child,
           "the child made on the other connection is the host window's one child");

    vsthost::Capture shown;
    expect(window.capture(shown), "the child is captured");
    expect(shown.width == 340 && shown.height == 340,
           "the capture is 340 x 340, is " + std::to_string(shown.width) + " x " +
               std::to_string(shown.height));
    if (shown.width == 340 && shown.height == 340) {
        expect(shown.at(0, 0) == background && shown.at(339, 339) == background,
               "the background shows as " + hex(background) + ", is " + hex(shown.at(0, 0)));
        expect(shown.at(10, 20) == block && shown.at(39, 59) == block,
               "the painted block shows as " + hex(block) + ", is " + hex(shown.at(10, 20)));
        expect(shown.at(40, 20) == background && shown.at(10, 60) == background,
               "the block ends where it was painted");
        expect(shown.count(block) == 30u * 40u,
               "the block covers 1200 pixels, covers " + std::to_string(shown.count(block)));
    }

    expect(vsthost::savePng(shown, png), "the capture is saved as " + png);
    cairo_surface_t* read = cairo_image_surface_create_from_png(png.c_str());
    const bool readOk = cairo_surface_status(read) == CAIRO_STATUS_SUCCESS &&
                        cairo_image_surface_get_width(read) == shown.width &&
                        cairo_image_surface_get_height(read) == shown.height;
    expect(readOk, "the PNG reads back at the capture's size");
    if (readOk) {
        cairo_surface_flush(read);
        const unsigned char* data = cairo_image_surface_get_data(read);
        const int stride = cairo_image_surface_get_stride(read);
        size_t differ = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                differ += (p & 0xFFFFFFu) != shown.at(x, y);
            }
        expect(differ == 0, "the PNG holds the captured pixels (" + std::to_string(differ) +
                                " differ)");
    }
    cairo_surface_destroy(read);

    XFreeGC(plugin, gc);
    XDestroyWindow(plugin, child);
    XCloseDisplay(plugin);
    window.destroy();
    return failures == 0 ? 0 : 1;
}
