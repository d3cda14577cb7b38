// The host session's options: what the host does and which misbehaviours of
// real hosts it imitates. Portable; parsed before any plug-in is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "samplegen/wav.h"

namespace vsthost {

struct SessionOptions {
    double sampleRate = 48000.0;
    // Announced with effSetBlockSize and, unless deliveredBlockSize or
    // varyBlockSize say otherwise, delivered with every process call.
    int32_t blockSize = 480;
    bool doublePrecision = false;
    double seconds = 6.0;
    double tempo = 120.0;
    // Parameter changes per second of song time; 0 for none.
    double automationRate = 0.0;
    // Frames per process call when different from the announced size; 0
    // for the announced size.
    int32_t deliveredBlockSize = 0;
    // Each process call a different size, none above the delivered size.
    bool varyBlockSize = false;
    // Song time per wall-clock time: 1 is real time, above 1 an offline
    // render, below 1 a host that cannot keep up.
    double speed = 1.0;
    bool playTestSample = true;
    // The rate of the shipped test sample to play, resampled to the
    // session's rate when it differs; 0 for the session's own rate.
    uint32_t testSampleRate = 0;
    samples::SampleFormat testSampleFormat = samples::SampleFormat::Float32;
    // Seconds into the session; negative for the default (2 s, earlier in
    // short sessions).
    double testSampleAt = -1.0;
    // Folder of the test samples; empty for "samples" beside the host's
    // own folder, where the build puts them.
    std::string samplesFolder;
    // effEditIdle calls per second while the editor is open.
    double idleRate = 50.0;
    std::string pngPath = "velmarch-session.png";
    // Exit with status 1 unless every counter, and with an editor every
    // result row of its final image, shows what the chosen behaviour should
    // make it show.
    bool check = false;
    // No editor window: the session idles nothing and tests 50 and 51 stay
    // unmeasured.
    bool headless = false;
    bool help = false;

    int32_t deliveredSize() const {
        return deliveredBlockSize > 0 ? deliveredBlockSize : blockSize;
    }
    double testSampleStart() const;
    // The rate of the shipped sample the session plays, or 0 for none: by
    // default the session's own rate, when a sample is made for it.
    uint32_t testSampleFileRate() const;
    bool wellBehaved() const;
};

// Parses the options that follow "--session". Answers false with a
// one-line message for an unknown option, a missing value or a value out of
// range; options is then partly filled.
bool parseSessionOptions(const std::vector<std::string>& args, SessionOptions* options,
                         std::string* error);

// The option list that --help prints.
std::string sessionHelp();

}  // namespace vsthost
