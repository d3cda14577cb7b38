// The diagnostic screen on Linux: the whole core, with the editor services
// the Linux library's load hook installs, opened by the test host into an X
// window of the test's own while the host plays in real time at 48000 Hz in
// blocks of 480 frames. The editor's child window is read back and checked
// row by row by colour, as the Windows capture is, and saved as
// editor_x11_capture.png next to the test program. Skipped without an X display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vstgui/platform/cairobackend.h"
#include "editor/editorservices.h"
#include "shell/entry.h"
#include "shell/vesteditorlink.h"
#include "vsthost/host.h"
#include "vsthost/screen.h"

// After the test framework: Xlib's macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <cairo/cairo.h>
#include <fontconfig/fontconfig.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace {

using namespace vsthost::screen;

constexpr double kSampleRate = 48000.0;
constexpr int32_t kBlockSize = 480;

Display* openDisplay(std::string& why) {
    const char* name = std::getenv("DISPLAY");
    Display* d = nullptr;
    // A server shared by a whole test run may turn a connection away for a
    // moment while it is busy.
    for (int attempt = 0; attempt < 5 && !d && name && *name; ++attempt) {
        if (attempt) usleep(100000);
        d = XOpenDisplay(nullptr);
    }
    if (!d)
        why = std::string("no X display reachable (DISPLAY=") + (name ? name : "unset") +
              "); start one, e.g. scripts/xdisplay 95 /tmp/x95.log and DISPLAY=:95";
    return d;
}

// Cairo and fontconfig keep their font caches for the life of the
// process; they are given back after the last test, so that the leak
// checker sees only what the editor itself leaves behind.
class FontCacheRelease : public ::testing::Environment {
public:
    void TearDown() override {
        VSTGUI::platform::releaseSharedFaces();
        cairo_debug_reset_static_data();
        FcFini();
    }
};
::testing::Environment* const fontCacheRelease =
    ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

// The host's side: a top-level window of its own that the editor opens
// into, effEditIdle at about 30 calls a second, and captures of the
// editor's window.
class EditorX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        display = openDisplay(why);
        if (!display) GTEST_SKIP() << why;
        VeSTInstallEditorServices(velmarchEditorServices());
        host = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, kSize, kSize, 0,
                                   0, WhitePixel(display, DefaultScreen(display)));
        XMapWindow(display, host);
        XSync(display, False);
    }
    void TearDown() override {
        VeSTInstallEditorServices(nullptr);
        if (!display) return;
        XDestroyWindow(display, host);
        XCloseDisplay(display);
    }

    void idleFor(vsthost::Host& plugin, int milliseconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            plugin.dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }

    std::vector<Window> children() {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        if (XQueryTree(display, host, &root, &parent, &list, &count)) found.assign(list, list + count);
        if (list) XFree(list);
        return found;
    }

    bool capture(Window window, vsthost::Capture& out) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a)) return false;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        out.width = a.width;
        out.height = a.height;
        out.pixels.resize(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                out.pixels[size_t(y) * size_t(a.width) + size_t(x)] =
                    uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
        return true;
    }

    Display* display = nullptr;
    Window host = 0;
};

// A file next to the test program.
std::string besideTheProgram(const char* name) {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string("./x");
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

// For a person to look at.
bool savePng(const vsthost::Capture& c, const char* path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, c.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = c.at(x, y);
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool sameIn(const vsthost::Capture& a, const vsthost::Capture& b, int left, int top, int right,
            int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

TEST_F(EditorX11Test, OpensInTheHostWindowAndShowsTheScreenRowByRow) {
    vsthost::Host plugin;
    ASSERT_NE(plugin.instantiate(VSTPluginMain), nullptr);
    plugin.dispatch(effOpen);

    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, kSize);
    EXPECT_EQ(rect->bottom - rect->top, kSize);

    // The pointer starts away from the window, which opens at (40, 40).
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 0, 0);
    XSync(display, False);
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(host));
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent), 1);
    std::vector<Window> opened = children();
    ASSERT_EQ(opened.size(), 1u);
    const Window editor = opened.front();

    idleFor(plugin, 200);
    vsthost::RealTimeRun run;
    std::thread audio([&] { run = plugin.runRealTime(4.0, kSampleRate, kBlockSize); });
    idleFor(plugin, 2500);
    vsthost::Capture before, after;
    bool first = capture(editor, before);
    // The pointer itself moves: its first move over the view enters it,
    // the second moves over it.
    for (int x : {11, 12}) {
        XWarpPointer(display, None, editor, 0, 0, 0, 0, x, 40);
        XSync(display, False);
        idleFor(plugin, 150);
    }
    bool second = capture(editor, after);
    audio.join();

    plugin.dispatch(effEditClose);
    XSync(display, False);
    EXPECT_TRUE(children().empty()) << "the editor's window outlived its close";
    plugin.close();

    ASSERT_TRUE(first && second);
    const vsthost::Capture& c = after;
    ASSERT_EQ(c.width, kSize);
    ASSERT_EQ(c.height, kSize);
    EXPECT_TRUE(savePng(c, besideTheProgram("editor_x11_capture.png").c_str()));

    // The border along y = 0, x = 339, y = 339 and x = 0.
    EXPECT_GE(countIn(c, 0, 0, kSize, 1, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, 0, kSize - 1, kSize, kSize, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, 0, 0, 1, kSize, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, kSize - 1, 0, kSize, kSize, isBorderBlue), 300u);
    // Black right of the longest texts, inside the border.
    EXPECT_EQ(countIn(c, 312, 10, 334, 330, [](uint32_t p) { return p != 0; }), 0u);

    for (int y : kHeadingRows) {
        EXPECT_GE(countInRow(c, y, isLightBlue), 20u) << "row " << y;
        EXPECT_EQ(countInRow(c, y, isGreen), 0u) << "row " << y;
        EXPECT_EQ(countInRow(c, y, isRed), 0u) << "row " << y;
    }
    // The rate tests' results, drawn in green or red on their rows; whether
    // this loaded machine played on time is the session checks' business.
    for (const ResultRow& row : kResultRows) {
        if (row.test == 20) continue;
        EXPECT_GE(countInRow(c, row.y, isGreen) + countInRow(c, row.y, isRed), kTextPixels)
            << "row " << row.y;
    }

    // The mouse position changed its numbers, not the words before them.
    EXPECT_TRUE(sameIn(before, c, 0, 40, 90, 49));
    EXPECT_FALSE(sameIn(before, c, 90, 40, kSize - 1, 49));
}

// Each editor has its own connection and window; opening again replaces
// the window, and closing, idling and closing again after a close are
// harmless.
TEST_F(EditorX11Test, EditorsOpenCloseAndReopenEachInTheirOwnWindow) {
    Window second = XCreateSimpleWindow(display, DefaultRootWindow(display), 400, 40, kSize, kSize,
                                        0, 0, 0);
    XMapWindow(display, second);
    XSync(display, False);
    auto childrenOf = [&](Window w) {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        XQueryTree(display, w, &root, &parent, &list, &count);
        if (list) XFree(list);
        return count;
    };
    vsthost::Host a, b;
    ASSERT_NE(a.instantiate(VSTPluginMain), nullptr);
    ASSERT_NE(b.instantiate(VSTPluginMain), nullptr);
    a.dispatch(effOpen);
    b.dispatch(effOpen);
    auto id = [](Window w) { return reinterpret_cast<void*>(static_cast<uintptr_t>(w)); };
    ASSERT_EQ(a.dispatch(effEditOpen, 0, 0, id(host)), 1);
    ASSERT_EQ(b.dispatch(effEditOpen, 0, 0, id(second)), 1);
    ASSERT_EQ(a.dispatch(effEditOpen, 0, 0, id(host)), 1);
    XSync(display, False);
    EXPECT_EQ(childrenOf(host), 1u);
    EXPECT_EQ(childrenOf(second), 1u);
    idleFor(a, 100);
    idleFor(b, 100);

    a.dispatch(effEditClose);
    XSync(display, False);
    EXPECT_EQ(childrenOf(host), 0u);
    EXPECT_EQ(childrenOf(second), 1u);  // the other editor stays
    a.dispatch(effEditIdle);
    a.dispatch(effEditClose);
    idleFor(b, 100);
    b.dispatch(effEditClose);
    XSync(display, False);
    EXPECT_EQ(childrenOf(second), 0u);
    a.close();
    b.close();
    XDestroyWindow(display, second);
}

TEST_F(EditorX11Test, AWindowIdThatIsNoWindowOpensNothing) {
    vsthost::Host plugin;
    ASSERT_NE(plugin.instantiate(VSTPluginMain), nullptr);
    plugin.dispatch(effOpen);
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, nullptr), 0);
    void* bogus = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7ffffff0u));
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, bogus), 0);
    plugin.dispatch(effEditIdle);
    plugin.dispatch(effEditClose);
    plugin.close();
}

}  // namespace
