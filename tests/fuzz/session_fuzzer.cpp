// A whole host session from arbitrary bytes: the input is decoded into a
// sequence of valid host calls (open, rate and block size, suspend and
// resume, parameters with arbitrary indices and values, text opcodes,
// blocks of arbitrary sizes, chunks of arbitrary bytes, events, time info
// that comes and goes) on one instance, and a second instance now and then.
// Every buffer handed over is exactly as large as the call allows, so the
// sanitizers see any access past it; audio must come back bit for bit and
// texts must end inside their buffers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "shell/entry.h"

namespace {

// Shared by the fuzz entry and host: reset at the start of each input, rewritten by step 15, and
// handed out by address on audioMasterGetTime.
VstTimeInfo timeInfo;
// When false, audioMasterGetTime answers 0, as for a host without time info.
bool giveTimeInfo = true;

// Answers 2400 to the version request, the time info or 0 to the time request, and 0 to every
// other request.
intptr_t VST_CALL host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
        case audioMasterVersion:
            return 2400;
        case audioMasterGetTime:
            return giveTimeInfo ? reinterpret_cast<intptr_t>(&timeInfo) : 0;
        default:
            return 0;
    }
}

// Names the failed condition and its line, so a reproducer explains itself.
void fail(const char* what, int line) {
    std::fprintf(stderr, "session_fuzzer.cpp:%d: check failed: %s\n", line, what);
    // abort ends the run, so the fuzzer keeps this input as a crash.
    std::abort();
}
// #condition turns the expression into text, and __LINE__ is the line where check is used.
#define check(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

// Reads the input front to back; past its end every read answers zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // The raw bits become the float, so NaNs, infinities and denormals can all be produced.
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double f64() {
        uint64_t bits = u32() | (static_cast<uint64_t>(u32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Up to limit bytes of the input, copied into a buffer of exactly their
    // size.
    std::vector<unsigned char> bytes(size_t limit) {
        // The length comes from two input bytes, capped at limit and at what is left; with 10
        // bytes left, a read of 300 and a limit of 80, n is 10. min(at, size) keeps the
        // subtraction from wrapping.
        size_t n = std::min<size_t>(u16(), limit);
        n = std::min(n, size - std::min(at, size));
        std::vector<unsigned char> out(data + at, data + at + n);
        at += n;
        return out;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Mostly a published index, sometimes anything at all.
int32_t pickIndex(Reader& r, int32_t count) {
    uint8_t kind = r.byte();
    // Bytes 0 to 199 give an index in range whenever count is positive; for example, 57 with count
    // 7 gives 1.
    if (kind < 200 && count > 0) return kind % count;
    // Bytes 200 to 255, or any byte when count is 0, give an index out of range: 203 gives 203 % 5
    // = 3, so INT32_MIN.
    switch (kind % 5) {
        case 0: return -1;
        case 1: return count;
        case 2: return INT32_MAX;
        case 3: return INT32_MIN;
        default: return r.i32();
    }
}

// Bit for bit; only a signalling NaN may come back quieted, as the samples
// travel as doubles and any conversion quiets it.
template <typename T>
bool sameSample(T in, T out) {
    // Identical bits pass at once; otherwise both values must be NaN.
    if (std::memcmp(&in, &out, sizeof(T)) == 0) return true;
    if (!std::isnan(in) || !std::isnan(out)) return false;
    // Adding 0.0 in double gives the quieted form of a NaN, which out must then match bit for bit.
    T quiet = static_cast<T>(static_cast<double>(in) + 0.0);
    return std::memcmp(&quiet, &out, sizeof(T)) == 0;
}

template <typename T>
void processBlock(AEffect* e, Reader& r) {
    // Frame counts run from 0 to 4096.
    const int32_t frames = r.u16() % 4097;
    // In place, each output pointer is the input buffer itself.
    const bool inPlace = r.byte() & 1;
    const int32_t channels = std::max(e->numInputs, e->numOutputs);
    check(channels > 0 && channels <= 64);
    // Arbitrary float bits, so NaNs, infinities and denormals enter the audio at indices 3, 10, 17
    // and so on.
    const T seed = static_cast<T>(r.f32());
    std::vector<std::unique_ptr<T[]>> in, out;
    std::vector<T*> inPtr, outPtr;
    for (int32_t k = 0; k < channels; ++k) {
        // One extra element, so a zero-frame block still has a buffer.
        in.emplace_back(new T[static_cast<size_t>(frames) + 1]);
        out.emplace_back(new T[static_cast<size_t>(frames) + 1]);
        for (int32_t i = 0; i <= frames; ++i) {
            in[k][i] = i % 7 == 3 ? seed : static_cast<T>(std::sin(0.01 * i + k));
            // Outputs start as quiet NaN, so the guard element at index frames shows any write
            // past the block.
            out[k][i] = std::numeric_limits<T>::quiet_NaN();
        }
        inPtr.push_back(in[k].get());
        outPtr.push_back(inPlace ? in[k].get() : out[k].get());
    }
    // Copied before the call, as an in-place run overwrites in.
    std::vector<std::vector<T>> original;
    for (int32_t k = 0; k < channels; ++k)
        original.emplace_back(in[k].get(), in[k].get() + frames + 1);
    if constexpr (sizeof(T) == sizeof(float))
        e->processReplacing(e, inPtr.data(), outPtr.data(), frames);
    else
        e->processDoubleReplacing(e, inPtr.data(), outPtr.data(), frames);
    // Only channels that are both input and output must pass audio through unchanged.
    const int32_t through = std::min(e->numInputs, e->numOutputs);
    for (int32_t k = 0; k < through; ++k)
        for (int32_t i = 0; i < frames; ++i) check(sameSample(original[k][i], outPtr[k][i]));
    // Nothing past the block.
    for (int32_t k = 0; k < channels; ++k) {
        // The element at index frames lies one past the block: in place it must be unchanged, and
        // otherwise it must still be NaN.
        if (inPlace)
            check(std::memcmp(&in[k][frames], &original[k][frames], sizeof(T)) == 0);
        else
            check(std::isnan(out[k][frames]));
    }
}

void readText(AEffect* e, Reader& r) {
    static const struct {
        int32_t opcode, capacity;
    } texts[] = {
        {effGetParamName, kVstMaxParamStrLen},    {effGetParamLabel, kVstMaxParamStrLen},
        {effGetParamDisplay, kVstMaxParamStrLen}, {effGetProgramName, kVstMaxProgNameLen},
        {effGetProgramNameIndexed, kVstMaxProgNameLen},
        {effGetEffectName, kVstMaxEffectNameLen}, {effGetVendorString, kVstMaxVendorStrLen},
        {effGetProductString, kVstMaxProductStrLen},
    };
    const auto& t = texts[r.byte() % (sizeof texts / sizeof texts[0])];
    // The indexed program name is indexed by program, and every other text by parameter.
    int32_t index = pickIndex(r, t.opcode == effGetProgramNameIndexed ? e->numPrograms
                                                                       : e->numParams);
    // Capacity plus one byte for the terminator, allocated exactly so the sanitizers catch a write
    // beyond it.
    const size_t size = static_cast<size_t>(t.capacity) + 1;
    std::unique_ptr<char[]> buffer(new char[size]);
    // The buffer is filled with an arbitrary byte but starts empty; the check below needs a zero
    // somewhere within size bytes after the call.
    std::memset(buffer.get(), r.byte(), size);
    buffer[0] = 0;
    e->dispatcher(e, t.opcode, index, 0, buffer.get(), 0.0f);
    check(std::memchr(buffer.get(), 0, size) != nullptr);
}

void restoreChunk(AEffect* e, Reader& r) {
    std::vector<unsigned char> chunk = r.bytes(4096);
    // One byte more than the chunk, so an empty chunk still comes with an allocated pointer; that
    // byte is never set.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[chunk.size() + 1]);
    if (!chunk.empty()) std::memcpy(exact.get(), chunk.data(), chunk.size());
    e->dispatcher(e, effSetChunk, r.byte() & 1, static_cast<intptr_t>(chunk.size()), exact.get(),
                  0.0f);
}

void saveAndRestore(AEffect* e, Reader& r) {
    void* data = nullptr;
    const int32_t preset = r.byte() & 1;
    intptr_t size = e->dispatcher(e, effGetChunk, preset, 0, &data, 0.0f);
    // A size of zero or less means nothing was saved, so there is nothing to restore.
    if (size <= 0) return;
    check(data != nullptr && size < (1 << 24));
    // The plug-in gets back a copy, not the buffer it handed out.
    std::vector<unsigned char> copy(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + size);
    // Restoring what was just saved must answer its full size.
    check(e->dispatcher(e, effSetChunk, preset, size, copy.data(), 0.0f) == size);
}

void sendEvents(AEffect* e, Reader& r) {
    // Zero to eight events per call.
    const int32_t count = r.byte() % 9;
    std::vector<VstMidiEvent> midi(static_cast<size_t>(count));
    // Room for count pointers, as a host allocates it.
    std::vector<unsigned char> storage(sizeof(VstEvents) + sizeof(VstEvent*) * count);
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = count;
    VstEvent** list = events->events;
    for (int32_t i = 0; i < count; ++i) {
        std::memset(&midi[i], 0, sizeof midi[i]);
        // Half the events are MIDI, the rest carry an arbitrary type with MIDI's size and layout.
        midi[i].type = r.byte() & 1 ? kVstMidiType : r.i32();
        midi[i].byteSize = sizeof(VstMidiEvent);
        // Delta frames are arbitrary, negative or beyond any block size included.
        midi[i].deltaFrames = r.i32();
        for (char& b : midi[i].midiData) b = static_cast<char>(r.byte());
        list[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    e->dispatcher(e, effProcessEvents, 0, 0, events, 0.0f);
}

void miscellaneous(AEffect* e, Reader& r) {
    static const int32_t opcodes[] = {
        effGetProgram,         effSetProgram,           effIdentify,
        effCanBeAutomated,     effGetPlugCategory,      effGetVendorVersion,
        effGetTailSize,        effGetVstVersion,        effStartProcess,
        effStopProcess,        effSetBypass,            effSetProcessPrecision,
        effSetTotalSampleToProcess, effSetPanLaw,       effBeginSetProgram,
        effEndSetProgram,      effGetNumMidiInputChannels, effGetNumMidiOutputChannels,
        effEditIdle,           effEditClose,            effSetEditKnobMode,
        effEditKeyDown,        effEditKeyUp,
    };
    int32_t opcode = opcodes[r.byte() % (sizeof opcodes / sizeof opcodes[0])];
    int32_t index = pickIndex(r, e->numParams);
    intptr_t value = static_cast<intptr_t>(r.i32());
    float opt = r.f32();
    // Each of these opcodes is sent with a null pointer and arbitrary index, value and opt.
    e->dispatcher(e, opcode, index, value, nullptr, opt);
    // Whatever program number effSetProgram was sent, the current program must stay within range.
    if (opcode == effSetProgram && e->numPrograms > 0) {
        intptr_t program = e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f);
        check(program >= 0 && program < e->numPrograms);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r(data, size);
    // Each input starts from the same time info and host answer, so a reproducer behaves as it did
    // in the run.
    std::memset(&timeInfo, 0, sizeof timeInfo);
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    giveTimeInfo = true;
    AEffect* e = createEffectInstance(host);
    check(e != nullptr && e->magic == kEffectMagic);
    // At most 200 steps per input, ending early once the input is used up.
    for (int step = 0; step < 200 && !r.empty(); ++step) {
        // Cases 7 and 8 both run a float block, so float blocks come twice as often as double
        // ones.
        switch (r.byte() % 18) {
            case 0: e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f); break;
            case 1: e->dispatcher(e, effMainsChanged, 0, r.byte() & 1, nullptr, 0.0f); break;
            case 2: e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, r.f32()); break;
            // The block size is any int32, negative and zero included.
            case 3: e->dispatcher(e, effSetBlockSize, 0, r.i32(), nullptr, 0.0f); break;
            case 4: {
                int32_t index = pickIndex(r, e->numParams);
                e->setParameter(e, index, r.f32());
                break;
            }
            case 5: {
                int32_t index = pickIndex(r, e->numParams);
                float v = e->getParameter(e, index);
                // Any index, out of range included, must give a finite value.
                check(std::isfinite(v));
                break;
            }
            case 6: readText(e, r); break;
            case 7:
            case 8: processBlock<float>(e, r); break;
            case 9: processBlock<double>(e, r); break;
            case 10: restoreChunk(e, r); break;
            case 11: saveAndRestore(e, r); break;
            case 12: sendEvents(e, r); break;
            case 13: {
                ERect* rect = nullptr;
                e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f);
                break;
            }
            case 14: {
                // Up to 80 arbitrary bytes plus a terminator, so zeros may appear inside the text
                // as well.
                std::vector<unsigned char> text = r.bytes(80);
                text.push_back(0);
                e->dispatcher(e, effCanDo, 0, 0, text.data(), 0.0f);
                break;
            }
            case 15:
                // Time info comes and goes, and its fields take arbitrary values, such as a NaN
                // tempo or a zero denominator.
                giveTimeInfo = r.byte() & 1;
                timeInfo.tempo = r.f64();
                timeInfo.ppqPos = r.f64();
                timeInfo.samplePos = r.f64();
                timeInfo.timeSigNumerator = r.i32();
                timeInfo.timeSigDenominator = r.i32();
                timeInfo.flags = r.i32();
                break;
            case 16: miscellaneous(e, r); break;
            case 17: {
                // A second instance comes and goes beside the first.
                AEffect* other = createEffectInstance(host);
                check(other != nullptr);
                // The second instance is opened, gets one parameter and is closed within this
                // step.
                other->dispatcher(other, effOpen, 0, 0, nullptr, 0.0f);
                other->setParameter(other, pickIndex(r, other->numParams), r.f32());
                other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
                break;
            }
        }
    }
    // The first instance is closed once at the end of each input.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return 0;
}
