// The diagnostic effect's display section, one pass at a time: the effect
// behind a real shell, its onDraw callback run with a recording draw target
// as the shell's draw context, and what it drew compared with the screen
// the effect must show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "diagnostic.h"
#include "draw_targets.h"

using namespace testing_runtime;

namespace {

// The colours the screen must use, packed by VeSTPackColour; the tests compare the packed values
// the recording target stores, so these must match the effect's drawing byte for byte.
const VeSTColour kLightBlue = VeSTPackColour(0, 191, 255, 255);
const VeSTColour kGreen = VeSTPackColour(0, 255, 0, 255);
const VeSTColour kRed = VeSTPackColour(255, 0, 0, 255);
const VeSTColour kYellow = VeSTPackColour(255, 255, 0, 255);
const VeSTColour kFooterBlue = VeSTPackColour(0, 0, 242, 242);
const VeSTColour kBorderBlue = VeSTPackColour(0, 0, 255, 127);

// Prepared as a host prepares the effect before opening its editor.
struct Display : DiagnosticEffect {
    // Cleared at the start of each pass, so row and colourAt only ever see the latest paint.
    RecordingTarget target;

    // The defaults give 48000 / 480 = 100 blocks a second, the block rate the tests 30 and 31 rows
    // expect; every Display resumes at 100.25 on the hand clock, and the tests then move clock.now
    // themselves.
    explicit Display(float sampleRate = 48000.0f, intptr_t blockSize = 480)
        : DiagnosticEffect(100.25, sampleRate, blockSize) {}

    // One paint of the editor's script view.
    void pass() {
        // Without this, texts from an earlier pass would stay, and row and colourAt, which select
        // by y alone, would join them with the new ones.
        target.clear();
        // The scope makes the target the shell's draw context for this onDraw only; once pass
        // returns, drawContext is null again.
        Painting paint(shell, target);
        // A 340 by 340 drawing area, shown on the FrameBuffer row as 340.00 and closed by border
        // lines that run to 339.
        shell->callbacks.onDraw(shell, 340.0, 340.0);
    }
    // The texts of the line drawn at y, joined.
    std::string row(double y) const {
        std::string text;
        // Pieces are selected by exact equality on top, so y must be the very value the effect
        // drew the row at.
        for (const DrawnText& t : target.texts)
            if (t.top == y) text += t.text;
        return text;
    }
    // The colour of the piece of the line at y that starts at character
    // `column` of the joined line.
    VeSTColour colourAt(double y, size_t column) const {
        // at counts the characters of the pieces already passed on this row; for "ext " then
        // "1.00", column 5 skips the first piece (at becomes 4) and lands in the second, since 5 <
        // 4 + 4.
        size_t at = 0;
        for (const DrawnText& t : target.texts) {
            if (t.top != y) continue;
            if (column < at + t.text.size()) return t.colour;
            at += t.text.size();
        }
        // ADD_FAILURE lets the test go on and report its other checks; 0 is returned so the caller
        // still has a colour to compare.
        ADD_FAILURE() << "nothing at column " << column << " of row " << y;
        return 0;
    }
};

// One piece of a row: its exact text and its packed colour.
struct Expected {
    const char* text;
    VeSTColour colour;
};

// A row is the top y of its boxes and its pieces, from left to right.
struct ExpectedRow {
    double y;
    std::vector<Expected> pieces;
};

// Each row starts at x 10 and each piece follows the one before; a box is
// as high as the line plus 2, left aligned, drawn anti-aliased.
void expectScreen(const std::vector<DrawnText>& drawn, const std::vector<ExpectedRow>& rows) {
    // i runs through drawn in drawing order across all rows, so rows are listed in the order the
    // effect draws them, not by y: in the first test the rows at 10 and 20 come last.
    size_t i = 0;
    for (const ExpectedRow& row : rows) {
        // x restarts at 10 for each row, and each piece's right edge becomes the next piece's
        // left.
        double x = 10.0;
        for (const Expected& piece : row.pieces) {
            ASSERT_LT(i, drawn.size()) << "missing \"" << piece.text << "\" at y " << row.y;
            const DrawnText& t = drawn[i++];
            // The width is 7 pixels a character, as the recording target measures, so "12.50" is
            // 35 wide.
            double width = RecordingTarget::kCharWidth * static_cast<double>(t.text.size());
            EXPECT_EQ(t.text, piece.text) << "at y " << row.y;
            EXPECT_EQ(t.left, x) << piece.text;
            EXPECT_EQ(t.top, row.y) << piece.text;
            EXPECT_EQ(t.right, x + width) << piece.text;
            // This uses EXPECT_NEAR because the bottom is worked out by the effect from top and
            // line height, not copied.
            EXPECT_NEAR(t.bottom, row.y + 15.0, 1e-9) << piece.text;
            EXPECT_EQ(t.colour, piece.colour) << piece.text << " at y " << row.y;
            // Every text box must be drawn with smoothing mode 3 and alignment 0.
            EXPECT_EQ(t.smoothing, 3) << piece.text;
            EXPECT_EQ(t.alignment, 0) << piece.text;
            x += width;
        }
    }
    // Text left over after the last expected row fails, so the list must hold the whole screen.
    EXPECT_EQ(i, drawn.size()) << "more text than the screen has";
}

// Sets both results a rate test shows, so a pass draws them without any blocks being run.
void setResults(RateTest& test, double external, double internal) {
    test.externalResult = external;
    test.internalResult = internal;
}

// The first test checks the whole screen in one pass: every row in drawing order, with its place,
// its text and its colour.
TEST(DisplayPass, DrawsTheWholeScreenInOrderAtItsPlacesAndColours) {
    Display d;  // 48000 Hz, blocks of 480: 100 blocks a second
    // Buttons value 18 is a left press with Shift; the mouse rows then show x 12.50 and y 40.00
    // and a click value of 9.00.
    d.shell->callbacks.onMouseDown(d.shell, 12.5, 40.0, 18);  // left with Shift
    // Test 20 accepts 1 or 2, so both halves of its row are green.
    setResults(d.fx->test20, 1, 2);
    setResults(d.fx->test30, 100, 100);
    // 99 against a target of 100 turns only the internal half red; each half is coloured on its
    // own.
    setResults(d.fx->test31, 100, 99);
    setResults(d.fx->test40, 48000, 48000);
    // 0 against 48000 turns only the external half red.
    setResults(d.fx->test41, 0, 48000);
    // With 4 already held in slider 50, this pass shows 5 as test 50's external count, while the
    // internal count is 1, this single pass in the window.
    d.fx->sliderValues[50] = 4;  // this pass closes the first window of tests 50 and 51
    // The clock moving past second 101 is what closes the window at this pass.
    d.clock.now = 101.5;
    d.pass();

    // Short aliases keep the expected screen readable.
    const VeSTColour LB = kLightBlue, G = kGreen, R = kRed, FB = kFooterBlue;
    // The block-rate targets are 48000 / 480 = 100 for tests 30 and 31, and the sample-rate
    // targets are 48000 for tests 40 and 41; the calculated sample-rate is 0 because test 60 has
    // not run.
    expectScreen(d.target.texts,
                 {
                     {40, {{"mouse track: x", LB}, {"12.50", LB}, {" y", LB}, {"40.00", LB}}},
                     {50, {{"mouse input: click ", LB}, {"9.00", LB}}},
                     {70, {{"test20: target value 1 or 2", LB}}},
                     {80, {{"ext ", G}, {"1.00", G}, {" int ", G}, {"2.00", G}}},
                     {100, {{"test30: target value ", LB}, {"100.00", LB}}},
                     {110, {{"ext ", G}, {"100.00", G}, {" int ", G}, {"100.00", G}}},
                     {130, {{"test31: target value ", LB}, {"100.00", LB}}},
                     {140, {{"ext ", G}, {"100.00", G}, {" int ", R}, {"99.00", R}}},
                     {160, {{"test40: target value ", LB}, {"48000.00", LB}}},
                     {170, {{"ext ", G}, {"48000.00", G}, {" int ", G}, {"48000.00", G}}},
                     {190, {{"test41: target value ", LB}, {"48000.00", LB}}},
                     {200, {{"ext ", R}, {"0.00", R}, {" int ", G}, {"48000.00", G}}},
                     {220, {{"test50: target value above zero", LB}}},
                     {230, {{"ext ", G}, {"5.00", G}, {" int ", G}, {"1.00", G}}},
                     {250, {{"test51: target value above zero", LB}}},
                     {260, {{"ext ", G}, {"1.00", G}, {" int ", G}, {"1.00", G}}},
                     {280, {{"test60: target value variable", LB}}},
                     {290, {{"ready for test - play test-sample", G}}},
                     {300, {{"calculated sample-rate ", LB}, {"0", LB}, {" Hz", LB}}},
                     {10, {{"HALVORIK Test Plugin // ", FB}, {"v", FB}, {"20200828", FB}}},
                     {20, {{"FrameBuffer x", LB}, {"340.00", LB}, {" y", LB}, {"340.00", LB}}},
                 });

    // The font is chosen first, the border drawn last.
    ASSERT_FALSE(d.target.calls.empty());
    // The first call is setFont with the face, size 11 and style 0; the last is the fourth border
    // line.
    EXPECT_EQ(d.target.calls.front(), "font Courier New 11 0");
    EXPECT_EQ(d.target.calls.back(), "line");
}

// The border must be four lines, each starting where the last one ended, all in kBorderBlue with
// smoothing 3.
TEST(DisplayPass, TheBorderIsFourSmoothBlueLinesAroundTheDrawingArea) {
    Display d;
    d.pass();
    struct Segment {
        double fromX, fromY, toX, toY;
    };
    // Clockwise from the top-left corner; each segment starts where the one before ended, and 339
    // is the size 340 less one.
    const Segment expected[] = {
        {0, 0, 339, 0}, {339, 0, 339, 339}, {339, 339, 0, 339}, {0, 339, 0, 0}};
    // Text drawing never calls drawLineTo, so exactly four recorded lines means the border alone.
    ASSERT_EQ(d.target.lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const DrawnLine& line = d.target.lines[i];
        EXPECT_EQ(line.fromX, expected[i].fromX) << i;
        EXPECT_EQ(line.fromY, expected[i].fromY) << i;
        EXPECT_EQ(line.toX, expected[i].toX) << i;
        EXPECT_EQ(line.toY, expected[i].toY) << i;
        EXPECT_EQ(line.colour, kBorderBlue) << i;
        EXPECT_EQ(line.smoothing, 3) << i;
    }
    // The pen ends where the border closed.
    EXPECT_EQ(d.fx->gfxX, 0.0);
    EXPECT_EQ(d.fx->gfxY, 0.0);
}

// One host setup: the result written to both halves of tests 30 and 31, the heading the test 30
// row must show, and whether those results meet the target.
struct TargetCase {
    float sampleRate;
    intptr_t blockSize;
    double result;
    const char* heading;  // the test 30 heading row
    bool green;
};

TEST(DisplayPass, BlockRateTargetsFollowTheHostsSampleRateAndBlockSize) {
    // 44100 / 512 = 86.1328125, shown as 86.13; 86.0 is red even though it prints close to that,
    // so the check is made on the exact value, not on the rounded text; 96000 / 64 = 1500.
    const TargetCase cases[] = {
        {44100.0f, 512, 86.0, "test30: target value 86.13", false},
        {44100.0f, 512, 86.1328125, "test30: target value 86.13", true},
        {48000.0f, 480, 100.0, "test30: target value 100.00", true},
        {96000.0f, 64, 1500.0, "test30: target value 1500.00", true},
        // No block size yet: the target is an infinity and nothing meets it.
        {44100.0f, 0, 0.0, "test30: target value inf", false},
        {44100.0f, 0, 86.0, "test30: target value inf", false},
    };
    // Each case builds its own Display, because the sample rate and block size are only given when
    // the effect is prepared.
    for (const TargetCase& c : cases) {
        Display d(c.sampleRate, c.blockSize);
        setResults(d.fx->test30, c.result, c.result);
        setResults(d.fx->test31, c.result, c.result);
        d.pass();
        EXPECT_EQ(d.row(100), c.heading);
        // substr(6) drops "test30", so test 31 must show the same target as test 30.
        EXPECT_EQ(d.row(130), "test31" + std::string(c.heading).substr(6));
        VeSTColour colour = c.green ? kGreen : kRed;
        for (double y : {110.0, 140.0}) {
            EXPECT_EQ(d.colourAt(y, 0), colour) << c.heading << " row " << y;
            // The last character of each row is checked as well as the first, so both halves share
            // one colour.
            EXPECT_EQ(d.colourAt(y, d.row(y).size() - 1), colour) << c.heading << " row " << y;
        }
    }
}

// With no rate and no block size, the block-rate target is 0 / 0, shown as nan, which no result
// meets.
TEST(DisplayPass, NoSampleRateAndNoBlockSizeShowNotANumberInRed) {
    Display d(0.0f, 0);
    // The rates are cleared after construction, so the effect's own copies are both 0 when the
    // pass reads them.
    d.fx->hostSampleRate = 0.0;
    d.fx->sysSampleRate = 0.0;
    d.pass();
    EXPECT_EQ(d.row(100), "test30: target value nan");
    EXPECT_EQ(d.row(110), "ext 0.00 int 0.00");
    EXPECT_EQ(d.colourAt(110, 0), kRed);
    // Column 9 of "ext 0.00 int 0.00" is the start of " int ", so the internal half is red too.
    EXPECT_EQ(d.colourAt(110, 9), kRed);
    // The sample tests' target is the rate itself: 0 meets 0.
    EXPECT_EQ(d.row(160), "test40: target value 0.00");
    // The sample tests' target of 0 is met by a result of 0.
    EXPECT_EQ(d.colourAt(170, 0), kGreen);
}

TEST(DisplayPass, AHostThatRunsOneHundredBlocksASecondIsShownGreen) {
    Display d;  // 48000 Hz, blocks of 480
    // i from 0 to 99 gives times 101.00 to 101.99, 100 blocks inside second 101; i = 100 runs at
    // 102.0 and closes that second.
    for (int i = 0; i <= 100; ++i) {
        d.clock.now = 101.0 + i * 0.01;  // 100 blocks in second 101, then one in 102
        d.fx->doBlock();
    }
    d.pass();
    EXPECT_EQ(d.row(110), "ext 100.00 int 100.00");
    EXPECT_EQ(d.row(140), "ext 100.00 int 100.00");
    // Columns 0 and 4 lie in the external half and 10 and 15 in the internal half of "ext 100.00
    // int 100.00".
    for (double y : {110.0, 140.0})
        for (size_t column : {0u, 4u, 10u, 15u}) EXPECT_EQ(d.colourAt(y, column), kGreen) << y;
}

struct Test20Case {
    double external, internal;
    const char* row;
    VeSTColour externalColour, internalColour;
};

TEST(DisplayPass, TestTwentyIsOnTargetAtOneOrTwo) {
    const Test20Case cases[] = {
        {1, 2, "ext 1.00 int 2.00", kGreen, kGreen},
        {3, 2, "ext 3.00 int 2.00", kRed, kGreen},
        {2.000001, 0.99999, "ext 2.00 int 1.00", kGreen, kGreen},
        {0, 1.5, "ext 0.00 int 1.50", kRed, kRed},
    };
    // One Display serves all cases, since each pass clears the target before drawing.
    Display d;
    for (const Test20Case& c : cases) {
        setResults(d.fx->test20, c.external, c.internal);
        d.pass();
        EXPECT_EQ(d.row(80), c.row);
        // Columns 0 and 4 fall in the "ext " label and the external number; 9 and 14 fall in " int
        // " and the internal number.
        EXPECT_EQ(d.colourAt(80, 0), c.externalColour) << c.row;
        EXPECT_EQ(d.colourAt(80, 4), c.externalColour) << c.row;
        EXPECT_EQ(d.colourAt(80, 9), c.internalColour) << c.row;
        EXPECT_EQ(d.colourAt(80, 14), c.internalColour) << c.row;
    }
}

TEST(DisplayPass, TheSampleRateTestShowsItsCountWhileRunningAndKeepsItWhenReady) {
    Display d(44100.0f, 512);
    // State 1 with a count of 7 shows the running line in yellow.
    d.fx->test60State = 1;
    d.fx->test60Count = 7;
    d.pass();
    EXPECT_EQ(d.row(290), "running test - current count 7 of 10");
    EXPECT_EQ(d.colourAt(290, 0), kYellow);
    EXPECT_EQ(d.colourAt(290, 28), kYellow);
    EXPECT_EQ(d.row(300), "calculated sample-rate 30870 Hz");
    EXPECT_EQ(d.colourAt(300, 23), kLightBlue);

    // Going back to state 0 shows the ready line in green, and the calculated rate shown before is
    // kept.
    d.fx->test60State = 0;
    d.pass();
    EXPECT_EQ(d.row(290), "ready for test - play test-sample");
    EXPECT_EQ(d.colourAt(290, 0), kGreen);
    EXPECT_EQ(d.row(300), "calculated sample-rate 30870 Hz");
}

TEST(DisplayPass, MouseLinesFollowTheLastEventAndThePressUntilItsRelease) {
    Display d;
    // The press is at 3, 4, but the move comes after it, so the track row shows the move's
    // position while the click value stays until the release.
    d.shell->callbacks.onMouseDown(d.shell, 3.0, 4.0, 18);  // left with Shift
    d.shell->callbacks.onMouseMove(d.shell, 12.5, 40.0, 18);
    d.pass();
    EXPECT_EQ(d.row(40), "mouse track: x12.50 y40.00");
    EXPECT_EQ(d.row(50), "mouse input: click 9.00");
    // The release moves the track row to its own position and sets the click value back to 0.00.
    d.shell->callbacks.onMouseUp(d.shell, 12.5, 41.0, 18);
    d.pass();
    EXPECT_EQ(d.row(40), "mouse track: x12.50 y41.00");
    EXPECT_EQ(d.row(50), "mouse input: click 0.00");
}

TEST(DisplayPass, TestsFiftyAndFiftyOneCountThePassesOfEachSecond) {
    Display d;
    // Passes are spaced less than a second apart, and the last one falls at 102.0.
    for (double t : {101.1, 101.4, 101.7, 102.0}) {
        d.clock.now = t;
        d.pass();
    }
    // The first pass closed the window opened at reset; the next three
    // passes are the window closed at 102.
    EXPECT_EQ(d.row(230), "ext 3.00 int 3.00");
    EXPECT_EQ(d.row(260), "ext 3.00 int 3.00");
    EXPECT_EQ(d.colourAt(230, 0), kGreen);
    // Slider 50 reads 0 once the 102 window has closed.
    EXPECT_EQ(d.fx->sliderValues[50], 0.0);

    // No pass for a while: the next one closes the window alone.
    d.clock.now = 105.5;
    d.pass();
    EXPECT_EQ(d.row(230), "ext 1.00 int 1.00");
    EXPECT_EQ(d.row(260), "ext 1.00 int 1.00");
}

// Even with no draw context, onDraw still counts the pass for test 50 and sets up the font.
TEST(DisplayPass, OutsideAPaintNothingIsDrawnButThePassIsCounted) {
    Display d;
    d.clock.now = 101.5;
    // No Painting is set up, so the shell has no draw context during this call.
    d.shell->callbacks.onDraw(d.shell, 340.0, 340.0);  // no draw context
    EXPECT_TRUE(d.target.calls.empty());
    EXPECT_EQ(d.fx->test50.internalResult, 1.0);
    // The font face is still registered when nothing is drawn.
    EXPECT_EQ(d.fx->fonts.at(0).face, "Courier New");
}

TEST(DisplayPass, ACommaLocaleDoesNotChangeTheScreen) {
    Display d;
    CommaLocale comma;
    // The test is skipped when no decimal-comma locale is found, because it could prove nothing
    // without one.
    if (!comma.chosen) GTEST_SKIP() << "no locale with a decimal comma on this system";
    // Buttons value 0: a plain move with no button held.
    d.shell->callbacks.onMouseMove(d.shell, 12.5, 40.0, 0);
    d.pass();
    // comma.chosen is streamed to name the locale in any failure.
    EXPECT_EQ(d.row(40), "mouse track: x12.50 y40.00") << comma.chosen;
    EXPECT_EQ(d.row(20), "FrameBuffer x340.00 y340.00") << comma.chosen;
}

TEST(DisplayText, LineFeedsStartNewLinesAtTheSameXAndThePenEndsAfterTheLastOne) {
    Display d;
    // Literal 7 has an inner line feed, literal 8 a closing one, and literal 9 is empty.
    d.fx->registerLiteral(7, "ab\ncde");
    d.fx->registerLiteral(8, "x\n");
    d.fx->registerLiteral(9, "");
    // 13 is the line step: the second line's top is 100 + 13.
    d.fx->fontHeight = 13.0;
    // Components outside 0 to 1 are limited to a byte.
    d.fx->gfxRed = 1.5;
    d.fx->gfxGreen = -0.2;
    d.fx->gfxBlue = 0.5;
    d.fx->gfxAlpha = 1.0;
    const VeSTColour colour = VeSTPackColour(255, 0, 127, 255);
    // The Painting stays for the rest of the test, so each drawLiteral goes to the recording
    // target.
    Painting paint(d.shell, d.target);

    d.fx->gfxX = 5.0;
    d.fx->gfxY = 100.0;
    // A key slightly above 7 still selects literal 7.
    d.fx->drawLiteral(7.00004);
    ASSERT_EQ(d.target.texts.size(), 2u);
    const DrawnText& first = d.target.texts[0];
    const DrawnText& second = d.target.texts[1];
    EXPECT_EQ(first.text, "ab");
    EXPECT_EQ(first.left, 5.0);
    EXPECT_EQ(first.top, 100.0);
    // The right edge is 5 + 2 × 7 = 19; the bottom is 100 + 15, the line height of 13 plus 2, so
    // boxes on neighbouring lines overlap.
    EXPECT_EQ(first.right, 19.0);
    EXPECT_EQ(first.bottom, 115.0);
    EXPECT_EQ(second.text, "cde");
    EXPECT_EQ(second.left, 5.0);
    EXPECT_EQ(second.top, 113.0);
    // 5 + 3 × 7 = 26; the pen ends at the right edge and top of the last piece drawn.
    EXPECT_EQ(second.right, 26.0);
    EXPECT_EQ(first.colour, colour);
    EXPECT_EQ(second.colour, colour);
    EXPECT_EQ(d.fx->gfxX, 26.0);
    EXPECT_EQ(d.fx->gfxY, 113.0);

    // A closing line feed leaves the pen at the start of an empty line.
    d.target.clear();
    d.fx->gfxX = 5.0;
    d.fx->gfxY = 100.0;
    // "x\n" is drawn as "x" and then an empty piece on the next line.
    d.fx->drawLiteral(8);
    ASSERT_EQ(d.target.texts.size(), 2u);
    EXPECT_EQ(d.target.texts[1].text, "");
    EXPECT_EQ(d.fx->gfxX, 5.0);
    EXPECT_EQ(d.fx->gfxY, 113.0);

    // An empty text is one empty piece; the pen stays.
    d.target.clear();
    // The pen is still at x 5 from the case before; an empty text adds a zero-width piece.
    d.fx->drawLiteral(9);
    EXPECT_EQ(d.target.texts.size(), 1u);
    EXPECT_EQ(d.fx->gfxX, 5.0);
}

// Each case is drawn as exactly one text, whatever its size.
TEST(DisplayText, NumbersOfAnySizeStayWithinTheirText) {
    Display d;
    Painting paint(d.shell, d.target);
    const double inf = std::numeric_limits<double>::infinity();
    // The second argument is the number of decimals.
    d.fx->drawNumber(1e300, 2);
    d.fx->drawNumber(-inf, 2);
    d.fx->drawNumber(std::numeric_limits<double>::quiet_NaN(), 0);
    // The decimals argument 1.99995 is turned into 2 before formatting.
    d.fx->drawNumber(86.1328125, 1.99995);  // toInt: 2 decimals
    d.fx->drawNumber(std::ldexp(1.0, 600), 2);
    ASSERT_EQ(d.target.texts.size(), 5u);
    EXPECT_EQ(d.target.texts[0].text, "1.00e+300");
    EXPECT_EQ(d.target.texts[1].text, "-inf");
    EXPECT_EQ(d.target.texts[2].text, "nan");
    EXPECT_EQ(d.target.texts[3].text, "86.13");
    // 2 to the power 600 is about 4.15e180 and has 181 integer digits, written out in full.
    EXPECT_EQ(d.target.texts[4].text.size(), 184u);  // 181 digits and ".00"
}

}  // namespace
