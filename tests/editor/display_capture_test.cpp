// The diagnostic screen as a person sees it: the plug-in DLL's editor open
// in a window of the test host's while the host plays in real time at
// 48000 Hz in blocks of 480 frames with a playing transport (120 beats per
// minute, 4/4). The editor's window is captured and checked by colour, row
// by row, and saved as a PNG for a person to look at.
//   display_capture_tests PATH/TO/output.dll PATH/TO/capture.png [gtest flags]
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vsthost/editorwindow.h"
#include "vsthost/host.h"
#include "vsthost/screen.h"

namespace {

std::string pluginPath;
std::string pngPath;

using namespace vsthost::screen;

constexpr double kSampleRate = 48000.0;
constexpr int32_t kBlockSize = 480;
constexpr int32_t kBlockCounter = 1;   // parameter "30"
constexpr int32_t kFrameCounter = 3;   // parameter "40"

bool sameIn(const vsthost::Capture& a, const vsthost::Capture& b, int left, int top, int right,
            int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// The results a counter parameter showed at each window close after the
// first (the first window starts at the resume): where it fell back, the
// value before plus the closing call. The slider's 0 to 100 is the
// parameter's 0 to 1.
std::vector<long> windowResults(const vsthost::RealTimeRun& run, int32_t parameter) {
    std::vector<long> results;
    bool first = true;
    for (size_t k = 1; k + 1 < run.parameters.size(); ++k) {
        float before = run.parameters[k][static_cast<size_t>(parameter)];
        if (!(run.parameters[k + 1][static_cast<size_t>(parameter)] < before)) continue;
        if (!first) results.push_back(std::lround(before * 100.0f) + 1);
        first = false;
    }
    return results;
}

// A host is well-behaved when every full second had its 100 blocks and
// 48000 frames; a test machine under load may play late and catch up.
bool playedOnTime(const vsthost::RealTimeRun& run) {
    std::vector<long> blocks = windowResults(run, kBlockCounter);
    std::vector<long> frames = windowResults(run, kFrameCounter);
    if (blocks.empty() || frames.empty()) return false;
    for (long n : blocks)
        if (n != 100) return false;
    for (long n : frames)
        if (n != 48000) return false;
    return true;
}

// Until 5 ms after the next whole second of the system time: blocks then
// fall midway between second boundaries, so none straddles one.
void waitForSecondBoundary() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    unsigned long long intoSecond = t.QuadPart % 10000000ull / 10000ull;  // milliseconds
    Sleep(static_cast<DWORD>(1000ull - intoSecond + 5ull));
}

struct Screens {
    vsthost::Capture beforeMove;
    vsthost::Capture afterMove;
    vsthost::RealTimeRun run;
    bool captured = false;
};

// One editor session while the host plays for 4 seconds: captured at 2.5 s,
// then after the pointer moved to (12, 40) over the view (window messages
// carry whole pixels).
Screens playWithEditorOpen(vsthost::EntryProc entry) {
    Screens s;
    // Off the window, which opens at (40, 40) of the screen: a pointer left
    // over it by an earlier run would move the mouse lines before the test.
    SetCursorPos(0, 0);
    vsthost::Host host;
    if (!host.instantiate(entry)) return s;
    host.dispatch(effOpen);
    vsthost::EditorWindow window;
    if (!window.create(kSize, kSize, "display capture") || window.open(host) != 1) {
        host.close();
        return s;
    }
    window.run(host, 200, 30);
    waitForSecondBoundary();
    std::thread audio([&] { s.run = host.runRealTime(4.0, kSampleRate, kBlockSize); });
    window.run(host, 2500, 30);
    bool first = window.capture(s.beforeMove);
    // The pointer itself moves, as a person's would: its first move over
    // the view enters it, the second moves over it.
    std::vector<void*> children = window.children();
    for (int x : {11, 12}) {
        POINT at = {x, 40};
        if (!children.empty()) ClientToScreen(static_cast<HWND>(children.front()), &at);
        SetCursorPos(at.x, at.y);
        window.run(host, 150, 30);
    }
    s.captured = first && window.capture(s.afterMove);
    audio.join();
    window.close(host);
    host.close();
    return s;
}

TEST(DisplayCapture, AWellBehavedHostSeesBorderHeadingsAndGreenResults) {
    vsthost::PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.load(pluginPath, &error)) << pluginPath << ": " << error;
    vsthost::EntryProc entry = library.entry("VSTPluginMain");
    ASSERT_NE(entry, nullptr);

    Screens s;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        s = playWithEditorOpen(entry);
        ASSERT_TRUE(s.captured) << "attempt " << attempt;
        if (playedOnTime(s.run)) break;
        std::printf("attempt %d: the host did not play on time; playing again\n", attempt);
    }
    ASSERT_TRUE(playedOnTime(s.run)) << "the host never played three seconds on time";
    EXPECT_TRUE(s.run.audioUnchanged);
    const vsthost::Capture& c = s.afterMove;
    ASSERT_EQ(c.width, kSize);
    ASSERT_EQ(c.height, kSize);
    EXPECT_TRUE(vsthost::savePng(c, pngPath)) << pngPath;

    // The border along y = 0, x = 339, y = 339 and x = 0.
    EXPECT_GE(countIn(c, 0, 0, kSize, 1, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, 0, kSize - 1, kSize, kSize, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, 0, 0, 1, kSize, isBorderBlue), 300u);
    EXPECT_GE(countIn(c, kSize - 1, 0, kSize, kSize, isBorderBlue), 300u);
    // Black right of the longest texts, inside the border.
    EXPECT_EQ(countIn(c, 312, 10, 334, 330, [](uint32_t p) { return p != 0; }), 0u);

    // Light-blue headings, mouse lines, frame-buffer line and rate line on
    // their rows; nothing green or red there.
    for (int y : kHeadingRows) {
        EXPECT_GE(countInRow(c, y, isLightBlue), 20u) << "row " << y;
        EXPECT_EQ(countInRow(c, y, isGreen), 0u) << "row " << y;
        EXPECT_EQ(countInRow(c, y, isRed), 0u) << "row " << y;
    }
    // Both results of tests 30, 31, 40, 41, 50 and 51 in green; test 20
    // counts parameter changes, of which this host makes none.
    for (const ResultRow& row : kResultRows) {
        if (row.test == 20) continue;
        EXPECT_GE(countInRow(c, row.y, isGreen), kTextPixels) << "row " << row.y;
        EXPECT_EQ(countInRow(c, row.y, isRed), 0u) << "row " << row.y;
    }

    // The mouse position changed its numbers, not the words before them
    // ("mouse track: x" is 14 characters of about 7 pixels).
    EXPECT_TRUE(sameIn(s.beforeMove, c, 0, 40, 90, 49));
    EXPECT_FALSE(sameIn(s.beforeMove, c, 90, 40, kSize - 1, 49));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: display_capture_tests PATH/TO/output.dll PATH/TO/capture.png "
                     "[gtest flags]\n");
        return 2;
    }
    pluginPath = argv[1];
    pngPath = argv[2];
    return RUN_ALL_TESTS();
}
