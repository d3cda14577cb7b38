// The diagnostic's screen as pixels: where its rows are, how their colours
// are told apart, and whether a captured screen shows what a host session's
// behaviour should make it show. Portable, so the judgement is tested on
// painted images without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sessioncheck.h"

namespace vsthost {

// Pixels of a window, rows from the top, each 0x00RRGGBB.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // How many pixels have the colour.
    size_t count(uint32_t rgb) const;
};

namespace screen {

constexpr int kSize = 340;
// A text row's band: from the row's top to above the next row's glyphs.
constexpr int kBand = 9;

// Light-blue rows: the frame-buffer line, the mouse lines, the test
// headings and the calculated sample rate.
constexpr int kHeadingRows[] = {20, 40, 50, 70, 100, 130, 160, 190, 220, 250, 280, 300};

struct ResultRow {
    int test;
    int y;
};
// The rate tests' result rows, green on target and red off it.
constexpr ResultRow kResultRows[] = {{20, 80},  {30, 110}, {31, 140}, {40, 170},
                                     {41, 200}, {50, 230}, {51, 260}};
// The sample-rate test's state: yellow while running, green when ready.
constexpr int kTest60StateRow = 290;

// Text is anti-aliased over black, so a colour shows as itself at any
// coverage: classes go by which components lead, not by exact values.
bool isGreen(uint32_t p);
bool isRed(uint32_t p);
bool isYellow(uint32_t p);
// (0, 191, 255): green three quarters of blue.
bool isLightBlue(uint32_t p);
// (0, 0, 255) at half alpha over black.
bool isBorderBlue(uint32_t p);

// Pixels of the class in [left, right) x [top, bottom).
size_t countIn(const Capture& c, int left, int top, int right, int bottom, bool (*is)(uint32_t));
// Pixels of the class in the band of the row at y, inside the border.
size_t countInRow(const Capture& c, int y, bool (*is)(uint32_t));

// Fewest pixels of a colour that make a row's text count as drawn in it:
// well below the "ext 1.00" of the shortest result.
constexpr size_t kTextPixels = 40;

// Compares a captured screen with what each test should show: on-target
// rows green without red, off-target rows with red, headings light blue,
// the sample-rate test yellow or green (the screen draws its count in no
// other colour). One line per row checked; ok cleared when one differs.
std::vector<std::string> checkScreen(const std::vector<Expectation>& expected, const Capture& shown,
                                     bool* ok);

}  // namespace screen

}  // namespace vsthost
