// Pixel read-back from the Cairo back end's offscreen images, and the X
// display the window tests run on (native tests only).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "fixtures.h"
#include "vstgui/platform/cairobackend.h"

#include <fontconfig/fontconfig.h>

// After the test framework: Xlib's macros (None, Bool) would clash with it.
#include <X11/Xlib.h>

namespace toolkit_test {

// Unpremultiplied, as the first back end reads its pixels.
inline CRgbaColour colourAt(CBitmap* bitmap, int x, int y) {
    cairo_surface_t* s = platform::bitmapSurface(bitmap);
    if (!s) return CRgbaColour(0, 0, 0, 0);
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t a = uint8_t(p >> 24);
    if (a == 0) return CRgbaColour(0, 0, 0, 0);
    auto un = [a](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v & 0xFF) * 255 / a)); };
    return CRgbaColour(un(p >> 16), un(p >> 8), un(p), a);
}

inline CRgbaColour colourAt(const COffscreenContext& context, int x, int y) {
    return colourAt(context.getBitmap(), x, y);
}

inline bool inked(const COffscreenContext& c, int x, int y) { return colourAt(c, x, y).alpha != 0; }

// The smallest rectangle holding every pixel that is not fully
// transparent; empty (all zero) when there is none.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int count = 0;
};

inline InkBox inkBox(const COffscreenContext& context) {
    InkBox box;
    for (int y = 0; y < int(context.getHeight()); ++y) {
        for (int x = 0; x < int(context.getWidth()); ++x) {
            if (colourAt(context, x, y).alpha == 0) continue;
            if (box.count == 0) {
                box.left = box.right = x;
                box.top = box.bottom = y;
            }
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
    }
    return box;
}

// Cairo and fontconfig keep their font caches for the life of the
// process; they are given back after the last test, so that the leak
// checker sees only what the toolkit itself leaves behind.
class FontCacheRelease : public ::testing::Environment {
public:
    void TearDown() override {
        VSTGUI::platform::releaseSharedFaces();
        cairo_debug_reset_static_data();
        FcFini();
    }
};
inline ::testing::Environment* const fontCacheRelease =
    ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

// The display the window tests use: DISPLAY, as the test run sets it (CTest
// passes VELMARCH_TEST_DISPLAY on as DISPLAY where the build names one).
// Null when none is reachable; the tests then skip and say why.
inline Display* openTestDisplay(std::string& why) {
    const char* name = std::getenv("DISPLAY");
    // A server shared by a whole test run may turn a connection away for a
    // moment while it is busy.
    Display* d = nullptr;
    for (int attempt = 0; attempt < 5 && !d && name && *name; ++attempt) {
        if (attempt) usleep(100000);
        d = XOpenDisplay(nullptr);
    }
    if (!d)
        why = std::string("no X display reachable (DISPLAY=") + (name ? name : "unset") +
              "); start one, e.g. scripts/xdisplay 95 /tmp/x95.log and DISPLAY=:95";
    return d;
}

}  // namespace toolkit_test
