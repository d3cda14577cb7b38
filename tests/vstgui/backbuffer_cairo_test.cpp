// The Cairo back end's text cache and the frame window's copy to the X
// server: a screen drawn with the cache is the screen drawn without it,
// pixel for pixel, through states in which every row, the fonts, the
// colours, the clip, the mouse numbers and lines change; and the window
// shows, after each state, exactly what drawing without the cache gives,
// although only what changed is sent to it.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cairo_pixels.h"
#include "screen_states.h"
#include "vstgui/cframe.h"
#include "vstgui/cframeevents.h"

#include <X11/Xutil.h>

namespace toolkit_test {
namespace {

using namespace screen;
using platform::windowIdOf;
using platform::windowSlot;

constexpr size_t kStateCount = sizeof kStates / sizeof kStates[0];

// The image's pixels as the window shows them: the colour channels of
// each premultiplied pixel, the alpha dropped.
std::vector<uint32_t> pixelsOf(COffscreenContext& c) {
    const PixelView v = platform::backBufferPixels(&c);
    std::vector<uint32_t> pixels;
    if (!v.valid()) return pixels;
    for (int32_t y = 0; y < v.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(v.bits + y * v.stride);
        for (int32_t x = 0; x < v.width; ++x) pixels.push_back(row[x] & 0xffffff);
    }
    return pixels;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t k = 0; k < a.size(); ++k) n += a[k] != b[k];
    return n;
}

size_t inkedCount(const std::vector<uint32_t>& a) {
    return size_t(std::count_if(a.begin(), a.end(), [](uint32_t p) { return p != 0; }));
}

using CairoBackBuffer = GdiplusSession;

TEST_F(CairoBackBuffer, TheScreenDrawnWithTheCacheIsTheScreenDrawnWithout) {
    TextCache cache;
    ASSERT_TRUE(cache.valid());
    COffscreenContext cached(nullptr, kSize, kSize), direct(nullptr, kSize, kSize);
    cached.attachTextCache(&cache, platform::backBufferPixels(&cached));
    ASSERT_EQ(cached.getTextCache(), &cache);
    for (size_t i = 0; i < kStateCount; ++i) {
        drawScreen(cached, kStates[i]);
        drawScreen(direct, kStates[i]);
        const std::vector<uint32_t> a = pixelsOf(cached), d = pixelsOf(direct);
        EXPECT_EQ(differing(a, d), 0u) << "state " << i;
        EXPECT_GT(inkedCount(d), 3000u) << "state " << i;
    }
    // The cache did its part: the repeated states came from it.
    EXPECT_GT(cache.hits(), 100u);
    EXPECT_GT(cache.misses(), 100u);
}

#if defined(__SANITIZE_ADDRESS__)
}  // namespace
}  // namespace toolkit_test

// The sanitizer's allocator serves malloc and operator new alike (Cairo's
// and fontconfig's as well); its hooks see both.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));

namespace toolkit_test {
namespace {

std::atomic<long> heapCalls{0};

TEST_F(CairoBackBuffer, AWarmPassThroughTheCacheTakesNothingFromTheHeap) {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, size_t) { ++heapCalls; }, [](const volatile void*) { ++heapCalls; });
    ASSERT_TRUE(hooked);
    TextCache cache;
    COffscreenContext c(nullptr, kSize, kSize);
    c.attachTextCache(&cache, platform::backBufferPixels(&c));
    CFontDesc* font = new CFontDesc("Arial", 11, 0);
    static const char* const rows[] = {"test0: ext 12.50 int 3.00", "test1: ext 0.25",
                                       "mouse track: x 12.50 y 40.00"};
    auto pass = [&] {
        c.setFillColour(CRgbaColour(0, 0, 0, 255));
        c.fillRectangle(CRectangle(0, 0, kSize, kSize));
        c.setTextFont(font, 11, 0);
        c.setTextColour(kGreen);
        for (int i = 0; i < 30; ++i) {
            const char* text = rows[i % 3];
            const double x = 10 + (i % 4) * 0.25, y = 20 + i * 10;
            c.drawTextInBox(text, CRectangle(x, y, x + c.measureText(text), y + 15), false,
                            kAlignLeft);
        }
        c.drawTextAt(rows[0], CPosition(12.5, 330), true);
    };
    pass();
    pass();
    const long before = heapCalls.load();
    pass();
    EXPECT_EQ(heapCalls.load() - before, 0);
    EXPECT_GT(cache.hits(), 30u);
    font->release();
}
#endif

// A view drawing the screen in the state it is given.
class ScreenView : public CView {
public:
    explicit ScreenView(const CRectangle& size) : CView(size) {}
    void paint(CDrawContext* context) override {
        drawScreen(*context, *state);
        ++paints;
        setNeedsRepaint(false);
    }
    const State* state = &kStates[0];
    int paints = 0;
};

class CairoFrameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        display = openTestDisplay(why);
        if (!display) GTEST_SKIP() << why;
        XSetWindowAttributes a = {};
        a.background_pixel = WhitePixel(display, DefaultScreen(display));
        host = XCreateWindow(display, DefaultRootWindow(display), 10, 10, 400, 400, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
        XMapWindow(display, host);
        XSync(display, False);
    }
    void TearDown() override {
        if (frame) frame->release();
        if (!display) return;
        if (host) XDestroyWindow(display, host);
        XCloseDisplay(display);
    }

    // Handles the frame's events until the view painted once more, for at
    // most two seconds.
    bool paintOnce() {
        const int before = view->paints;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            XSync(display, False);
            processFrameEvents(frame);
            if (view->paints > before) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // What the frame's window shows.
    std::vector<uint32_t> capture() {
        XSync(display, False);
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(display, windowIdOf(frame->getWindow()), 0, 0, kSize, kSize,
                                  AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xffffff);
        XDestroyImage(image);
        return pixels;
    }

    Display* display = nullptr;
    Window host = 0;
    CFrame* frame = nullptr;
    ScreenView* view = nullptr;
};

TEST_F(CairoFrameWindow, TheWindowShowsTheScreenDrawnWithoutTheCacheAfterEveryState) {
    frame = new CFrame(CRectangle(0, 0, kSize, kSize), windowSlot(host), nullptr);
    ASSERT_NE(frame->getWindow(), nullptr);
    view = new ScreenView(CRectangle(0, 0, kSize, kSize));
    frame->appendChild(view);
    // The frame's back buffer keeps its drawing state from paint to paint,
    // as this one does.
    COffscreenContext direct(nullptr, kSize, kSize);
    for (size_t i = 0; i < kStateCount; ++i) {
        view->state = &kStates[i];
        frame->invalidateArea(frame->bounds());
        ASSERT_TRUE(paintOnce()) << "state " << i;
        drawScreen(direct, kStates[i]);
        const std::vector<uint32_t> shown = capture(), expected = pixelsOf(direct);
        EXPECT_EQ(differing(shown, expected), 0u) << "state " << i;
        EXPECT_GT(inkedCount(expected), 3000u) << "state " << i;
    }
    COffscreenContext* buffer = frame->frameBackBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->getTextCache(), nullptr);
    EXPECT_GT(buffer->getTextCache()->hits(), 100u);

    // A repaint that changes nothing sends nothing: pixels put on the
    // window behind the frame's back stay.
    GC gc = XCreateGC(display, windowIdOf(frame->getWindow()), 0, nullptr);
    XSetForeground(display, gc, 0xffffff);
    XFillRectangle(display, windowIdOf(frame->getWindow()), gc, 60, 60, 40, 40);
    XFreeGC(display, gc);
    frame->invalidateArea(frame->bounds());
    ASSERT_TRUE(paintOnce());
    const std::vector<uint32_t> kept = capture();
    ASSERT_EQ(kept.size(), size_t(kSize * kSize));
    const std::vector<uint32_t> expected = pixelsOf(direct);
    size_t patch = 0, elsewhere = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t k = size_t(y) * kSize + size_t(x);
            if (x >= 60 && x < 100 && y >= 60 && y < 100)
                patch += kept[k] == 0xffffffu;
            else
                elsewhere += kept[k] != expected[k];
        }
    EXPECT_EQ(patch, 40u * 40u);
    EXPECT_EQ(elsewhere, 0u);

    // Pixels the server lost are sent again although nothing changed.
    XSetWindowAttributes a = {};
    a.background_pixel = WhitePixel(display, DefaultScreen(display));
    a.override_redirect = True;
    Window cover = XCreateWindow(display, host, 50, 50, 100, 100, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    XMapWindow(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(differing(capture(), pixelsOf(direct)), 0u);
}

}  // namespace
}  // namespace toolkit_test
