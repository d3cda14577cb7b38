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
#include "vstgui/cbackbuffer.h"

namespace toolkit_test {
namespace {

constexpr int32_t kSize = 340;

struct State {
    int counter;       // every number on the screen follows it
    const char* face;  // the rows' font
    int32_t size;
    int32_t style;
    double mouseX, mouseY;
    bool narrowClip;  // the right part of the screen clipped away
    uint8_t shade;    // of the box drawn behind some rows
};

const CRgbaColour kLightBlue(0, 191, 255, 255);
const CRgbaColour kGreen(0, 255, 0, 255);
const CRgbaColour kFooterBlue(0, 0, 242, 242);
const CRgbaColour kRed(255, 0, 0, 255);

std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A screen like the diagnostic's, drawn as a paint draws it: the backdrop,
// rows of measured pieces, a mouse line, texts aligned in boxes and drawn at
// points with and without anti-aliasing, the border.
void drawScreen(CDrawContext& c, const State& s) {
    c.setFillColour(CRgbaColour(0, 0, 0, 255));
    c.setPenColour(CRgbaColour(0, 0, 0, 255));
    c.drawRectangle(CRectangle(0, 0, kSize, kSize), kShapeFilledAndStroked);
    if (s.shade) {
        c.setFillColour(CRgbaColour(s.shade, s.shade, s.shade, 255));
        c.drawRectangle(CRectangle(0, 95, 150, 180), kShapeFilled);
    }
    // The context keeps the description for as long as it uses it.
    CFontDesc* font = new CFontDesc(s.face, s.size, s.style);
    c.setTextFont(font, s.size, s.style);
    font->release();
    if (s.narrowClip) c.setClipArea(CRectangle(0, 0, 200, kSize));
    const std::string mouse[] = {"mouse track: x", number(s.mouseX), " y", number(s.mouseY)};
    double x = 10;
    c.setTextColour(kLightBlue);
    for (const std::string& piece : mouse) {
        double w = c.measureText(piece.c_str());
        c.drawTextInBox(piece.c_str(), CRectangle(x, 40, x + w, 40 + s.size + 4), false, kAlignLeft);
        x += w;
    }
    for (int row = 0; row < 26; ++row) {
        const double y = 60 + row * 10;
        const CRgbaColour colour = row % 3 == 0 ? kLightBlue : row % 3 == 1 ? kGreen : kFooterBlue;
        c.setTextColour(colour);
        c.setSmoothing(row % 2 ? kDrawAntiAliased : 0);
        const std::string pieces[] = {"test" + std::to_string(row) + ": ", "ext ",
                                      number(s.counter * (row + 1) * 0.5), " int ",
                                      number(s.counter + row)};
        x = 10 + (row % 4) * 0.25;
        for (const std::string& piece : pieces) {
            double w = c.measureText(piece.c_str());
            c.drawTextInBox(piece.c_str(), CRectangle(x, y, x + w, y + s.size + 4), false, kAlignLeft);
            x += w;
        }
    }
    c.setTextColour(kRed);
    const std::string aligned = "rate " + number(s.counter * 100.0);
    c.drawTextIn(aligned.c_str(), CRectangle(10, 320, 330, 334), kAlignCentre, true);
    c.drawTextIn(aligned.c_str(), CRectangle(10, 305, 330, 319), kAlignRight, false);
    c.drawTextAt(aligned.c_str(), CPosition(12.5, 25), s.counter % 2 == 0);
    // A box given right to left: its clip has no area.
    c.drawTextIn(aligned.c_str(), CRectangle(200, 285, 150, 300), kAlignLeft, true);
    c.resetClipArea();
    c.setPenColour(CRgbaColour(0, 0, 255, 127));
    c.setSmoothing(kDrawAntiAliased);
    c.movePenTo(CPosition(0, 0));
    c.drawLineTo(CPosition(kSize - 1, 0));
    c.drawLineTo(CPosition(kSize - 1, kSize - 1));
    // Lines that move with the mouse, over the texts, dotted and wide.
    c.setPenColour(CRgbaColour(255, 255, 0, 200));
    c.movePenTo(CPosition(s.mouseX / 2, 30));
    c.drawLineTo(CPosition(s.mouseX / 2 + 40, 80));
    c.setPenPattern(kLineDotted);
    c.setPenWidth(s.counter);
    c.movePenTo(CPosition(5, 100 + s.counter));
    c.drawLineTo(CPosition(300, 100 + s.counter));
    c.setPenPattern(kLineSolid);
    c.setPenWidth(1);
    c.setSmoothing(0);
    c.drawLineTo(CPosition(300, 330));
}

const State kStates[] = {
    {1, "Arial", 11, 0, 12.5, 40, false, 0},
    {1, "Arial", 11, 0, 12.5, 40, false, 0},  // unchanged: drawn from the cache
    {2, "Arial", 11, 0, 13, 40, false, 0},    // every row changes, the mouse moves
    {2, "Courier New", 11, 0, 13, 41, false, 0},
    {3, "Courier New", 14, CFontDesc::kStyleBold, 200, 41, false, 0},
    {3, "Arial", 11, CFontDesc::kStyleItalic, 200, 41, true, 0},
    {3, "Arial", 11, CFontDesc::kStyleItalic, 200, 41, false, 0},
    {1, "Arial", 11, 0, 12.5, 40, false, 0},  // back to the first
    {1, "Arial", 11, 0, 12.5, 40, true, 0},
    {1, "Arial", 11, 0, 12.5, 40, false, 90},  // the same texts over other pixels
    {1, "Arial", 11, 0, 12.5, 40, false, 0},
};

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
