/*
 * Tests the session options parser, the table of which diagnostic tests a session expects on or
 * off target, the check of the plug-in's counters against that table, and the check of a captured
 * screen. Results and screens are built here: each test starts from a well-behaved set and then
 * spoils or moves part of it. The same options pass through `expectations`, and its list goes to
 * `checkSession` or `screen::checkScreen`, which return report lines and clear the flag they are
 * given when something fails. Each check sets that flag to true first, so each verdict stands
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "options.h"
#include "screen.h"
#include "sessioncheck.h"

using vsthost::Expect;
using vsthost::SessionOptions;
using vsthost::SessionResults;

namespace {

// If the parser refuses the arguments, the test is marked failed and shows the parser's error. The
// options are still returned, so the caller goes on with whatever the parser left in them.
SessionOptions parsed(const std::vector<std::string>& args) {
    SessionOptions o;
    std::string error;
    EXPECT_TRUE(vsthost::parseSessionOptions(args, &o, &error)) << error;
    return o;
}

// Takes the first entry for the test number from the expectations list, built with or without an
// editor. A number with no entry is itself a test failure; NotChecked is returned so the caller's
// comparison can still run.
Expect expectFor(const SessionOptions& o, int test, bool editor = false) {
    for (const auto& e : vsthost::expectations(o, editor))
        if (e.test == test) return e.expect;
    ADD_FAILURE() << "no expectation for test " << test;
    return Expect::NotChecked;
}

// What the plug-in shows for a host that does exactly what o says, at
// 48000 Hz in 480-frame blocks.
SessionResults wellBehavedResults() {
    SessionResults r;
    // In each entry, the leading 1 is the window begun at reset, which the check leaves out. Each
    // later value is one full second, so entry 0 has no full second at all.
    r.results[0] = {1};
    // 100 is 48000 / 480, the blocks in one second.
    for (int i = 1; i <= 2; ++i) r.results[i] = {1, 100, 100, 100};
    // 48000 is the number of frames in one second at this rate.
    for (int i = 3; i <= 4; ++i) r.results[i] = {1, 48000, 48000, 48000};
    r.testSamplePlayed = true;
    r.testSampleRate = 48000;
    r.test60Count = 10;
    return r;
}

}  // namespace

// A value is set for every option, so a parser that drops one leaves a default that fails its
// check. Because the block delivered (256) differs from the block size (512), among other
// departures, the session is not well behaved.
TEST(SessionOptions, ParsesEveryOption) {
    SessionOptions o = parsed({"--sample-rate", "44100", "--block-size", "512", "--precision",
                               "double", "--duration", "2.5", "--tempo", "90", "--automation",
                               "4", "--deliver-block", "256", "--vary-block", "--speed", "0.5",
                               "--test-sample", "96000", "--test-sample-format", "int16",
                               "--test-sample-at", "1", "--samples", "s", "--idle-rate", "60",
                               "--png", "x.png", "--check"});
    EXPECT_EQ(o.sampleRate, 44100.0);
    EXPECT_EQ(o.blockSize, 512);
    EXPECT_TRUE(o.doublePrecision);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.tempo, 90.0);
    EXPECT_EQ(o.automationRate, 4.0);
    EXPECT_EQ(o.deliveredSize(), 256);
    EXPECT_TRUE(o.varyBlockSize);
    EXPECT_EQ(o.speed, 0.5);
    EXPECT_EQ(o.testSampleRate, 96000u);
    EXPECT_EQ(o.testSampleFormat, samples::SampleFormat::Int16);
    EXPECT_EQ(o.testSampleStart(), 1.0);
    EXPECT_EQ(o.samplesFolder, "s");
    EXPECT_EQ(o.idleRate, 60.0);
    EXPECT_EQ(o.pngPath, "x.png");
    EXPECT_TRUE(o.check);
    EXPECT_FALSE(o.wellBehaved());

    // With no arguments, every option keeps its default, and the test sample starts at 2 s.
    SessionOptions d = parsed({});
    EXPECT_TRUE(d.wellBehaved());
    EXPECT_EQ(d.testSampleStart(), 2.0);
    // A session shorter than the default start still gets a sample start inside it.
    EXPECT_LT(parsed({"--duration", "1.5"}).testSampleStart(), 1.5);
    EXPECT_FALSE(parsed({"--test-sample", "none"}).playTestSample);
}

// Each case has one bad word, one missing value or one word out of place. The error must be a
// single non-empty line that begins with the first argument. For the last case with two options,
// that is --test-sample-at, whose start of 3 does not fall before the 3 s duration.
TEST(SessionOptions, RefusesBadValuesWithOneLineNamingTheOption) {
    const std::vector<std::vector<std::string>> cases = {
        {"--sample-rate", "abc"}, {"--sample-rate", "nan"},   {"--sample-rate", "48000Hz"},
        {"--sample-rate", ""},    {"--sample-rate", "1e999"}, {"--block-size", "0"},
        {"--block-size", "-5"},   {"--block-size", "4.5"},    {"--block-size", "1e3"},
        {"--block-size", "99999999999999999999999999"},       {"--precision", "half"},
        {"--duration", "0"},      {"--duration", "-inf"},     {"--tempo", "0"},
        {"--automation", "-1"},   {"--deliver-block", "65537"}, {"--speed", "11"},
        {"--test-sample", "22050"}, {"--test-sample", "48000.0"},
        {"--test-sample-format", "float64"}, {"--idle-rate", "0"}, {"--samples", ""},
        {"--test-sample-at", "3", "--duration", "3"}, {"--tempo"}, {"--bogus"}, {"extra"},
    };
    for (const auto& args : cases) {
        SessionOptions o;
        std::string error;
        EXPECT_FALSE(vsthost::parseSessionOptions(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // `rfind` from position 0 only matches at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(args[0], 0), 0u) << error;
    }
}

// Each row lists the expected outcome of tests 20, 30, 40 and 60 for one set of arguments. Tests
// 31 and 41 are checked against the values for 30 and 40. Test 50 is never checked without an
// editor, and test 51 is always on target with one.
TEST(SessionExpectations, EachMisbehaviourMovesItsOwnTestsOff) {
    const Expect on = Expect::OnTarget, off = Expect::OffTarget, skip = Expect::NotChecked;
    struct Case {
        std::vector<std::string> args;
        Expect t20, t30, t40, t60;
    } cases[] = {
        {{}, on, on, on, on},
        {{"--automation", "2"}, on, on, on, on},
        {{"--automation", "3"}, off, on, on, on},
        {{"--automation", "1.5", "--speed", "2"}, off, off, off, on},
        {{"--deliver-block", "240"}, on, off, skip, on},
        {{"--vary-block"}, on, off, skip, on},
        {{"--speed", "2"}, on, off, off, on},
        {{"--speed", "0.5"}, on, off, off, on},
        {{"--test-sample", "96000"}, on, on, on, off},
        {{"--test-sample", "none"}, on, on, on, skip},
        // No sample is made for 22050 Hz: unless one is asked for, none
        // plays; one of another rate is resampled.
        {{"--sample-rate", "22050", "--block-size", "441"}, on, on, on, skip},
        {{"--sample-rate", "22050", "--block-size", "441", "--test-sample", "44100"}, on, on, on, off},
        // 44100 / 512 is no whole number of blocks: no host hits it, and
        // the frames of a second vary with where blocks fall.
        {{"--sample-rate", "44100", "--block-size", "512"}, on, skip, skip, on},
    };
    for (const auto& c : cases) {
        SessionOptions o = parsed(c.args);
        std::string what = c.args.empty() ? "defaults" : c.args[0];
        EXPECT_EQ(expectFor(o, 20), c.t20) << what;
        EXPECT_EQ(expectFor(o, 30), c.t30) << what;
        // Test 31 is expected to move together with test 30, and test 41 together with 40 below.
        EXPECT_EQ(expectFor(o, 31), c.t30) << what;
        EXPECT_EQ(expectFor(o, 40), c.t40) << what;
        EXPECT_EQ(expectFor(o, 41), c.t40) << what;
        EXPECT_EQ(expectFor(o, 60), c.t60) << what;
        // Without an editor, the display tests are not judged at all.
        EXPECT_EQ(expectFor(o, 50), skip) << what;
        EXPECT_EQ(expectFor(o, 51, true), on) << what;
    }
}

// The counters of a well-behaved host pass for default options. Each spoiled set must then fail,
// and a moved counter must turn a misbehaving host's failure back into a pass.
TEST(SessionCheck, PassesWhatTheBehaviourShouldShowAndFailsWhatItShouldNot) {
    SessionOptions good = parsed({});
    bool ok = true;
    vsthost::checkSession(good, wellBehavedResults(), &ok);
    EXPECT_TRUE(ok);

    // One second off target fails a well-behaved host; the first window
    // (begun at reset) does not count.
    SessionResults late = wellBehavedResults();
    // The second full second counts 99 blocks instead of 100.
    late.results[1] = {1, 100, 99, 100};
    ok = true;
    vsthost::checkSession(good, late, &ok);
    EXPECT_FALSE(ok);

    // No full second measured is no pass.
    SessionResults none = wellBehavedResults();
    // Only the reset window is left for this entry, so no full second is measured.
    none.results[3] = {1};
    ok = true;
    vsthost::checkSession(good, none, &ok);
    EXPECT_FALSE(ok);

    // A misbehaving host whose counters stay on target fails the check:
    // the diagnostic would not have exposed it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--automation", "10"}, {"--speed", "2"}, {"--vary-block"}, {"--test-sample", "96000"}}) {
        ok = true;
        std::vector<std::string> lines =
            vsthost::checkSession(parsed(args), wellBehavedResults(), &ok);
        // The failure must also be named: at least one returned line must contain "FAILED".
        EXPECT_FALSE(ok) << args[0];
        bool named = false;
        for (const auto& l : lines) named = named || l.find("FAILED") != std::string::npos;
        EXPECT_TRUE(named) << args[0];
    }

    // And passes once the counters move.
    SessionResults moved = wellBehavedResults();
    // With --automation 10, entry 0 must show moved values, as 10 here instead of the 100 a
    // well-behaved host shows.
    moved.results[0] = {1, 10, 10};
    ok = true;
    vsthost::checkSession(parsed({"--automation", "10"}), moved, &ok);
    EXPECT_TRUE(ok);
    moved = wellBehavedResults();
    // The test 60 count goes from 10 to 5, which is the move the 96000 Hz sample case accepts.
    moved.test60Count = 5;
    ok = true;
    vsthost::checkSession(parsed({"--test-sample", "96000"}), moved, &ok);
    EXPECT_TRUE(ok);
}

namespace {

using vsthost::Capture;
namespace screen = vsthost::screen;

// Full-intensity colours of the diagnostics screen. Each one falls in the class of the same name
// in the colour test below.
constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kYellow = 0xFFFF00, kLightBlue = 0x00BFFF;

// Text of a colour on a row: a run of glyph-like strokes at full and at
// partial coverage, as anti-aliasing over black leaves them.
void paintText(Capture& c, int y, int left, int right, uint32_t rgb) {
    // Each column fills rows y + 1 to y + 7. No bounds are checked, so those rows and columns must
    // lie inside the capture.
    for (int x = left; x < right; ++x)
        for (int dy = 1; dy < 8; ++dy) {
            // Every third diagonal pixel stays black, leaving gaps like those between glyph
            // strokes.
            if ((x + dy) % 3 == 0) continue;
            // Odd columns are drawn at full coverage and even ones at 110/255. For example, green
            // on an even column becomes 0x006E00, because 255 * 110 / 255 = 110.
            const uint32_t scale = (x % 2) ? 255 : 110;
            uint32_t p = 0;
            for (int shift : {0, 8, 16}) p |= ((rgb >> shift & 0xFF) * scale / 255) << shift;
            c.pixels[static_cast<size_t>(y + dy) * c.width + x] = p;
        }
}

// The screen a well-behaved host leaves: headings light blue, every
// result as "ext … int …" in green, the sample-rate test running.
Capture wellBehavedScreen() {
    // The screen starts black and square. The result rows are green from x 10 to 130, which covers
    // both the "ext" half (10 to 70) and the "int" half (70 to 130).
    Capture c;
    c.width = c.height = screen::kSize;
    c.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
    for (int y : screen::kHeadingRows) paintText(c, y, 10, 200, kLightBlue);
    for (const auto& row : screen::kResultRows) paintText(c, row.y, 10, 130, kGreen);
    paintText(c, screen::kTest60StateRow, 10, 280, kYellow);
    return c;
}

// A test with no result row gives row 0.
int rowOf(int test) {
    for (const auto& row : screen::kResultRows)
        if (row.test == test) return row.y;
    return 0;
}

// The lines that report a difference.
std::vector<std::string> failures(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find("FAILED") != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

// Each class must hold its colour down to dim coverage, such as 0x006000 for green or 0x005F7F for
// light blue. Black and orange (0xFF8000) fall in no class.
TEST(ScreenColours, EachColourOfTheScreenIsItsOwnClassAtAnyCoverage) {
    struct Case {
        uint32_t rgb;
        bool green, red, yellow, lightBlue, borderBlue;
    } cases[] = {
        {0x00FF00, true, false, false, false, false},  {0x006000, true, false, false, false, false},
        {0xFF0000, false, true, false, false, false},  {0x600000, false, true, false, false, false},
        {0xFFFF00, false, false, true, false, false},  {0x707000, false, false, true, false, false},
        {0x00BFFF, false, false, false, true, false},  {0x005F7F, false, false, false, true, false},
        {0x00007F, false, false, false, false, true},  {0x000000, false, false, false, false, false},
        {0x0000F2, false, false, false, false, true},  {0xFF8000, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen::isGreen(c.rgb), c.green) << std::hex << c.rgb;
        EXPECT_EQ(screen::isRed(c.rgb), c.red) << std::hex << c.rgb;
        EXPECT_EQ(screen::isYellow(c.rgb), c.yellow) << std::hex << c.rgb;
        EXPECT_EQ(screen::isLightBlue(c.rgb), c.lightBlue) << std::hex << c.rgb;
        EXPECT_EQ(screen::isBorderBlue(c.rgb), c.borderBlue) << std::hex << c.rgb;
    }
}

TEST(ScreenCheck, FindsEachMisbehavioursRowRedAndTheOthersGreen) {
    bool ok = true;
    std::vector<std::string> lines =
        screen::checkScreen(vsthost::expectations(parsed({}), true), wellBehavedScreen(), &ok);
    EXPECT_TRUE(ok) << ::testing::PrintToString(lines);
    // There are 9 lines: the headings line plus one line per test from 20 to 60.
    EXPECT_EQ(lines.size(), 9u);  // the headings and tests 20 to 60

    // A misbehaviour's rows red (its "int" half, its "ext" half or both)
    // pass; the same screen fails a host that should have left them green,
    // and a screen left green fails the misbehaving host.
    struct Case {
        std::vector<std::string> args;
        std::vector<int> redTests;
    } cases[] = {
        {{"--automation", "10"}, {20}},
        {{"--deliver-block", "240"}, {30, 31}},
        {{"--vary-block"}, {30, 31}},
        {{"--speed", "2"}, {30, 31, 40, 41}},
        {{"--speed", "0.5"}, {30, 31, 40, 41}},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0];
        Capture shown = wellBehavedScreen();
        for (size_t k = 0; k < c.redTests.size(); ++k) {
            const int y = rowOf(c.redTests[k]);
            // The k-th red test cycles through ext, int and both. For --speed 2, tests 30, 31, 40
            // and 41 get ext, int, both and ext.
            const int part = static_cast<int>(k % 3);  // ext, int, both
            // Ext covers x 10 to 70, int covers x 70 to 130, and both covers x 10 to 130, so every
            // part overwrites the green halves it spans.
            paintText(shown, y, part == 1 ? 70 : 10, part == 0 ? 70 : 130, kRed);
        }
        ok = true;
        lines = screen::checkScreen(vsthost::expectations(parsed(c.args), true), shown, &ok);
        EXPECT_TRUE(ok) << what << ::testing::PrintToString(lines);

        ok = true;
        // The red screen judged for a well-behaved host must fail once per red row.
        lines = screen::checkScreen(vsthost::expectations(parsed({}), true), shown, &ok);
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(failures(lines).size(), c.redTests.size()) << what;

        ok = true;
        // The green screen judged for the misbehaving host must fail once per row that should have
        // been red.
        lines = screen::checkScreen(vsthost::expectations(parsed(c.args), true),
                                    wellBehavedScreen(), &ok);
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(failures(lines).size(), c.redTests.size()) << what;
    }
}

// Each spoiled copy of a good screen must fail, with at least one line saying so.
TEST(ScreenCheck, FailsAScreenThatIsNotTheDiagnostics) {
    const std::vector<vsthost::Expectation> good = vsthost::expectations(parsed({}), true);
    struct Case {
        const char* what;
        void (*spoil)(Capture&);
    } cases[] = {
        {"blank", [](Capture& c) { std::fill(c.pixels.begin(), c.pixels.end(), 0u); }},
        {"wrong size", [](Capture& c) { c.width = c.height = 100; c.pixels.resize(100 * 100); }},
        {"no test 50 result", [](Capture& c) {
             // Rows 230 to 238 are blanked across the full width, which removes the row this case
             // names as test 50's result.
             for (int y = 230; y < 239; ++y)
                 for (int x = 0; x < c.width; ++x) c.pixels[static_cast<size_t>(y) * c.width + x] = 0;
         }},
        {"red heading", [](Capture& c) { paintText(c, 100, 200, 230, kRed); }},
        {"test 60 red", [](Capture& c) { paintText(c, screen::kTest60StateRow, 280, 320, kRed); }},
    };
    for (const auto& c : cases) {
        Capture shown = wellBehavedScreen();
        c.spoil(shown);
        bool ok = true;
        std::vector<std::string> lines = screen::checkScreen(good, shown, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(failures(lines).empty()) << c.what;
    }
    // Not checked is not judged: a headless session's display tests.
    Capture noDisplay = wellBehavedScreen();
    for (int test : {50, 51}) paintText(noDisplay, rowOf(test), 10, 130, kRed);
    bool ok = true;
    // Without an editor, tests 50 and 51 are NotChecked, so their red rows leave ok true.
    screen::checkScreen(vsthost::expectations(parsed({}), false), noDisplay, &ok);
    EXPECT_TRUE(ok);
}
