/*
 * Encodes and decodes stereo RIFF WAVE images of 16-bit integer or 32-bit float PCM, builds the
 * burst test sample, counts the frames above the threshold and resamples linearly. encodeWav lays
 * out the header, an optional fact chunk and the interleaved samples through little-endian put
 * helpers. decodeWav walks the chunks with get helpers, bounded by the smaller of the buffer size
 * and the RIFF length. writeWavFile and readWavFile wrap those two with stdio, and every failing
 * path reports through fail, which fills the optional error text and returns false.
 */
#include "wav.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace samples {

namespace {

// WAVE format tags as written to and read from the fmt chunk; when decodeWav meets the extensible
// tag it takes the real tag from the sub-format instead.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Appends the low 16 bits of v, low byte first, and drops any higher bits: put16(out, 0x12345)
// writes 0x45 then 0x23.
void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Writes the low half, then the high half, so 0x01020304 comes out as the bytes 04 03 02 01.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies exactly four characters and no terminator, so tag must point at four readable bytes.
void putTag(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

// Reads the two bytes at p as a little-endian value; the caller must keep p and p + 1 in range,
// and get32 likewise needs p to p + 3.
uint16_t get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(get16(p)) | (static_cast<uint32_t>(get16(p + 2)) << 16);
}

// Returns false so that a caller can write "return fail(...)"; with a null error the text is
// simply dropped.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

}  // namespace

// Every value other than Int16 reads as "float32".
const char* formatName(SampleFormat format) {
    return format == SampleFormat::Int16 ? "int16" : "float32";
}

// On unknown text *format is left untouched and false is returned.
bool parseFormat(const std::string& text, SampleFormat* format) {
    if (text == "int16") *format = SampleFormat::Int16;
    else if (text == "float32") *format = SampleFormat::Float32;
    else return false;
    return true;
}

// For 44100 and Int16 this gives "velmarch-test-44100-int16.wav".
std::string testSampleName(uint32_t sampleRate, SampleFormat format) {
    return "velmarch-test-" + std::to_string(sampleRate) + "-" + formatName(format) + ".wav";
}

// At 48000 the lead is 12000 frames and the tail 24000, so the sound holds 36010 frames with the
// burst at frames 12000 to 12009. Integer division rounds both silences down.
Sound makeTestSample(uint32_t sampleRate) {
    Sound s;
    s.sampleRate = sampleRate;
    const size_t lead = sampleRate / 4;
    const size_t tail = sampleRate / 2;
    const size_t total = lead + kBurstFrames + tail;
    s.left.assign(total, 0.0f);
    for (size_t i = lead; i < lead + kBurstFrames; ++i) s.left[i] = kBurstLevel;
    // The right channel is copied only after the burst is written, so both channels are identical.
    s.right = s.left;
    return s;
}

size_t framesAboveThreshold(const Sound& sound) {
    size_t n = 0;
    for (size_t i = 0; i < sound.frames(); ++i) {
        // Signed maximum, not magnitude: a frame with left -0.9 and right 0 has 0 as its larger
        // value and is not counted.
        double larger = sound.left[i] > sound.right[i] ? sound.left[i] : sound.right[i];
        if (larger > kThreshold) ++n;
    }
    return n;
}

// For the 48000 sample in int16, dataBytes is 36010 * 2 * 2 = 144040 and the RIFF length is 4 + 8
// + 16 + 0 + 8 + 144040 = 144076, giving a file of 144084 bytes.
std::vector<unsigned char> encodeWav(const Sound& sound, SampleFormat format) {
    const bool isFloat = format == SampleFormat::Float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 2;
    const uint32_t channels = 2;
    // The frame count is narrowed to 32 bits, and dataBytes is also a 32-bit product.
    const uint32_t frames = static_cast<uint32_t>(sound.frames());
    const uint32_t dataBytes = frames * channels * bytesPerSample;
    // Float data carries the 18-byte format record and a fact chunk, as
    // readers of non-integer formats expect.
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;
    std::vector<unsigned char> out;
    // Reserving the whole image up front avoids any reallocation while the samples are appended.
    out.reserve(12 + 8 + fmtBytes + factBytes + 8 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF length counts every byte after its own eight-byte header, which is why it starts
    // from 4 (the "WAVE" tag) rather than 12.
    put32(out, 4 + 8 + fmtBytes + factBytes + 8 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, fmtBytes);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, channels);
    put32(out, sound.sampleRate);
    // Byte rate, then block align: at 48000 in float this gives 384000 bytes per second and 8
    // bytes per frame.
    put32(out, sound.sampleRate * channels * bytesPerSample);
    put16(out, channels * bytesPerSample);
    put16(out, bytesPerSample * 8);
    if (isFloat) {
        // A zero extension size, which makes up the 18-byte float record.
        put16(out, 0);
        putTag(out, "fact");
        put32(out, 4);
        // The fact chunk holds the frame count per channel, not the sample count.
        put32(out, frames);
    }
    putTag(out, "data");
    put32(out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // Samples are interleaved, left then right, one frame at a time.
        for (float v : {sound.left[i], sound.right[i]}) {
            if (isFloat) {
                uint32_t bits;
                // memcpy takes the float's bit pattern, which put32 then writes little-endian.
                std::memcpy(&bits, &v, 4);
                put32(out, bits);
            } else {
                // Scaling by 32768 maps 0.5 to exactly 16384. 1.0 gives 32768, which is clamped to
                // 32767, and -1.0 gives -32768, which passes unchanged.
                double scaled = std::lround(static_cast<double>(v) * 32768.0);
                if (scaled > 32767.0) scaled = 32767.0;
                if (scaled < -32768.0) scaled = -32768.0;
                // Casting through int16_t keeps the two's-complement bits, so -1 is written as
                // 0xFFFF.
                put16(out, static_cast<uint16_t>(static_cast<int16_t>(scaled)));
            }
        }
    }
    return out;
}

// data must hold size readable bytes; the RIFF and WAVE tags are checked before anything else is
// read.
bool decodeWav(const unsigned char* data, size_t size, Sound* sound, std::string* error) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF WAVE file");
    // The RIFF length may claim more than the file holds (a truncated
    // copy); the chunks are read within what is there.
    size_t end = size;
    uint32_t riffLength = get32(data + 4);
    // With a 1000-byte buffer and a RIFF length of 500, end becomes 508; with a RIFF length near 4
    // GiB, end stays 1000. The 64-bit sum keeps the +8 from wrapping.
    if (static_cast<uint64_t>(riffLength) + 8 < end) end = static_cast<size_t>(riffLength) + 8;

    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    size_t pos = 12;
    // pos only ever advances to a next that is at most end, so end - pos cannot wrap. The loop
    // stops once no full eight-byte chunk header fits.
    while (end - pos >= 8) {
        const unsigned char* chunk = data + pos;
        uint32_t length = get32(chunk + 4);
        size_t available = end - pos - 8;
        // A chunk that claims 100 bytes with only 40 left is read as 40.
        size_t body = length < available ? length : available;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (body < 16) return fail(error, "format chunk too short");
            tag = get16(chunk + 8);
            channels = get16(chunk + 10);
            rate = get32(chunk + 12);
            // These offsets count from the chunk start, including its eight-byte header, so they
            // all lie inside the 16 body bytes checked above.
            bits = get16(chunk + 22);
            if (tag == kFormatExtensible) {
                // The sub-format's first two bytes are the plain format tag.
                if (body < 40) return fail(error, "extensible format chunk too short");
                // The sub-format begins 24 bytes into the chunk body.
                tag = get16(chunk + 8 + 24);
            }
            // A later fmt chunk overrides an earlier one, and a later data chunk likewise replaces
            // the earlier one.
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            sampleBytes = body;
        }
        // Chunks are padded to an even length.
        uint64_t next = static_cast<uint64_t>(pos) + 8 + length + (length & 1);
        // Stopping here rather than failing keeps a last chunk that runs past the end, because its
        // body was already clamped.
        if (next > end) break;
        pos = static_cast<size_t>(next);
    }
    if (!haveFormat) return fail(error, "no format chunk");
    if (!samples) return fail(error, "no data chunk");
    if (channels < 1 || channels > 8) return fail(error, "unsupported channel count");
    if (rate == 0) return fail(error, "sample rate 0");
    // Only these two tag and width pairs are accepted; 24-bit PCM or 64-bit float is rejected.
    const bool isFloat = tag == kFormatFloat && bits == 32;
    const bool isInt16 = tag == kFormatPcm && bits == 16;
    if (!isFloat && !isInt16) return fail(error, "neither 16-bit integer nor 32-bit float PCM");

    const size_t bytesPerSample = isFloat ? 4 : 2;
    const size_t frameBytes = bytesPerSample * channels;
    // A partial trailing frame is dropped: 10 bytes of stereo int16 give 2 frames.
    const size_t frames = sampleBytes / frameBytes;
    Sound s;
    s.sampleRate = rate;
    s.left.resize(frames);
    s.right.resize(frames);
    auto sampleAt = [&](size_t frame, size_t channel) {
        const unsigned char* p = samples + frame * frameBytes + channel * bytesPerSample;
        if (isFloat) {
            uint32_t raw = get32(p);
            float v;
            std::memcpy(&v, &raw, 4);
            return v;
        }
        // -32768 decodes to exactly -1.0, and 32767 decodes to just under 1.0.
        return static_cast<float>(static_cast<int16_t>(get16(p)) / 32768.0);
    };
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = sampleAt(i, 0);
        // Mono repeats channel 0 on the right; channels from index 2 on are never read.
        s.right[i] = sampleAt(i, channels > 1 ? 1 : 0);
    }
    *sound = std::move(s);
    return true;
}

bool writeWavFile(const std::string& path, const Sound& sound, SampleFormat format,
                  std::string* error) {
    std::vector<unsigned char> bytes = encodeWav(sound, format);
    // Binary mode keeps the runtime from translating newline bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(error, "cannot create the file");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is evaluated first, so it always runs, and a failure at close counts as a write
    // failure.
    ok = std::fclose(f) == 0 && ok;
    return ok ? true : fail(error, "cannot write the file");
}

bool readWavFile(const std::string& path, Sound* sound, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(error, "cannot open the file");
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, buffer, n);
        // Test samples are small; anything near this size is not one.
        if (bytes.size() > (size_t(256) << 20)) {
            std::fclose(f);
            return fail(error, "file too large");
        }
    }
    std::fclose(f);
    // An empty file arrives with size 0, which decodeWav rejects as shorter than 12 bytes.
    return decodeWav(bytes.data(), bytes.size(), sound, error);
}

// For 48000 to 44100, step is 48000 / 44100 ≈ 1.088 and the 36010 frames become ceil(33084.19) =
// 33085. Output frame j interpolates between input frames floor(j * step) and the one after it.
Sound resample(const Sound& sound, uint32_t sampleRate) {
    Sound out;
    out.sampleRate = sampleRate;
    // A zero rate on either side, or an empty input, gives an empty sound at the requested rate.
    if (sound.sampleRate == 0 || sampleRate == 0 || sound.frames() == 0) return out;
    const double step = static_cast<double>(sound.sampleRate) / sampleRate;
    const size_t frames =
        static_cast<size_t>(std::ceil(static_cast<double>(sound.frames()) / step));
    out.left.resize(frames);
    out.right.resize(frames);
    const size_t last = sound.frames() - 1;
    for (size_t j = 0; j < frames; ++j) {
        double t = static_cast<double>(j) * step;
        size_t i = static_cast<size_t>(t);
        // Clamping to the last input frame keeps rounding in j * step from indexing past the end.
        if (i > last) i = last;
        // At the last input frame k equals i, so the value is held instead of interpolated.
        size_t k = i < last ? i + 1 : last;
        float f = static_cast<float>(t - static_cast<double>(i));
        out.left[j] = sound.left[i] + (sound.left[k] - sound.left[i]) * f;
        out.right[j] = sound.right[i] + (sound.right[k] - sound.right[i]) * f;
    }
    return out;
}

}  // namespace samples
