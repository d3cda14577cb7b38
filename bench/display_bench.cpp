// Milliseconds per display pass of a 340 x 340 screen (Windows, run under
// Wine), several ways in one run:
//   direct   the diagnostic screen drawn with the flat GDI+ calls alone into
//            an offscreen image
//   toolkit  the same screen through the toolkit's draw context, one
//            context call per drawing function the display pass calls, on
//            the frame window's back buffer as the editor paints it (its
//            backdrop first), with the text cache; and on an offscreen
//            image, without it
//   pass     the effect's own display section through the shell's drawing
//            functions, as the script view runs it, on the back buffer with
//            and without the text cache, and on an offscreen image;
//            reported as absent while the effect has no display section
//   copy     the back buffer's whole image copied to a window, and the
//            search for what changed since the last copy
// One JSON line on standard output. Informational only.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/harness.h"
#include "editor/drawtarget.h"
#include "script/kelvrixeffect.h"
#include "shell/cvest.h"
#include "shell/entry.h"
#include "shell/vestclient.h"
#include "vstgui/cbackbuffer.h"
#include "tests/shell/playinghost.h"
#include "vstgui/cdrawcontext.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The screen as the display section draws it at 48000 Hz with blocks of
// 480 frames and every test on target: rows of coloured pieces at x 10,
// each piece measured and then drawn right of the one before.
struct Piece {
    VSTGUI::CRgbaColour colour;
    const char* text;
};
struct Row {
    double x, y;
    std::vector<Piece> pieces;
};

const VSTGUI::CRgbaColour kLightBlue(0, 191, 255, 255);
const VSTGUI::CRgbaColour kGreen(0, 255, 0, 255);
const VSTGUI::CRgbaColour kFooterBlue(0, 0, 242, 242);
const VSTGUI::CRgbaColour kBorderBlue(0, 0, 255, 127);
constexpr double kFontSize = 11;
constexpr double kFontHeight = 13;
constexpr double kSize = 340;

std::vector<Row> diagnosticScreen() {
    auto heading = [](double y, const char* text, const char* target) {
        Row r{10, y, {{kLightBlue, text}}};
        if (target) r.pieces.push_back({kLightBlue, target});
        return r;
    };
    auto results = [](double y, const char* value) {
        return Row{10, y, {{kGreen, "ext "}, {kGreen, value}, {kGreen, " int "}, {kGreen, value}}};
    };
    return {
        {10, 40, {{kLightBlue, "mouse track: x"}, {kLightBlue, "12.50"}, {kLightBlue, " y"},
                  {kLightBlue, "40.00"}}},
        {10, 50, {{kLightBlue, "mouse input: click "}, {kLightBlue, "0.00"}}},
        heading(70, "test20: target value 1 or 2", nullptr),
        results(80, "1.00"),
        heading(100, "test30: target value ", "100.00"),
        results(110, "100.00"),
        heading(130, "test31: target value ", "100.00"),
        results(140, "100.00"),
        heading(160, "test40: target value ", "48000.00"),
        results(170, "48000.00"),
        heading(190, "test41: target value ", "48000.00"),
        results(200, "48000.00"),
        heading(220, "test50: target value above zero", nullptr),
        results(230, "30.00"),
        heading(250, "test51: target value above zero", nullptr),
        results(260, "30.00"),
        heading(280, "test60: target value variable", nullptr),
        {10, 290, {{kGreen, "ready for test - play test-sample"}}},
        {10, 300, {{kLightBlue, "calculated sample-rate "}, {kLightBlue, "0"}, {kLightBlue, " Hz"}}},
        {10, 10, {{kFooterBlue, "HALVORIK Test Plugin // "}, {kFooterBlue, "v"},
                  {kFooterBlue, "20200828"}}},
        {10, 20, {{kLightBlue, "FrameBuffer x"}, {kLightBlue, "340.00"}, {kLightBlue, " y"},
                  {kLightBlue, "340.00"}}},
    };
}

// The border: from (0, 0) round to (0, 0) through the other three corners.
const double kBorder[5][2] = {{0, 0}, {kSize - 1, 0}, {kSize - 1, kSize - 1}, {0, kSize - 1}, {0, 0}};

// --- direct GDI+ ---

struct DirectSurface {
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
    GpFont* font = nullptr;
    GpSolidFill* brush = nullptr;
    GpPen* pen = nullptr;

    DirectSurface() {
        GdipCreateBitmapFromScan0(static_cast<INT>(kSize), static_cast<INT>(kSize), 0,
                                  PixelFormat32bppARGB, nullptr, &bitmap);
        if (bitmap) GdipGetImageGraphicsContext(bitmap, &graphics);
        GpFontFamily* family = nullptr;
        GdipCreateFontFamilyFromName(L"Courier New", nullptr, &family);
        if (family) {
            GdipCreateFont(family, static_cast<REAL>(kFontSize), FontStyleRegular, UnitPixel, &font);
            GdipDeleteFontFamily(family);
        }
        GdipCreateSolidFill(0xff000000, &brush);
        GdipCreatePen1(0xff000000, 1.0f, UnitWorld, &pen);
    }
    ~DirectSurface() {
        if (pen) GdipDeletePen(pen);
        if (brush) GdipDeleteBrush(brush);
        if (font) GdipDeleteFont(font);
        if (graphics) GdipDeleteGraphics(graphics);
        if (bitmap) GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
    }
    bool ready() const { return graphics && font && brush && pen; }
};

void drawDirect(DirectSurface& s, const std::vector<Row>& screen) {
    GdipSetSmoothingMode(s.graphics, SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(s.graphics, TextRenderingHintClearTypeGridFit);
    WCHAR wide[256];
    for (const Row& row : screen) {
        double x = row.x;
        for (const Piece& p : row.pieces) {
            int n = MultiByteToWideChar(CP_UTF8, 0, p.text, -1, wide, 256) - 1;
            if (n < 0) n = 0;
            GdipSetSolidFillColor(s.brush, p.colour.argb());
            RectF layout(0, 0, 0, 0), box(0, 0, 0, 0);
            GdipMeasureString(s.graphics, wide, n, s.font, &layout, nullptr, &box, nullptr, nullptr);
            RectF at(static_cast<REAL>(x), static_cast<REAL>(row.y), 0, 0);
            GdipDrawString(s.graphics, wide, n, s.font, &at, nullptr, s.brush);
            x += box.Width;
        }
    }
    GdipSetPenColor(s.pen, kBorderBlue.argb());
    for (int i = 0; i < 4; ++i)
        GdipDrawLineI(s.graphics, s.pen, static_cast<INT>(kBorder[i][0]),
                      static_cast<INT>(kBorder[i][1]), static_cast<INT>(kBorder[i + 1][0]),
                      static_cast<INT>(kBorder[i + 1][1]));
}

// --- the toolkit's offscreen context ---

// The frame's backdrop, as the editor's frame paints it before its views.
void backdrop(VSTGUI::CDrawContext& c) {
    const VSTGUI::CRgbaColour black(0, 0, 0, 255);
    c.setFillColour(black);
    c.setPenColour(black);
    c.drawRectangle(VSTGUI::CRectangle(0, 0, kSize, kSize), VSTGUI::kShapeFilledAndStroked);
}

void drawToolkit(VSTGUI::CDrawContext& c, VSTGUI::CFontDesc& font,
                 const std::vector<Row>& screen) {
    c.setTextFont(&font, static_cast<int32_t>(kFontSize), 0);
    for (const Row& row : screen) {
        double x = row.x;
        for (const Piece& p : row.pieces) {
            c.setTextColour(p.colour);
            c.setSmoothing(VSTGUI::kDrawAntiAliased);
            double w = c.measureText(p.text);
            c.drawTextInBox(p.text, VSTGUI::CRectangle(x, row.y, x + w, row.y + kFontHeight + 2),
                            false, VSTGUI::kAlignLeft);
            x += w;
        }
    }
    for (int i = 0; i < 4; ++i) {
        c.setPenColour(kBorderBlue);
        c.setSmoothing(VSTGUI::kDrawAntiAliased);
        c.movePenTo(VSTGUI::CPosition(kBorder[i][0], kBorder[i][1]));
        c.drawLineTo(VSTGUI::CPosition(kBorder[i + 1][0], kBorder[i + 1][1]));
    }
}

// --- the effect's display section ---

// One pass as the script view makes it: the offscreen becomes the shell's
// current draw context while the client's draw callback runs.
void displayPass(CVeST* shell, VSTGUI::CDrawContext* context, editor::FontCache* fonts) {
    editor::DrawTarget target(*context, fonts);
    shell->drawContext = &target;
    if (shell->callbacks.onDraw) shell->callbacks.onDraw(shell, kSize, kSize);
    shell->drawContext = nullptr;
}

}  // namespace

int main() {
    VSTGUI::enterGdiplus();
    const std::vector<Row> screen = diagnosticScreen();
    const int rounds = 61;

    DirectSurface direct;
    if (!direct.ready()) {
        std::fprintf(stderr, "display_bench: GDI+ surface or font unavailable\n");
        return 1;
    }
    VSTGUI::COffscreenContext offscreen(nullptr, static_cast<int32_t>(kSize),
                                        static_cast<int32_t>(kSize));
    VSTGUI::CFontDesc font("Courier New", kFontSize, 0);

    AEffect* e = createEffectInstance(&testing_shell::playingHost);
    CVeST* shell = e ? static_cast<CVeST*>(e->object) : nullptr;
    auto* fx = shell ? static_cast<TKelvrixEffect*>(static_cast<TKelvrix*>(VeSTGetClient(shell)))
                     : nullptr;
    if (e) {
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e->dispatcher(e, effSetBlockSize, 0, 480, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    VSTGUI::COffscreenContext passSurface(nullptr, static_cast<int32_t>(kSize),
                                          static_cast<int32_t>(kSize));
    // The display section counts its passes in test 50; without one, a
    // pass counts nothing and the figure is left out.
    bool havePass = false;
    editor::FontCache passFonts;
    if (fx) {
        displayPass(shell, &passSurface, &passFonts);
        havePass = fx->test50.internalCount + fx->test50.internalResult > 0;
    }

    // The editor's surface: the back buffer its frame window paints through,
    // each pass started as a paint starts it.
    VSTGUI::CBackBufferContext* buffer = VSTGUI::CBackBufferContext::make(
        nullptr, nullptr, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize));
    VSTGUI::CBackBufferContext* uncached = VSTGUI::CBackBufferContext::make(
        nullptr, nullptr, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize));
    if (!buffer || !uncached) {
        std::fprintf(stderr, "display_bench: no back buffer\n");
        return 1;
    }
    uncached->setTextCaching(false);
    editor::FontCache bufferFonts, uncachedFonts;
    HWND window = CreateWindowExW(0, L"STATIC", L"display_bench", WS_POPUP | WS_VISIBLE, 0, 0,
                                  static_cast<int>(kSize), static_cast<int>(kSize), nullptr,
                                  nullptr, nullptr, nullptr);
    HDC windowDc = window ? GetDC(window) : nullptr;
    const VSTGUI::PixelBox whole(0, 0, static_cast<int32_t>(kSize), static_cast<int32_t>(kSize));

    auto timed = [](std::function<void()> pass) {
        return [pass]() {
            double start = bench::nowNs();
            pass();
            return bench::nowNs() - start;
        };
    };
    auto bufferPass = [&](VSTGUI::CBackBufferContext* b, editor::FontCache* fonts) {
        b->startPaint();
        backdrop(*b);
        displayPass(shell, b, fonts);
    };
    std::vector<const char*> names = {"direct_ms", "toolkit_offscreen_ms", "toolkit_ms",
                                      "copy_ms", "compare_ms"};
    std::vector<std::function<double()>> candidates = {
        timed([&] { drawDirect(direct, screen); }),
        timed([&] { drawToolkit(offscreen, font, screen); }),
        timed([&] {
            buffer->startPaint();
            backdrop(*buffer);
            drawToolkit(*buffer, font, screen);
        }),
        timed([&] {
            if (windowDc) buffer->copyTo(windowDc, whole);
        }),
        timed([&] { buffer->changedSinceCopy(whole); }),
    };
    if (havePass) {
        names.insert(names.end(), {"pass_offscreen_ms", "pass_uncached_ms", "pass_ms"});
        candidates.push_back(timed([&] { displayPass(shell, &passSurface, &passFonts); }));
        candidates.push_back(timed([&] { bufferPass(uncached, &uncachedFonts); }));
        candidates.push_back(timed([&] { bufferPass(buffer, &bufferFonts); }));
    }
    for (auto& c : candidates) c();  // warm up: fonts, glyph and text caches
    std::vector<double> m = bench::interleavedMedians(candidates, rounds);

    bench::Record r;
    r.text("figure", "display").text("where", "win64");
    for (size_t i = 0; i < names.size(); ++i) r.number(names[i], m[i] / 1e6);
    if (!havePass) r.text("pass_ms", "absent");
    r.number("text_cache_hits", static_cast<double>(buffer->cache().hits()))
        .number("text_cache_misses", static_cast<double>(buffer->cache().misses()))
        .number("text_cache_bytes", static_cast<double>(buffer->cache().bytesReserved()))
        .number("rounds", rounds)
        .text("time", bench::kTimeSource)
        .print();

    if (windowDc) ReleaseDC(window, windowDc);
    if (window) DestroyWindow(window);
    buffer->release();
    uncached->release();
    if (e) {
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    return 0;
}
