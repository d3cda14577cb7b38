// The diagnostic effect behind a real shell and a scripted host, prepared
// as a host prepares it: opened, given a sample rate and block size, and
// resumed with a playing transport (120 beats per minute, 4/4). Time is a
// hand clock, so every rate-test window is closed by setting it.
#pragma once

#include <cmath>

#include "script/kelvrixeffect.h"
#include "handclock.h"
#include "scripts.h"
#include "shell/entry.h"

namespace testing_runtime {

struct DiagnosticEffect {
    testing_shell::FakeHost host;
    HandClock clock;
    AEffect* e = nullptr;
    CVeST* shell = nullptr;
    TKelvrixEffect* fx = nullptr;

    // Resumed at time `start`.
    DiagnosticEffect(double start, float sampleRate, intptr_t blockSize) {
        host.time.tempo = 120.0;
        host.time.timeSigNumerator = 4;
        host.time.timeSigDenominator = 4;
        host.time.ppqPos = 8.5;
        host.time.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid |
                          kVstPpqPosValid;
        e = createEffectInstance(&testing_shell::FakeHost::callback);
        shell = static_cast<CVeST*>(e->object);
        fx = static_cast<TKelvrixEffect*>(static_cast<TKelvrix*>(VeSTGetClient(shell)));
        fx->wallClock = &clock;
        clock.now = start;
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effSetBlockSize, 0, blockSize);
        dispatch(effMainsChanged, 0, 1);
    }
    ~DiagnosticEffect() { dispatch(effClose); }
    DiagnosticEffect(const DiagnosticEffect&) = delete;
    DiagnosticEffect& operator=(const DiagnosticEffect&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
};

}  // namespace testing_runtime
