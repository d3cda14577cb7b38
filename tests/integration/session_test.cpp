#include <gtest/gtest.h>

#include "options.h"
#include "sessioncheck.h"

using vsthost::Expect;
using vsthost::SessionOptions;
using vsthost::SessionResults;

namespace {

SessionOptions parsed(const std::vector<std::string>& args) {
    SessionOptions o;
    std::string error;
    EXPECT_TRUE(vsthost::parseSessionOptions(args, &o, &error)) << error;
    return o;
}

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
    r.results[0] = {1};
    for (int i = 1; i <= 2; ++i) r.results[i] = {1, 100, 100, 100};
    for (int i = 3; i <= 4; ++i) r.results[i] = {1, 48000, 48000, 48000};
    r.testSamplePlayed = true;
    r.testSampleRate = 48000;
    r.test60Count = 10;
    return r;
}

}  // namespace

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

    SessionOptions d = parsed({});
    EXPECT_TRUE(d.wellBehaved());
    EXPECT_EQ(d.testSampleStart(), 2.0);
    EXPECT_LT(parsed({"--duration", "1.5"}).testSampleStart(), 1.5);
    EXPECT_FALSE(parsed({"--test-sample", "none"}).playTestSample);
}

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
        EXPECT_EQ(error.rfind(args[0], 0), 0u) << error;
    }
}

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
        EXPECT_EQ(expectFor(o, 31), c.t30) << what;
        EXPECT_EQ(expectFor(o, 40), c.t40) << what;
        EXPECT_EQ(expectFor(o, 41), c.t40) << what;
        EXPECT_EQ(expectFor(o, 60), c.t60) << what;
        EXPECT_EQ(expectFor(o, 50), skip) << what;
        EXPECT_EQ(expectFor(o, 51, true), on) << what;
    }
}

TEST(SessionCheck, PassesWhatTheBehaviourShouldShowAndFailsWhatItShouldNot) {
    SessionOptions good = parsed({});
    bool ok = true;
    vsthost::checkSession(good, wellBehavedResults(), &ok);
    EXPECT_TRUE(ok);

    // One second off target fails a well-behaved host; the first window
    // (begun at reset) does not count.
    SessionResults late = wellBehavedResults();
    late.results[1] = {1, 100, 99, 100};
    ok = true;
    vsthost::checkSession(good, late, &ok);
    EXPECT_FALSE(ok);

    // No full second measured is no pass.
    SessionResults none = wellBehavedResults();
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
        EXPECT_FALSE(ok) << args[0];
        bool named = false;
        for (const auto& l : lines) named = named || l.find("FAILED") != std::string::npos;
        EXPECT_TRUE(named) << args[0];
    }

    // And passes once the counters move.
    SessionResults moved = wellBehavedResults();
    moved.results[0] = {1, 10, 10};
    ok = true;
    vsthost::checkSession(parsed({"--automation", "10"}), moved, &ok);
    EXPECT_TRUE(ok);
    moved = wellBehavedResults();
    moved.test60Count = 5;
    ok = true;
    vsthost::checkSession(parsed({"--test-sample", "96000"}), moved, &ok);
    EXPECT_TRUE(ok);
}
