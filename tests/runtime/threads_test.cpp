// One instance driven by a host from many threads at once: the audio thread
// processing, several threads setting parameters, autosave and undo saving
// and restoring the state, and the editor's thread painting and idling.
// Run under ThreadSanitizer (the tsan preset) it shows every value the
// threads share is read and written without a data race; natively it shows
// the state and the screen stay whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "draw_targets.h"
#include "script/kelvrixeffect.h"
#include "shell/entry.h"
#include "shell/vestclient.h"

using namespace testing_runtime;

namespace {

// A host callback that may be called from any thread: it answers from
// constants only.
intptr_t VST_CALL threadSafeHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    static const VstTimeInfo time = [] {
        VstTimeInfo t{};
        t.sampleRate = 48000.0;
        t.tempo = 120.0;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
        return t;
    }();
    switch (opcode) {
        case audioMasterVersion:
            return 2400;
        case audioMasterGetTime:
            return reinterpret_cast<intptr_t>(&time);
        default:
            return 0;
    }
}

struct ThreadedInstance {
    AEffect* e = createEffectInstance(&threadSafeHost);
    CVeST* shell = e ? static_cast<CVeST*>(e->object) : nullptr;

    ~ThreadedInstance() {
        if (e) dispatch(effClose);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // One paint of the editor's script view.
    void paint(VeSTDrawTarget& target) {
        Painting painting(shell, target);
        shell->callbacks.onDraw(shell, 340.0, 340.0);
    }
};

bool isState(const void* data, intptr_t size) {
    if (size != 260 || !data) return false;
    float marker;
    std::memcpy(&marker, data, 4);
    return marker == -1000.0f;
}

// Every heading of the screen, each drawn exactly once.
void expectWholeScreen(const RecordingTarget& target) {
    const char* headings[] = {"test20: target value 1 or 2", "test30: target value ",
                              "test31: target value ",       "test40: target value ",
                              "test41: target value ",       "test50: target value above zero",
                              "test51: target value above zero",
                              "test60: target value variable", "FrameBuffer x"};
    for (const char* heading : headings) {
        int found = 0;
        for (const DrawnText& t : target.texts) found += t.text == heading;
        EXPECT_EQ(found, 1) << heading;
    }
}

TEST(HostThreads, AudioParameterStateAndEditorThreadsOnOneInstance) {
    ThreadedInstance fx;
    ASSERT_NE(fx.e, nullptr);
    AEffect* e = fx.e;
    fx.dispatch(effOpen);
    // The editor's first paint comes before the effect is resumed or has
    // processed anything.
    {
        RecordingTarget early;
        fx.paint(early);
        expectWholeScreen(early);
    }
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.dispatch(effSetBlockSize, 0, 64);
    fx.dispatch(effMainsChanged, 0, 1);
    void* first = nullptr;
    const intptr_t firstSize = fx.dispatch(effGetChunk, 0, 0, &first);
    ASSERT_TRUE(isState(first, firstSize));
    const std::vector<unsigned char> saved(static_cast<unsigned char*>(first),
                                           static_cast<unsigned char*>(first) + firstSize);

    std::atomic<bool> audioDone{false};
    std::atomic<int> badStates{0};
    std::atomic<int> badParameters{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        std::vector<float> left(64, 0.25f), right(64, -0.25f);
        float* io[] = {left.data(), right.data()};
        for (int block = 0; block < 600; ++block) e->processReplacing(e, io, io, 64);
        audioDone = true;
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            const float values[] = {0.0f, 0.5f, 1.0f, 1e30f, -1e30f, 0.25f};
            for (int i = 0; !audioDone.load(); ++i) {
                const int32_t index = (i + t) % e->numParams;
                e->setParameter(e, index, values[(i + t) % 6]);
                if (!std::isfinite(e->getParameter(e, index))) ++badParameters;
            }
        });
    threads.emplace_back([&] {  // autosave
        while (!audioDone.load()) {
            void* data = nullptr;
            const intptr_t size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
            if (!isState(data, size)) ++badStates;
        }
    });
    threads.emplace_back([&] {  // undo
        while (!audioDone.load())
            if (e->dispatcher(e, effSetChunk, 0, static_cast<intptr_t>(saved.size()),
                              const_cast<unsigned char*>(saved.data()), 0.0f) != 260)
                ++badStates;
    });
    threads.emplace_back([&] {  // the editor's thread
        SilentTarget target;
        for (int i = 0; !audioDone.load(); ++i) {
            fx.paint(target);
            fx.shell->callbacks.onMouseMove(fx.shell, i % 340, 10.0, 0);
            fx.shell->callbacks.onEditorIdle(fx.shell);
        }
    });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(badStates.load(), 0);
    EXPECT_EQ(badParameters.load(), 0);
    for (int32_t i = 0; i < e->numParams; ++i)
        EXPECT_TRUE(std::isfinite(e->getParameter(e, i))) << i;
    RecordingTarget last;
    fx.paint(last);
    expectWholeScreen(last);
}

// The editor may paint while the effect is suspended: the screen is whole
// and shows what the last resume left.
TEST(HostThreads, TheEditorPaintsWhileTheEffectIsSuspended) {
    ThreadedInstance fx;
    ASSERT_NE(fx.e, nullptr);
    fx.dispatch(effOpen);
    fx.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    fx.dispatch(effSetBlockSize, 0, 441);
    fx.dispatch(effMainsChanged, 0, 1);
    fx.dispatch(effMainsChanged, 0, 0);
    RecordingTarget target;
    fx.paint(target);
    expectWholeScreen(target);
    bool targetShown = false;
    for (const DrawnText& t : target.texts) targetShown |= t.text == "100.00";
    EXPECT_TRUE(targetShown);  // 44100 / 441 blocks a second
}

}  // namespace
