// The frame window's back buffer and its text cache: a screen drawn with
// the cache is the screen drawn without it, pixel for pixel, through states
// in which every row, the fonts, the colours, the clip, the mouse numbers
// and lines change; the window shows through the buffer what drawing on it
// directly shows; and only what changed is found to copy.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "screen_states.h"
#include "vstgui/cbackbuffer.h"

namespace toolkit_test {
namespace {

using namespace screen;

std::vector<uint8_t> pixelsOf(const CBackBufferContext& b) {
    PixelView v = b.pixels();
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < v.height; ++y)
        rows.insert(rows.end(), v.bits + y * v.stride, v.bits + y * v.stride + v.width * 3);
    return rows;
}

class BackBuffer : public GdiplusSession {};

TEST_F(BackBuffer, TheScreenDrawnWithTheCacheIsTheScreenDrawnWithout) {
    CBackBufferContext* cached = CBackBufferContext::make(nullptr, nullptr, kSize, kSize);
    CBackBufferContext* direct = CBackBufferContext::make(nullptr, nullptr, kSize, kSize);
    ASSERT_TRUE(cached && direct);
    direct->setTextCaching(false);
    for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) {
        for (CBackBufferContext* b : {cached, direct}) {
            b->startPaint();
            drawScreen(*b, kStates[i]);
        }
        const std::vector<uint8_t> a = pixelsOf(*cached), d = pixelsOf(*direct);
        size_t differing = 0;
        for (size_t k = 0; k < a.size(); ++k) differing += a[k] != d[k];
        EXPECT_EQ(differing, 0u) << "state " << i;
        EXPECT_GT(std::count_if(d.begin(), d.end(), [](uint8_t v) { return v != 0; }), 3000)
            << "state " << i;
    }
    // The cache did its part: the repeated states came from it.
    EXPECT_GT(cached->cache().hits(), 100u);
    EXPECT_GT(cached->cache().misses(), 100u);
    EXPECT_EQ(direct->cache().hits() + direct->cache().misses(), 0u);
    cached->release();
    direct->release();
}

TEST_F(BackBuffer, AWindowShowsThroughItWhatDrawingOnTheWindowShows) {
    HWND window = CreateWindowExW(0, L"STATIC", L"back buffer", WS_POPUP | WS_VISIBLE, 40, 40,
                                  kSize, kSize, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto capture = [&] {
        HDC screen = GetDC(window);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kSize;
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP image = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, image);
        BitBlt(memory, 0, 0, kSize, kSize, screen, 0, 0, SRCCOPY);
        GdiFlush();
        std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits),
                                     static_cast<uint32_t*>(bits) + kSize * kSize);
        for (uint32_t& p : pixels) p &= 0xffffff;
        SelectObject(memory, old);
        DeleteObject(image);
        DeleteDC(memory);
        ReleaseDC(window, screen);
        return pixels;
    };
    CBackBufferContext* buffer = CBackBufferContext::make(nullptr, window, kSize, kSize);
    ASSERT_NE(buffer, nullptr);
    for (const State& s : {kStates[0], kStates[4], kStates[5]}) {
        {
            CDrawContext onWindow(nullptr, nullptr, window);
            drawScreen(onWindow, s);
        }
        GdiFlush();
        const std::vector<uint32_t> drawnOnWindow = capture();
        buffer->startPaint();
        drawScreen(*buffer, s);
        HDC dc = GetDC(window);
        BitBlt(dc, 0, 0, kSize, kSize, nullptr, 0, 0, WHITENESS);
        buffer->copyTo(dc, PixelBox(0, 0, kSize, kSize));
        ReleaseDC(window, dc);
        GdiFlush();
        const std::vector<uint32_t> throughBuffer = capture();
        size_t differing = 0;
        for (size_t k = 0; k < drawnOnWindow.size(); ++k) differing += drawnOnWindow[k] != throughBuffer[k];
        EXPECT_EQ(differing, 0u) << s.face << " " << s.size;
    }
    buffer->release();
    DestroyWindow(window);
}

TEST_F(BackBuffer, OnlyWhatChangedSinceTheLastCopyIsFound) {
    CBackBufferContext* buffer = CBackBufferContext::make(nullptr, nullptr, kSize, kSize);
    ASSERT_NE(buffer, nullptr);
    const PixelBox whole(0, 0, kSize, kSize);
    buffer->startPaint();
    drawScreen(*buffer, kStates[0]);
    EXPECT_EQ(buffer->changedSinceCopy(whole), whole);  // never copied
    HDC screen = GetDC(nullptr);
    buffer->copyTo(screen, whole);
    buffer->startPaint();
    drawScreen(*buffer, kStates[0]);
    EXPECT_TRUE(buffer->changedSinceCopy(whole).empty());
    // Only the mouse numbers and the line that follows the mouse move: the
    // change lies between the top of the one and the foot of the other.
    State moved = kStates[0];
    moved.mouseX = 300;
    buffer->startPaint();
    drawScreen(*buffer, moved);
    const PixelBox changed = buffer->changedSinceCopy(whole);
    EXPECT_FALSE(changed.empty());
    EXPECT_GE(changed.top, 28);
    EXPECT_LE(changed.bottom, 84);
    buffer->copyTo(screen, changed);
    EXPECT_TRUE(buffer->changedSinceCopy(whole).empty());
    EXPECT_TRUE(buffer->changedSinceCopy(PixelBox(0, 0, 10, 10)).empty());
    ReleaseDC(nullptr, screen);
    buffer->release();
}

}  // namespace
}  // namespace toolkit_test
