// The screen the back buffer tests draw: like the diagnostic's, through a
// sequence of states in which every row, the fonts, the colours, the clip,
// the mouse numbers and lines change. Shared by the back ends' tests.
#pragma once

#include <cstdio>
#include <string>

#include "fixtures.h"

namespace toolkit_test {
namespace screen {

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

inline std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A screen like the diagnostic's, drawn as a paint draws it: the backdrop,
// rows of measured pieces, a mouse line, texts aligned in boxes and drawn at
// points with and without anti-aliasing, the border.
inline void drawScreen(CDrawContext& c, const State& s) {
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

}  // namespace screen
}  // namespace toolkit_test
