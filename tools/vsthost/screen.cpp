/*
 * Judges a captured diagnostic screen by counting pixels of a colour class inside horizontal bands
 * rather than by matching exact values. Each class test compares a pixel's components with one
 * another, so the anti-aliased edges of a glyph fall into the same class as its core. countIn and
 * countInRow count a class over a rectangle clipped to the image. colourOfRow names a row from
 * those counts, and checkScreen turns the names into one verdict line for the headings and one for
 * each expectation.
 */
#include "screen.h"

namespace vsthost {

// Counts exact matches only, unlike the class tests below.
size_t Capture::count(uint32_t rgb) const {
    size_t n = 0;
    for (uint32_t p : pixels) n += p == rgb;
    return n;
}

namespace screen {

namespace {

int redOf(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int greenOf(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int blueOf(uint32_t p) { return static_cast<int>(p & 0xFF); }

// What a row's text is drawn in, as a person would name it.
std::string colourOfRow(const Capture& c, int y) {
    // One red pixel is enough to mark a row red, while green and yellow need kTextPixels each; so
    // 40 green and 1 red pixel read "green and red".
    const bool green = countInRow(c, y, isGreen) >= kTextPixels;
    const bool red = countInRow(c, y, isRed) > 0;
    const bool yellow = countInRow(c, y, isYellow) >= kTextPixels;
    if (red) return green ? "green and red" : yellow ? "yellow and red" : "red";
    if (green) return yellow ? "green and yellow" : "green";
    return yellow ? "yellow" : "without text";
}

}  // namespace

bool isGreen(uint32_t p) {
    // Green must reach 96 and be at least four times each other component: (30, 120, 30) passes,
    // (31, 120, 0) fails.
    return greenOf(p) >= 96 && redOf(p) * 4 <= greenOf(p) && blueOf(p) * 4 <= greenOf(p);
}

bool isRed(uint32_t p) {
    return redOf(p) >= 96 && greenOf(p) * 4 <= redOf(p) && blueOf(p) * 4 <= redOf(p);
}

bool isYellow(uint32_t p) {
    const int r = redOf(p), g = greenOf(p);
    // Red and green both at least 96, blue at most a quarter of the smaller one, and red and green
    // within an eighth of each other: (200, 180, 0) passes because 20 × 8 = 160 ≤ 200.
    return r >= 96 && g >= 96 && blueOf(p) * 4 <= (r < g ? r : g) && (r - g) * 8 <= r &&
           (g - r) * 8 <= g;
}

bool isLightBlue(uint32_t p) {
    const int g = greenOf(p), b = blueOf(p);
    // Green must lie between half and nine tenths of blue: (0, 191, 255) passes, while (0, 255,
    // 255) fails since 2550 > 2295.
    return b >= 96 && redOf(p) * 4 <= b && g * 2 >= b && g * 10 <= b * 9;
}

bool isBorderBlue(uint32_t p) { return blueOf(p) >= 48 && redOf(p) <= 16 && greenOf(p) <= 16; }

size_t countIn(const Capture& c, int left, int top, int right, int bottom, bool (*is)(uint32_t)) {
    size_t n = 0;
    // Negative starts clip to 0 and ends stop at the image's size, so a band near the bottom edge
    // counts fewer rows.
    for (int y = top < 0 ? 0 : top; y < bottom && y < c.height; ++y)
        for (int x = left < 0 ? 0 : left; x < right && x < c.width; ++x) n += is(c.at(x, y));
    return n;
}

size_t countInRow(const Capture& c, int y, bool (*is)(uint32_t)) {
    // Columns 0 and kSize - 1 are left out of the count.
    return countIn(c, 1, y, kSize - 1, y + kBand, is);
}

std::vector<std::string> checkScreen(const std::vector<Expectation>& expected, const Capture& c,
                                     bool* ok) {
    std::vector<std::string> lines;
    // The row positions assume a kSize × kSize image, so any other size ends the check with a
    // single failed line.
    if (c.width != kSize || c.height != kSize) {
        lines.push_back("image: FAILED: " + std::to_string(c.width) + " x " +
                        std::to_string(c.height) + " pixels, not the " + std::to_string(kSize) +
                        " x " + std::to_string(kSize) + " screen");
        *ok = false;
        return lines;
    }

    std::string line = "image headings: ";
    std::string wrong;
    // A heading needs at least kTextPixels / 2 = 20 light-blue pixels and no red or green pixels
    // at all.
    for (int y : kHeadingRows)
        if (countInRow(c, y, isLightBlue) < kTextPixels / 2 || countInRow(c, y, isRed) > 0 ||
            countInRow(c, y, isGreen) > 0)
            wrong += (wrong.empty() ? "" : ", ") + std::to_string(y);
    if (wrong.empty()) {
        lines.push_back(line + "light blue");
    } else {
        lines.push_back(line + "FAILED: not light blue alone at y " + wrong);
        *ok = false;
    }

    for (const Expectation& e : expected) {
        line = "image test " + std::to_string(e.test) + ": ";
        if (e.test == 60) {
            // Running or ready, whatever the count: the count and the
            // calculated rate are numbers, not colours.
            const std::string shown = colourOfRow(c, kTest60StateRow);
            const bool pass = countInRow(c, kTest60StateRow, isRed) == 0 &&
                              (shown == "yellow" || shown == "green");
            line += pass ? "" : "FAILED: ";
            lines.push_back(line + "yellow or green expected, shows " + shown);
            if (!pass) *ok = false;
            continue;
        }
        int y = 0;
        // A test without a result row keeps y at 0 and is skipped without producing a line.
        for (const ResultRow& row : kResultRows)
            if (row.test == e.test) y = row.y;
        if (y == 0) continue;
        if (e.expect == Expect::NotChecked) {
            lines.push_back(line + "not checked (" + e.reason + ")");
            continue;
        }
        const std::string shown = colourOfRow(c, y);
        const bool wantOn = e.expect == Expect::OnTarget;
        // On target means the row's name is exactly "green", so any red pixel or 40 yellow ones
        // fail it; off target only needs 40 red pixels, whatever else the row shows.
        const bool pass = wantOn ? shown == "green" : countInRow(c, y, isRed) >= kTextPixels;
        line += pass ? "" : "FAILED: ";
        line += std::string(wantOn ? "green" : "red") + " expected, shows " + shown;
        if (!pass) *ok = false;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace screen

}  // namespace vsthost
