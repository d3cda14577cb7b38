/*
 * Tests the sample generator and the WAV reader and writer: generated sounds at each test rate
 * survive a round trip through both sample formats unchanged, the threshold counter takes the
 * larger signed channel, the reader refuses formats it cannot play and never reads past the bytes
 * it is given, mono and extensible format records decode, and resampling stretches or shrinks the
 * burst. The helpers put16 and put32 write little-endian fields into a byte vector. image builds a
 * minimal 44-byte RIFF/WAVE header around raw data, and the reader tests then patch, cut or extend
 * its bytes by offset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "samplegen/wav.h"

using samples::SampleFormat;
using samples::Sound;

namespace {

// Low byte first, so 0xFFFE is stored as FE then FF.
void put16(std::vector<unsigned char>& v, size_t at, uint16_t x) {
    v[at] = static_cast<unsigned char>(x & 0xFF);
    v[at + 1] = static_cast<unsigned char>(x >> 8);
}

// Two halves, low half at the lower offset, so 0x40000000 becomes 00 00 00 40.
void put32(std::vector<unsigned char>& v, size_t at, uint32_t x) {
    put16(v, at, static_cast<uint16_t>(x & 0xFFFF));
    put16(v, at + 2, static_cast<uint16_t>(x >> 16));
}

// Appends by hand: GCC 12 at -O3 warns falsely about vector::insert here.
void append(std::vector<unsigned char>& v, const unsigned char* first, const unsigned char* last) {
    // The vector is grown first and then filled; the copy is skipped for an empty range so no
    // pointer of an empty source is handed to memcpy.
    size_t at = v.size();
    v.resize(at + static_cast<size_t>(last - first));
    if (last != first) std::memcpy(v.data() + at, first, static_cast<size_t>(last - first));
}

// A 16-bit image with the given format fields and raw data bytes.
std::vector<unsigned char> image(uint16_t tag, uint16_t channels, uint16_t bits,
                                 const std::vector<unsigned char>& data) {
    // Layout by offset: RIFF id, RIFF size, "WAVEfmt ", format size 16, tag, channels, rate, byte
    // rate and block align (left zero), bits, "data" id, data size, then the data.
    std::vector<unsigned char> v(44, 0);
    std::memcpy(&v[0], "RIFF", 4);
    // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data chunk header, hence 36 plus the data.
    put32(v, 4, static_cast<uint32_t>(36 + data.size()));
    std::memcpy(&v[8], "WAVEfmt ", 8);
    put32(v, 16, 16);
    put16(v, 20, tag);
    put16(v, 22, channels);
    put32(v, 24, 8000);
    put16(v, 34, bits);
    std::memcpy(&v[36], "data", 4);
    put32(v, 40, static_cast<uint32_t>(data.size()));
    append(v, data.data(), data.data() + data.size());
    return v;
}

}  // namespace

// Both encodings must give back exactly the channels that were made, so the 16-bit form must hold
// every generated sample without loss, and the burst must still count ten frames after decoding.
TEST(TestSample, BothFormatsReadBackWithTenFramesAboveTheThreshold) {
    for (uint32_t rate : samples::kTestSampleRates) {
        Sound made = samples::makeTestSample(rate);
        EXPECT_EQ(samples::framesAboveThreshold(made), samples::kBurstFrames);
        for (auto format : {SampleFormat::Int16, SampleFormat::Float32}) {
            std::vector<unsigned char> bytes = samples::encodeWav(made, format);
            Sound back;
            std::string error;
            ASSERT_TRUE(samples::decodeWav(bytes.data(), bytes.size(), &back, &error)) << error;
            EXPECT_EQ(back.sampleRate, rate);
            EXPECT_EQ(back.left, made.left) << samples::formatName(format);
            EXPECT_EQ(back.right, made.right);
            EXPECT_EQ(samples::framesAboveThreshold(back), 10u);
        }
    }
}

TEST(TestSample, CountsTheLargerSignedChannelStrictlyAboveTheThreshold) {
    Sound s;
    // 0.001f itself lies just above 0.001 once widened, as the plug-in
    // widens it; 0.0009f lies below.
    s.left = {0.002f, -0.5f, 0.0009f, -1.0f, 0.0f};
    // Frame by frame: max(0.002, -1) = 0.002 counts; -0.5 does not; 0.0009 does not; max(-1,
    // 0.0011) = 0.0011 counts; 0 does not. That makes 2, and -1.0 never counts because the sign is
    // kept rather than the magnitude taken.
    s.right = {-1.0f, -0.5f, 0.0009f, 0.0011f, 0.0f};
    EXPECT_EQ(samples::framesAboveThreshold(s), 2u);
}

// Each case must both fail and leave a non-empty error. The data sizes match one frame of each
// layout: 6 bytes of 24-bit stereo, 16 bytes of 64-bit stereo, 18 bytes of nine 16-bit channels.
TEST(WavReader, RejectsWhatItCannotPlay) {
    const std::vector<unsigned char> four(4, 0);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", std::vector<unsigned char>(44, 'x')},
        {"24-bit", image(1, 2, 24, std::vector<unsigned char>(6, 0))},
        {"float64", image(3, 2, 64, std::vector<unsigned char>(16, 0))},
        {"no channels", image(1, 0, 16, four)},
        {"nine channels", image(1, 9, 16, std::vector<unsigned char>(18, 0))},
    };
    for (const auto& c : cases) {
        Sound s;
        std::string error;
        EXPECT_FALSE(samples::decodeWav(c.bytes.data(), c.bytes.size(), &s, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A header cut before the data chunk.
    std::vector<unsigned char> cut = image(1, 2, 16, four);
    // Keeping 36 bytes leaves the RIFF header and the fmt chunk but drops the data chunk's header;
    // a null error pointer must also be accepted.
    cut.resize(36);
    Sound s;
    EXPECT_FALSE(samples::decodeWav(cut.data(), cut.size(), &s, nullptr));
}

TEST(WavReader, ReadsOnlyWhatTheFileHolds) {
    // Two frames of 16-bit stereo, but the data chunk claims a gigabyte and
    // the last frame is cut in half: one whole frame is read.
    std::vector<unsigned char> bytes =
        image(1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20});
    // The data size is overwritten with 1 GiB. The six real bytes hold one 4-byte stereo frame and
    // half of another, so only one frame may be read.
    put32(bytes, 40, 0x40000000);
    Sound s;
    std::string error;
    ASSERT_TRUE(samples::decodeWav(bytes.data(), bytes.size(), &s, &error)) << error;
    ASSERT_EQ(s.frames(), 1u);
    // 0x4000 is 16384 of 32768, which gives 0.5; 0xC000 is -16384, which gives -0.5.
    EXPECT_EQ(s.left[0], 0.5f);
    EXPECT_EQ(s.right[0], -0.5f);
}

TEST(WavReader, MonoPlaysOnBothChannelsAndExtensibleNamesItsFormat) {
    // One 16-bit mono sample, 0x4000, which must come out as 0.5 on the right channel as well.
    std::vector<unsigned char> mono = image(1, 1, 16, {0x00, 0x40});
    Sound s;
    ASSERT_TRUE(samples::decodeWav(mono.data(), mono.size(), &s, nullptr));
    ASSERT_EQ(s.frames(), 1u);
    EXPECT_EQ(s.right[0], 0.5f);

    // An extensible format record (40 bytes) whose sub-format is float.
    Sound made = samples::makeTestSample(44100);
    std::vector<unsigned char> plain = samples::encodeWav(made, SampleFormat::Float32);
    // The first 12 bytes (RIFF id, size and "WAVE") are kept; the RIFF size is rewritten once the
    // file is assembled.
    std::vector<unsigned char> ext(plain.begin(), plain.begin() + 12);
    // The fmt chunk is 8 bytes of header and 40 of body. The byte rate and block align are left
    // zero, the extension size is 22, and the sub-format's first two bytes carry tag 3 while the
    // rest stay zero.
    std::vector<unsigned char> fmt(48, 0);
    std::memcpy(&fmt[0], "fmt ", 4);
    put32(fmt, 4, 40);
    put16(fmt, 8, 0xFFFE);
    put16(fmt, 10, 2);
    put32(fmt, 12, 44100);
    put16(fmt, 22, 32);
    put16(fmt, 24, 22);
    put16(fmt, 32, 3);
    append(ext, fmt.data(), fmt.data() + fmt.size());
    // The data chunk of the plain file follows its 18-byte format record
    // and its fact chunk.
    append(ext, plain.data() + 12 + 8 + 18 + 12, plain.data() + plain.size());
    // The new fmt chunk is longer than the plain one, so the RIFF size is recomputed as the whole
    // file minus its 8-byte header.
    put32(ext, 4, static_cast<uint32_t>(ext.size() - 8));
    std::string error;
    ASSERT_TRUE(samples::decodeWav(ext.data(), ext.size(), &s, &error)) << error;
    EXPECT_EQ(s.left, made.left);
}

// With the same rate the burst stays at ten frames. For other rates the bounds are ten frames
// scaled by to/from, with room for rounding at the burst's edges: 96000 to 48000 gives 5, 192000
// to 48000 gives 2.5, 44100 to 48000 gives about 10.9, and 48000 to 96000 gives 20.
TEST(Resampling, SameRateKeepsTheBurstOtherRatesChangeItsLength) {
    Sound made = samples::makeTestSample(48000);
    EXPECT_EQ(samples::framesAboveThreshold(samples::resample(made, 48000)), 10u);
    struct Case {
        uint32_t from, to;
        size_t low, high;
    } cases[] = {{96000, 48000, 5, 6}, {192000, 48000, 2, 3}, {44100, 48000, 11, 12},
                 {48000, 96000, 19, 21}};
    for (const auto& c : cases) {
        size_t n = samples::framesAboveThreshold(
            samples::resample(samples::makeTestSample(c.from), c.to));
        EXPECT_GE(n, c.low) << c.from << " to " << c.to;
        EXPECT_LE(n, c.high) << c.from << " to " << c.to;
    }
}
