// Stereo WAV files of the two sample formats hosts read everywhere (16-bit
// integer and 32-bit float PCM), and the test sample of the sample-rate
// test: silence, a burst of exactly kBurstFrames loud frames, silence.
// Portable: the sample maker runs on the build machine, the test host reads
// the same files under Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

enum class SampleFormat { Int16, Float32 };

struct Sound {
    uint32_t sampleRate = 0;
    std::vector<float> left;
    std::vector<float> right;
    size_t frames() const { return left.size(); }
};

// The rates the test samples are made for.
constexpr uint32_t kTestSampleRates[] = {44100, 48000, 88200, 96000, 192000};
// Frames of the burst; a host that plays the sample at the session's rate
// makes the sample-rate test count exactly this many frames.
constexpr size_t kBurstFrames = 10;
// The level the sample-rate test counts a frame above.
constexpr double kThreshold = 0.001;
// Both channels carry the burst at this level, so it counts whichever
// channel (or the larger of the two) a reader looks at, also after a 16-bit
// round trip (0.5 is exact there).
constexpr float kBurstLevel = 0.5f;

const char* formatName(SampleFormat format);
// "int16" or "float32"; false for any other text.
bool parseFormat(const std::string& text, SampleFormat* format);

// "velmarch-test-48000-float32.wav"
std::string testSampleName(uint32_t sampleRate, SampleFormat format);

// A quarter second of silence, the burst, and half a second of silence.
Sound makeTestSample(uint32_t sampleRate);

// Frames whose larger channel value (signed, not the magnitude) lies
// strictly above kThreshold: what the sample-rate test counts.
size_t framesAboveThreshold(const Sound& sound);

std::vector<unsigned char> encodeWav(const Sound& sound, SampleFormat format);
// Reads a RIFF WAVE image of 16-bit or 32-bit float PCM with 1 to 8
// channels (mono is played on both channels, channels beyond two are
// dropped). Every chunk length is checked against the image; a data chunk
// that runs past the end is read as far as whole frames go.
bool decodeWav(const unsigned char* data, size_t size, Sound* sound, std::string* error);

bool writeWavFile(const std::string& path, const Sound& sound, SampleFormat format,
                  std::string* error);
bool readWavFile(const std::string& path, Sound* sound, std::string* error);

// The sound converted to another rate by linear interpolation, as a host
// does when it plays a file whose rate differs from the session's.
Sound resample(const Sound& sound, uint32_t sampleRate);

}  // namespace samples
