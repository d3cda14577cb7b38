/*
 * Predicts what each counter test should show after a session and compares the recorded results
 * with that prediction. sessionBlockCycle turns the options into the repeating block sizes;
 * expectations uses that cycle to mark each test on target, off target or not checked, with a
 * reason; checkSession walks those expectations against SessionResults, writes one report line per
 * test and clears ok on any mismatch. No state is kept between calls.
 */
#include "sessioncheck.h"

#include <cmath>
#include <cstdio>

namespace vsthost {

namespace {

// Absolute tolerance of 0.00001, open on both sides, so values from divisions such as rate over
// block size still compare equal.
bool equal(double a, double b) { return a - b > -0.00001 && a - b < 0.00001; }

bool whole(double v) { return equal(v, std::round(v)); }

std::string number(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

}  // namespace

std::vector<int32_t> sessionBlockCycle(const SessionOptions& o) {
    int32_t base = o.deliveredSize();
    if (!o.varyBlockSize) return {base};
    // Each smaller size is at least one frame, so a base of 2 gives {2, 1, 1, 1} rather than
    // zero-length blocks; a base of 512 gives {512, 256, 128, 128}, 1024 frames in four blocks.
    auto part = [&](int32_t d) { return base / d > 0 ? base / d : 1; };
    return {base, part(2), part(4), part(4)};
}

std::vector<Expectation> expectations(const SessionOptions& o, bool editorOpen) {
    std::vector<Expectation> out;
    const std::vector<int32_t> cycle = sessionBlockCycle(o);
    double cycleFrames = 0;
    for (int32_t n : cycle) cycleFrames += n;
    const double framesPerSecond = o.sampleRate * o.speed;
    // Blocks per wall-clock second. With 44100 Hz, speed 1 and the 1024-frame cycle above: 44100 ×
    // 4 / 1024 ≈ 172.27.
    const double blocksPerSecond = framesPerSecond * static_cast<double>(cycle.size()) / cycleFrames;
    // Whole cycles fill every wall-clock second exactly, so each second
    // counts the same blocks and frames.
    const bool aligned = whole(framesPerSecond / cycleFrames);

    Expectation t20{20, Expect::OnTarget, "1 or 2", ""};
    // Changes are scheduled in song frames, which advance speed times faster than wall time, so
    // the plug-in sees automationRate × speed changes a second.
    const double changes = o.automationRate * o.speed;
    if (changes > 2.0) {
        t20.expect = Expect::OffTarget;
        t20.reason = "parameter changes " + number(changes, 2) + " times a second";
    } else {
        t20.reason = changes > 0 ? "parameter changes at most twice a second"
                                 : "the slider section runs once, on resume";
    }
    out.push_back(t20);

    // 44100 / 512 ≈ 86.13 is not whole, so tests 30 and 31 fall to not checked unless delivery is
    // off by half a block or more.
    const double blockTarget = o.sampleRate / o.blockSize;
    for (int test : {30, 31}) {
        Expectation e{test, Expect::NotChecked, number(blockTarget, 2), ""};
        // A miss of half a block or more counts as clearly off target, whatever the alignment.
        if (std::fabs(blocksPerSecond - blockTarget) >= 0.5) {
            e.expect = Expect::OffTarget;
            e.reason = number(blocksPerSecond, 2) + " blocks a second delivered";
        } else if (!whole(blockTarget)) {
            e.reason = "the target is no whole number of blocks";
        } else if (!aligned || !equal(blocksPerSecond, blockTarget)) {
            e.reason = "blocks do not fill each second alike";
        } else {
            e.expect = Expect::OnTarget;
            e.reason = "blocks of the announced size in real time";
        }
        out.push_back(e);
    }
    for (int test : {40, 41}) {
        Expectation e{test, Expect::NotChecked, number(o.sampleRate, 2), ""};
        // Any speed other than 1 moves frames per second away from the rate, e.g. 2 × 44100.
        if (std::fabs(framesPerSecond - o.sampleRate) >= 0.5) {
            e.expect = Expect::OffTarget;
            e.reason = number(o.speed, 2) + " times real time";
        } else if (!aligned || !whole(o.sampleRate)) {
            e.reason = "blocks do not fill each second alike";
        } else if (cycle.size() > 1 || cycle[0] != o.blockSize) {
            // Frames are counted as they are processed; small blocks that
            // a busy machine starts late straddle a second's end.
            e.reason = "blocks of other sizes than announced";
        } else {
            e.expect = Expect::OnTarget;
            e.reason = "frames in real time";
        }
        out.push_back(e);
    }
    for (int test : {50, 51}) {
        Expectation e{test, Expect::NotChecked, "above zero", "no editor open"};
        if (editorOpen) {
            e.expect = Expect::OnTarget;
            e.reason = "the editor is idled";
        }
        out.push_back(e);
    }
    Expectation t60{60, Expect::NotChecked, "10 frames", "no test sample played"};
    // A file rate of zero means no sample is played, so test 60 stays not checked.
    if (const uint32_t fileRate = o.testSampleFileRate()) {
        if (fileRate == o.sampleRate) {
            t60.expect = Expect::OnTarget;
            t60.reason = "the sample's own rate is the session's";
        } else {
            t60.expect = Expect::OffTarget;
            t60.reason = "a " + std::to_string(fileRate) + " Hz sample resampled";
        }
    }
    out.push_back(t60);
    return out;
}

std::vector<std::string> checkSession(const SessionOptions& o, const SessionResults& r,
                                      bool* ok) {
    std::vector<std::string> lines;
    for (const Expectation& e : expectations(o, r.editorOpen)) {
        std::string line = "check test " + std::to_string(e.test) + ": ";
        if (e.expect == Expect::NotChecked) {
            lines.push_back(line + "not checked (" + e.reason + ")");
            continue;
        }
        const bool wantOn = e.expect == Expect::OnTarget;
        std::string shown;
        bool anyOff = false;
        size_t measured = 0;
        if (e.test == 60) {
            if (!r.testSamplePlayed) {
                lines.push_back(line + "FAILED: the test sample was not played");
                *ok = false;
                continue;
            }
            measured = 1;
            anyOff = r.test60Count != 10;
            shown = "count " + std::to_string(r.test60Count);
        } else {
            int index = 0;
            while (kCounterTests[index] != e.test) ++index;
            const std::vector<double>& all = r.results[index];
            // The first window of the block and sample tests began at the
            // plug-in's reset, not at a second's start.
            size_t first = (e.test >= 30 && e.test <= 41) ? 1 : 0;
            for (size_t i = first; i < all.size(); ++i) {
                const double v = all[i];
                // Test 20 accepts 1 or 2, tests 50 and 51 any positive count, 30 and 31 the
                // announced blocks per second, and 40 and 41 the sample rate.
                bool on = e.test == 20   ? (equal(v, 1) || equal(v, 2))
                          : e.test >= 50 ? v > 0
                          : e.test <= 31 ? equal(v, o.sampleRate / o.blockSize)
                                         : equal(v, o.sampleRate);
                anyOff = anyOff || !on;
                shown += (shown.empty() ? "" : " ") + number(v, 0);
                ++measured;
            }
            if (shown.empty()) shown = "no result";
        }
        // An empty result list never passes. Off target needs only one result off, while on target
        // needs every result on.
        bool pass = measured > 0 && (wantOn ? !anyOff : anyOff);
        line += pass ? "" : "FAILED: ";
        line += (wantOn ? "on target " : "off target ") + e.target + " expected (" + e.reason +
                "), shows " + shown;
        if (!pass) *ok = false;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vsthost
