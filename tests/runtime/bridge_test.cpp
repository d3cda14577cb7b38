// The audio bridge: how host blocks become block and sample sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "runtime/audiobridge.h"
#include "scripts.h"

using namespace testing_runtime;

namespace {

// Channel buffers of one block: a ramp of distinct values per channel
// above base, or all base when spread is 0.
template <typename F>
struct Block {
    // Owns the sample storage; pointers holds the address of each channel's vector in the host's
    // F** layout, so a copy of a Block still points into the original's vectors until its pointers
    // are rebuilt.
    std::vector<std::vector<F>> data;
    std::vector<F*> pointers;

    // Sample i of channel k is base + spread * (100k + i/8): with base 0.25 and spread 1, channel
    // 1, frame 4 holds 0.25 + 100 + 0.5 = 100.75; with spread 0 every sample is base, which marks
    // buffers that should stay untouched.
    Block(int32_t channels, int32_t frames, F base, F spread = F(1))
        : data(static_cast<size_t>(channels)) {
        for (int32_t k = 0; k < channels; ++k) {
            data[k].resize(static_cast<size_t>(frames));
            for (int32_t i = 0; i < frames; ++i)
                data[k][i] = base + spread * (static_cast<F>(k) * F(100) + static_cast<F>(i) / F(8));
            // The address is taken after the resize and data is never resized again, so the
            // pointer stays valid for the Block's life.
            pointers.push_back(data[k].data());
        }
    }
    // Hands out the pointer array as a host would pass it to a process callback.
    F** channels() { return pointers.data(); }
};

// Mixes the channels so that reading a channel after it was written would
// show in the result.
void crossMix(double* s) {
    // Every channel is read before any is written, so crossMix itself does not depend on order; a
    // bridge that wrote a frame's outputs into shared buffers before reading all of its inputs
    // would feed changed values in and differ from the separate run.
    double a = s[0], b = s[1], c = s[2];
    s[0] = a * 0.5 + b;
    s[1] = b - a * c;
    s[2] = c + a;
}

template <typename F>
void expectInPlaceEqualsSeparate(int32_t channels) {
    // An odd frame count, so no block-size rounding can hide a frame.
    const int32_t frames = 37;
    LoggingScript separate, inPlace;
    separate.transform = inPlace.transform = crossMix;
    // The copy shared gets its own sample vectors but still points at in's; the next two lines
    // repoint it so the in-place run writes to shared and leaves in intact for the separate run.
    Block<F> in(channels, frames, F(0.25)), out(channels, frames, F(0), F(0)), shared = in;
    shared.pointers.clear();
    for (auto& c : shared.data) shared.pointers.push_back(c.data());
    // The same script transform runs once with distinct input and output buffers and once with one
    // buffer serving as both; the outputs must match sample for sample.
    processKelvrixBlock(separate, in.channels(), out.channels(), frames, channels);
    processKelvrixBlock(inPlace, shared.channels(), shared.channels(), frames, channels);
    EXPECT_EQ(out.data, shared.data) << channels << " channels";
    // frames counts sample-section calls, one per frame of the block.
    EXPECT_EQ(separate.frames, frames);
}

TEST(AudioBridge, InPlaceProcessingEqualsSeparateBuffers) {
    // With three channels crossMix's s[2] is a carried channel; with two it is a script slot
    // beyond the channels.
    for (int32_t channels : {2, 3}) {
        expectInPlaceEqualsSeparate<float>(channels);
        expectInPlaceEqualsSeparate<double>(channels);
    }
}

template <typename F>
std::vector<F> specialValues() {
    using L = std::numeric_limits<F>;
    // Signed zeros, subnormals, the extremes and the infinities; results are compared with memcmp,
    // so even 0 against -0 would count as a change.
    return {F(0), -F(0), F(1), F(-0.999), L::denorm_min(), -L::denorm_min(), L::min(),
            L::max(), L::lowest(), L::infinity(), -L::infinity(), F(1) / F(3), L::epsilon()};
}

template <typename F>
void expectBitExactPassThrough(int32_t channels) {
    LoggingScript script;  // its sample section leaves the samples alone
    std::vector<F> values = specialValues<F>();
    int32_t frames = static_cast<int32_t>(values.size());
    // Outputs start at 7 so any frame or channel the bridge fails to write shows up.
    Block<F> in(channels, frames, F(0)), out(channels, frames, F(7), F(0));
    for (auto& c : in.data) c = values;
    // Channel 0 runs in the opposite order to the others, so swapped channels would not compare
    // equal.
    std::reverse(in.data[0].begin(), in.data[0].end());
    processKelvrixBlock(script, in.channels(), out.channels(), frames, channels);
    for (int32_t k = 0; k < channels; ++k)
        EXPECT_EQ(std::memcmp(in.data[k].data(), out.data[k].data(), sizeof(F) * values.size()), 0)
            << "channel " << k;
}

TEST(AudioBridge, AnIdleSampleSectionPassesAudioThroughBitExact) {
    for (int32_t channels : {2, 1, 5}) {
        expectBitExactPassThrough<float>(channels);
        expectBitExactPassThrough<double>(channels);
    }
}

TEST(AudioBridge, ZeroOrNegativeFramesRunOnlyTheBlockSection) {
    // A zero and a negative frame count are both treated as an empty block.
    for (int32_t frames : {0, -4}) {
        LoggingScript script;
        Block<float> in(2, 4, 1.0f), out(2, 4, 9.0f, 0);
        processKelvrixBlock(script, in.channels(), out.channels(), frames, 2);
        EXPECT_EQ(script.blocks, 1);
        EXPECT_EQ(script.frames, 0);
        // The output filled with 9 shows that no sample was written.
        EXPECT_EQ(out.data[0][0], 9.0f);
    }
}

TEST(AudioBridge, BlockOnceSampleOncePerFrameAndSamplesCarryOver) {
    LoggingScript script;
    // Slot 2 lies beyond the two carried channels, so the bridge must neither read nor write it.
    script.samples[2] = 42.0;  // beyond the two channels: left as the script left it
    Block<double> in(2, 16, 0.5), out(2, 16, 0.0, 0);
    processKelvrixBlock(script, in.channels(), out.channels(), 16, 2);
    processKelvrixBlock(script, in.channels(), out.channels(), 16, 2);
    EXPECT_EQ(script.blocks, 2);
    EXPECT_EQ(script.frames, 32);
    // After the last frame the script's slots hold that frame's input: channel 0, frame 15 is 0.5
    // + 15/8 = 2.375.
    EXPECT_EQ(script.samples[0], in.data[0][15]);
    EXPECT_EQ(script.samples[1], in.data[1][15]);
    EXPECT_EQ(script.samples[2], 42.0);
}

TEST(AudioBridge, NoChannelsStillRunsTheSampleSectionPerFrame) {
    LoggingScript script;
    // F is given explicitly because null buffers leave nothing to deduce it from.
    processKelvrixBlock<float>(script, nullptr, nullptr, 5, 0);
    EXPECT_EQ(script.blocks, 1);
    EXPECT_EQ(script.frames, 5);
}

TEST(AudioBridge, MissingHostBuffersRunTheBlockSectionOnly) {
    LoggingScript script;
    Block<float> out(2, 4, 9.0f, 0);
    float* halfMissing[2] = {out.data[0].data(), nullptr};
    // Each call lacks some host buffer; frames staying 0 across all three shows the sample section
    // never ran while blocks still counted each call.
    processKelvrixBlock<float>(script, nullptr, out.channels(), 4, 2);
    processKelvrixBlock<float>(script, halfMissing, out.channels(), 4, 2);
    processKelvrixBlock<float>(script, out.channels(), halfMissing, 4, 3);
    EXPECT_EQ(script.blocks, 3);
    EXPECT_EQ(script.frames, 0);
    // Channel 1's output, marked with 9, was never written.
    EXPECT_EQ(out.data[1][0], 9.0f);
}

TEST(AudioBridge, AtMostSixtyFourChannelsAreCarried) {
    LoggingScript script;
    // One channel more than the carried limit: channel 63, the 64th, is copied through, and
    // channel 64 keeps its -1 marker.
    Block<float> in(65, 3, 1.0f), out(65, 3, -1.0f, 0);
    processKelvrixBlock(script, in.channels(), out.channels(), 3, 65);
    EXPECT_EQ(out.data[63], in.data[63]);
    EXPECT_EQ(out.data[64], std::vector<float>(3, -1.0f));
}

TEST(AudioBridge, FloatOutputIsTheNearestFloatOfTheScriptsValue) {
    LoggingScript script;
    script.transform = [](double* s) {
        // Float spacing near 1 is about 1.2e-7, so the nearest float to 1 + 1e-9 is exactly 1.0f.
        s[0] = 1.0 + 1e-9;  // rounds to 1
        s[1] = 0.1;
    };
    Block<float> in(2, 1, 0.0f), out(2, 1, 0.0f, 0);
    processKelvrixBlock(script, in.channels(), out.channels(), 1, 2);
    EXPECT_EQ(out.data[0][0], 1.0f);
    EXPECT_EQ(out.data[1][0], 0.1f);
}

// A script value beyond the float range saturates on a float bus; NaN and
// the infinities have floats of their own and pass as they are.
TEST(AudioBridge, FloatOutputBeyondTheFloatRangeSaturates) {
    const float largest = std::numeric_limits<float>::max();
    LoggingScript script;
    script.transform = [](double* s) {
        // 1e39 exceeds the largest float, about 3.4e38, so it is clamped to that largest value
        // rather than turned into infinity.
        s[0] = 1e39;
        s[1] = -1e300;
        s[2] = std::numeric_limits<double>::infinity();
        s[3] = -std::numeric_limits<double>::infinity();
        s[4] = std::numeric_limits<double>::quiet_NaN();
    };
    Block<float> in(5, 1, 0.0f), out(5, 1, 0.0f, 0);
    processKelvrixBlock(script, in.channels(), out.channels(), 1, 5);
    EXPECT_EQ(out.data[0][0], largest);
    EXPECT_EQ(out.data[1][0], -largest);
    EXPECT_EQ(out.data[2][0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(out.data[3][0], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(out.data[4][0]));
}

TEST(ProcessChannelCount, ConcurrentFirstCallsInitialiseOnce) {
    // get runs its query only on the first call and returns the stored count from then on.
    CProcessChannelCount count;
    std::atomic<int> queries{0};
    // All threads spin on go so their first calls to get start together and can race.
    std::atomic<bool> go{false};
    std::vector<int32_t> seen(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // The query returns 10 on its first run and 11, 12 and so on after, so a second run
            // would show up in seen.
            seen[t] = count.get([&] { return static_cast<int32_t>(10 + queries.fetch_add(1)); });
        });
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(queries.load(), 1);
    for (int32_t v : seen) EXPECT_EQ(v, 10);
    // A later call with a different query still returns the stored 10.
    EXPECT_EQ(count.get([] { return 99; }), 10);
}

// The process callbacks read the channel count once per process: a second
// instance with more inputs still gets the first instance's stereo path.
TEST(ProcessChannelCount, InstancesShareTheCountOfTheFirstToProcess) {
    // The channel count is fixed by the first process call in the whole test program, so this
    // stereo instance must be the first one to process.
    Instance first(2);
    Block<float> fin(2, 8, 1.0f), fout(2, 8, 0.0f, 0);
    first.effect->processReplacing(first.effect, fin.channels(), fout.channels(), 8);
    Block<double> din(2, 8, 1.0), dout(2, 8, 0.0, 0);
    first.effect->processDoubleReplacing(first.effect, din.channels(), dout.channels(), 8);
    EXPECT_EQ(fout.data, fin.data);
    EXPECT_EQ(dout.data, din.data);

    Instance second(3);
    ASSERT_EQ(second.effect->numInputs, 3);
    Block<float> sin(3, 8, 2.0f), sout(3, 8, -1.0f, 0);
    second.effect->processReplacing(second.effect, sin.channels(), sout.channels(), 8);
    Block<double> tin(3, 8, 2.0), tout(3, 8, -1.0, 0);
    second.effect->processDoubleReplacing(second.effect, tin.channels(), tout.channels(), 8);
    EXPECT_EQ(sout.data[1], sin.data[1]);
    // Only the first two channels are carried for the second instance, so its third output keeps
    // its -1 marker.
    EXPECT_EQ(sout.data[2], std::vector<float>(8, -1.0f));
    EXPECT_EQ(tout.data[1], tin.data[1]);
    EXPECT_EQ(tout.data[2], std::vector<double>(8, -1.0));
    // Both process callbacks reached the script: two blocks of 8 frames give 16 sample-section
    // calls.
    EXPECT_EQ(second.script->blocks, 2);
    EXPECT_EQ(second.script->frames, 16);
}

}  // namespace
