// What a host session measured through the plug-in's counter parameters,
// and whether that is what the session's behaviour should make the
// diagnostic show. Portable, so the judgement is tested without a clock.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace vsthost {

// The rate tests whose external counters are the plug-in's parameters, in
// parameter order.
constexpr int kCounterTests[] = {20, 30, 31, 40, 41, 50, 51};
constexpr int kCounterCount = 7;

struct SessionResults {
    // Per counter (kCounterTests order), every result the plug-in produced
    // when it closed a window, in order. The first of tests 30 to 41 is the
    // window that began at the plug-in's reset, not a second of play.
    std::vector<double> results[kCounterCount];
    bool editorOpen = false;
    bool testSamplePlayed = false;
    // The rate of the file played, and the frames above the threshold
    // (what the sample-rate test counts) in what the host delivered.
    uint32_t testSampleRate = 0;
    size_t test60Count = 0;
};

enum class Expect { OnTarget, OffTarget, NotChecked };

struct Expectation {
    int test = 0;
    Expect expect = Expect::NotChecked;
    std::string target;  // as the screen's heading states it
    std::string reason;  // why this outcome follows from the options
};

// The block sizes the session delivers, one cycle of them: one size, or
// with varyBlockSize four that differ from call to call.
std::vector<int32_t> sessionBlockCycle(const SessionOptions& options);

// What each test should show after a session with these options.
std::vector<Expectation> expectations(const SessionOptions& options, bool editorOpen);

// Compares; one line per test, ok cleared when a test shows other than
// expected.
std::vector<std::string> checkSession(const SessionOptions& options,
                                      const SessionResults& results, bool* ok);

}  // namespace vsthost
