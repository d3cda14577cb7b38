// Makes the test samples of the sample-rate test: for every rate a host may
// run at, a 16-bit and a 32-bit float stereo WAV file.
//   samplegen OUTPUT_FOLDER
#include <cstdio>
#include <string>

#include "wav.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplegen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (uint32_t rate : samples::kTestSampleRates) {
        samples::Sound sound = samples::makeTestSample(rate);
        for (auto format : {samples::SampleFormat::Int16, samples::SampleFormat::Float32}) {
            std::string path = folder + "/" + samples::testSampleName(rate, format);
            std::string error;
            if (!samples::writeWavFile(path, sound, format, &error)) {
                std::fprintf(stderr, "samplegen: %s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
