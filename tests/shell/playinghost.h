// A host callback for driving the effect as a playing host does, without the
// scripted host's log: it answers the version and hands out one fixed time
// record of a running transport at 48000 Hz, 120 beats per minute in 4/4,
// and answers 0 to everything else. It allocates nothing, so heap counts and
// timings around process calls see only the effect.
#pragma once

#include "shell/vst24.h"

namespace testing_shell {

inline VstTimeInfo& playingHostTime() {
    static VstTimeInfo time = [] {
        VstTimeInfo t{};
        t.sampleRate = 48000.0;
        t.tempo = 120.0;
        t.ppqPos = 3.5;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
        return t;
    }();
    return time;
}

inline intptr_t VST_CALL playingHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
        case audioMasterVersion:
            return 2400;
        case audioMasterGetTime:
            return reinterpret_cast<intptr_t>(&playingHostTime());
        default:
            return 0;
    }
}

}  // namespace testing_shell
