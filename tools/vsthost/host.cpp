/*
 * Hosts one plug-in instance through its entry point and dispatcher and answers the requests it
 * makes of the host. instantiate binds the instance to its Host by storing the Host pointer in
 * resvd1, and the static callback routes each request through that pointer, or the thread's
 * instantiating Host, to answer, which counts, optionally records and answers it. runRealTime
 * feeds a generated sine through processReplacing block by block at the pace of the sample clock
 * and reads every parameter after each block. describePlugin and describeRealTime turn an
 * instance's properties and a run's results into line-by-line text reports.
 */
#include "host.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

namespace vsthost {

namespace {

// Requests that arrive before the record exists (the version request made
// by the entry point) are routed to the host that is instantiating.
thread_local Host* instantiating = nullptr;

}  // namespace

// Stops at the first zero byte, or at the end when there is none, so the text never reaches past
// the buffer.
std::string Guarded::text() const {
    size_t n = 0;
    while (n < bytes.size() && bytes[n]) ++n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Only the listed opcodes get their own name; all others share one, so requestCounts sums them in
// a single entry.
const char* hostOpcodeName(int32_t opcode) {
    switch (opcode) {
        case audioMasterAutomate: return "audioMasterAutomate";
        case audioMasterVersion: return "audioMasterVersion";
        case audioMasterCurrentId: return "audioMasterCurrentId";
        case audioMasterIdle: return "audioMasterIdle";
        case audioMasterPinConnected: return "audioMasterPinConnected";
        case audioMasterWantMidi: return "audioMasterWantMidi";
        case audioMasterGetTime: return "audioMasterGetTime";
        case audioMasterProcessEvents: return "audioMasterProcessEvents";
        case audioMasterIOChanged: return "audioMasterIOChanged";
        case audioMasterSizeWindow: return "audioMasterSizeWindow";
        case audioMasterGetSampleRate: return "audioMasterGetSampleRate";
        case audioMasterGetBlockSize: return "audioMasterGetBlockSize";
        case audioMasterGetVendorString: return "audioMasterGetVendorString";
        case audioMasterGetProductString: return "audioMasterGetProductString";
        case audioMasterGetVendorVersion: return "audioMasterGetVendorVersion";
        case audioMasterCanDo: return "audioMasterCanDo";
        case audioMasterUpdateDisplay: return "audioMasterUpdateDisplay";
        case audioMasterBeginEdit: return "audioMasterBeginEdit";
        case audioMasterEndEdit: return "audioMasterEndEdit";
        default: return "audioMaster(other)";
    }
}

// Starts with a 44.1 kHz, 120 BPM, 4/4 transport whose playing flag is unset; positions are zero
// from the memset, and runRealTime rewrites these fields.
Host::Host() {
    std::memset(&timeInfo, 0, sizeof timeInfo);
    timeInfo.sampleRate = 44100.0;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
}

Host::~Host() {
    if (effect) close();
}

AEffect* Host::instantiate(EntryProc entry) {
    if (!entry) return nullptr;
    // Saved and restored rather than cleared, so an instantiation started inside another's entry
    // call on the same thread returns routing to the outer Host afterwards.
    Host* previous = instantiating;
    instantiating = this;
    // Requests the entry point makes before returning find resvd1 still unset and reach this Host
    // through instantiating.
    effect = entry(&Host::callback);
    instantiating = previous;
    // From here on, callback finds this Host through resvd1 from any thread.
    if (effect) effect->resvd1 = reinterpret_cast<intptr_t>(this);
    return effect;
}

intptr_t Host::close() {
    if (!effect) return 0;
    intptr_t result = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    // Forgotten even when effClose answers an error, so dispatch and runRealTime do nothing
    // afterwards and the destructor does not close a second time.
    effect = nullptr;
    return result;
}

intptr_t Host::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!effect) return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string Host::readText(int32_t opcode, int32_t index, int32_t capacity, bool* overrun,
                           intptr_t* answer) {
    // One byte beyond the capacity leaves room for the terminator of a string that fills the whole
    // capacity.
    Guarded g = callGuarded(static_cast<size_t>(capacity) + 1, [&](void* buffer) {
        return dispatch(opcode, index, 0, buffer, 0.0f);
    });
    if (answer) *answer = g.answer;
    // An unterminated buffer also counts as an overrun: a host would read on.
    if (overrun) *overrun = g.guardsChanged != 0 || !g.terminated;
    return g.text();
}

int32_t Host::canDo(const char* text) {
    // Copied into a mutable, terminated buffer because the dispatcher takes a non-const pointer;
    // text must not be null, since strlen reads it.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    return static_cast<int32_t>(dispatch(effCanDo, 0, 0, copy.data(), 0.0f));
}

size_t Host::countRequests(int32_t opcode) const {
    size_t n = 0;
    for (const auto& r : requests)
        if (r.opcode == opcode) ++n;
    return n;
}

intptr_t VST_CALL Host::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* ptr, float opt) {
    Host* host = nullptr;
    // resvd1 carries the owning Host once instantiate has returned; before that, the Host
    // instantiating on this thread answers.
    if (effect && effect->resvd1) host = reinterpret_cast<Host*>(effect->resvd1);
    if (!host) host = instantiating;
    // With no Host at all, only the version request gets a nonzero answer.
    if (!host) return opcode == audioMasterVersion ? 2400 : 0;
    return host->answer(effect, opcode, index, value, ptr, opt);
}

intptr_t Host::answer(AEffect* fromEffect, int32_t opcode, int32_t index, intptr_t value,
                      void* ptr, float opt) {
    (void)ptr;
    // Counted whether or not recording is on; recording holds the lock, so requests arriving from
    // several threads append one at a time.
    ++requestCount;
    if (recordRequests) {
        std::lock_guard<std::mutex> hold(requestsLock);
        requests.push_back(HostRequest{opcode, index, value, fromEffect != nullptr, opt});
    }
    switch (opcode) {
        case audioMasterVersion:
            return versionAnswer;
        case audioMasterGetTime:
            // Answers a pointer to this Host's own timeInfo, valid as long as the Host is; with
            // giveTimeInfo off the plug-in gets null.
            return giveTimeInfo ? reinterpret_cast<intptr_t>(&timeInfo) : 0;
        case audioMasterUpdateDisplay:
            return 1;
        default:
            return 0;
    }
}

RealTimeRun Host::runRealTime(double seconds, double sampleRate, int32_t blockSize) {
    RealTimeRun run;
    // With no instance, a block size below 1, a rate that is not positive (the negated test also
    // rejects NaN) or no processReplacing, the run is returned empty.
    if (!effect || blockSize <= 0 || !(sampleRate > 0.0) || !effect->processReplacing) return run;
    // Rounded to the nearest whole block: 2 seconds at 48000 Hz in blocks of 512 is 187.5, which
    // lround makes 188.
    const int32_t blocks = static_cast<int32_t>(std::lround(seconds * sampleRate / blockSize));
    const size_t frames = static_cast<size_t>(blockSize);
    const int32_t params = effect->numParams > 0 ? effect->numParams : 0;
    auto readParameters = [&](std::vector<float>& row) {
        for (int32_t i = 0; i < params; ++i)
            row[static_cast<size_t>(i)] = effect->getParameter(effect, i);
    };

    // Everything the loop touches is allocated before it starts.
    std::vector<float> in[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<float> out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    // One row per block plus row 0, read before the first block, so row b + 1 holds the values
    // after block b.
    run.parameters.assign(static_cast<size_t>(blocks) + 1,
                          std::vector<float>(static_cast<size_t>(params)));
    // Room for about eight recorded requests per block plus slack, so recording from callbacks
    // during the loop does not normally reallocate.
    requests.reserve(requests.size() + static_cast<size_t>(blocks) * 8 + 16);
    // Requests recorded before this run stay out of run.requests because the copy starts at this
    // index.
    const size_t firstRequest = requests.size();

    // Rate and block size reach the effect before effMainsChanged switches it on, and the
    // transport is marked playing for the run.
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    timeInfo.sampleRate = sampleRate;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid |
                     kVstPpqPosValid | kVstBarsValid;
    dispatch(effMainsChanged, 0, 1);
    readParameters(run.parameters[0]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double blockSeconds = blockSize / sampleRate;
    for (int32_t b = 0; b < blocks; ++b) {
        // Each block waits for its own deadline measured from start, so a late block does not push
        // back later ones; block 10 at 48000 Hz in blocks of 512 waits until 10 * 512 / 48000,
        // about 0.107 s.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(b * blockSeconds)));
        double firstFrame = static_cast<double>(b) * blockSize;
        for (size_t i = 0; i < frames; ++i) {
            // A 440 Hz sine at quarter amplitude on the left and its negation on the right,
            // continuous across blocks because the phase comes from the absolute frame number.
            double phase = (firstFrame + static_cast<double>(i)) * 440.0 / sampleRate;
            in[0][i] = static_cast<float>(0.25 * std::sin(6.283185307179586 * phase));
            in[1][i] = -in[0][i];
        }
        timeInfo.samplePos = firstFrame;
        // Quarter notes elapsed at the tempo: frame 96000 at 48000 Hz is 2 s, which at 120 BPM is
        // 4.0 quarters, and barStartPos rounds down to a multiple of 4, here 4.0.
        timeInfo.ppqPos = firstFrame / sampleRate * timeInfo.tempo / 60.0;
        timeInfo.barStartPos = std::floor(timeInfo.ppqPos / 4.0) * 4.0;
        effect->processReplacing(effect, inputs, outputs, blockSize);
        // Any block whose output differs from its input in either channel clears audioUnchanged
        // for the whole run.
        for (int k = 0; k < 2; ++k)
            if (std::memcmp(in[k].data(), out[k].data(), sizeof(float) * frames) != 0)
                run.audioUnchanged = false;
        readParameters(run.parameters[static_cast<size_t>(b) + 1]);
        run.blocksPlayed = b + 1;
    }
    // The effect is switched off before the copy, so requests it makes while switching off are
    // part of run.requests.
    dispatch(effMainsChanged, 0, 0);
    run.requests.assign(requests.begin() + static_cast<std::ptrdiff_t>(firstRequest),
                        requests.end());
    return run;
}

namespace {

// " NAME xCOUNT" per opcode, by name; " none" for no requests.
std::string requestCounts(const std::vector<HostRequest>& requests) {
    // A std::map keeps names sorted, so opcodes come out alphabetically, e.g. " audioMasterGetTime
    // x3 audioMasterIdle x1".
    std::map<std::string, size_t> counts;
    for (const auto& r : requests) ++counts[hostOpcodeName(r.opcode)];
    if (counts.empty()) return " none";
    std::string out;
    for (const auto& c : counts) out += " " + c.first + " x" + std::to_string(c.second);
    return out;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Names the set bits in table order, separated by single spaces; bits missing from the table are
// left out, and no set bits give an empty string.
std::string flagNames(int32_t flags) {
    static const std::pair<int32_t, const char*> names[] = {
        {effFlagsHasEditor, "HasEditor"},
        {effFlagsHasClip, "HasClip"},
        {effFlagsHasVu, "HasVu"},
        {effFlagsCanMono, "CanMono"},
        {effFlagsCanReplacing, "CanReplacing"},
        {effFlagsProgramChunks, "ProgramChunks"},
        {effFlagsIsSynth, "IsSynth"},
        {effFlagsNoSoundInStop, "NoSoundInStop"},
        {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string out;
    for (const auto& n : names)
        if (flags & n.first) out += (out.empty() ? "" : " ") + std::string(n.second);
    return out;
}

// Four characters from the most significant byte down; bytes outside printable ASCII become '?'.
std::string fourCC(int32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Processes one block of a known signal and answers whether every sample
// came back unchanged.
template <typename F>
bool passesThrough(AEffect* effect, bool doublePrecision) {
    const int32_t frames = 64;
    // The larger of the two counts, so every channel index the plug-in may touch on either side
    // has a buffer; zero channels or more than 64 answer false without processing.
    int32_t channels = effect->numInputs > effect->numOutputs ? effect->numInputs
                                                              : effect->numOutputs;
    if (channels <= 0 || channels > 64) return false;
    std::vector<std::vector<F>> in(channels, std::vector<F>(frames)),
        out(channels, std::vector<F>(frames, F(-7)));
    std::vector<F*> inPtr(channels), outPtr(channels);
    for (int32_t k = 0; k < channels; ++k) {
        for (int32_t i = 0; i < frames; ++i)
            in[k][i] = static_cast<F>(std::sin(0.1 * i + k) * 0.5 + 1e-7 * i);
        inPtr[k] = in[k].data();
        outPtr[k] = out[k].data();
    }
    if (doublePrecision) {
        if (!effect->processDoubleReplacing) return false;
        // The casts only reinterpret the pointer arrays; describePlugin pairs double with
        // doublePrecision true and float with false.
        effect->processDoubleReplacing(effect, reinterpret_cast<double**>(inPtr.data()),
                                       reinterpret_cast<double**>(outPtr.data()), frames);
    } else {
        if (!effect->processReplacing) return false;
        effect->processReplacing(effect, reinterpret_cast<float**>(inPtr.data()),
                                 reinterpret_cast<float**>(outPtr.data()), frames);
    }
    // Only channels present on both sides are compared: with 1 input and 2 outputs just channel 0
    // is checked.
    int32_t compared = effect->numInputs < effect->numOutputs ? effect->numInputs
                                                              : effect->numOutputs;
    for (int32_t k = 0; k < compared; ++k)
        if (std::memcmp(in[k].data(), out[k].data(), sizeof(F) * frames) != 0) return false;
    return true;
}

}  // namespace

std::string describePlugin(EntryProc entry, bool* ok) {
    std::ostringstream out;
    bool fine = true;
    Host host;
    AEffect* e = host.instantiate(entry);
    if (!e) {
        out << "entry point returned no effect\n";
        if (ok) *ok = false;
        return out.str();
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(e->magic));
    out << "magic: " << fourCC(e->magic) << " (" << hex << ")\n";
    // A wrong magic marks the report not fine, but the remaining fields are still printed.
    if (e->magic != kEffectMagic) fine = false;
    out << "numPrograms: " << e->numPrograms << "\n";
    out << "numParams: " << e->numParams << "\n";
    out << "numInputs: " << e->numInputs << "\n";
    out << "numOutputs: " << e->numOutputs << "\n";
    out << "flags: " << e->flags << " (" << flagNames(e->flags) << ")\n";
    out << "uniqueID: " << e->uniqueID << "\n";
    out << "version: " << e->version << "\n";
    out << "initialDelay: " << e->initialDelay << "\n";

    // These three queries are made before effOpen.
    intptr_t identify = host.dispatch(effIdentify);
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(identify));
    out << "effIdentify: " << hex << " (" << fourCC(static_cast<int32_t>(identify)) << ")\n";
    out << "effGetVstVersion: " << host.dispatch(effGetVstVersion) << "\n";
    out << "effGetPlugCategory: " << host.dispatch(effGetPlugCategory) << "\n";

    // The effect is opened and given 48000 Hz and 512-frame blocks before the text and parameter
    // queries.
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch(effSetBlockSize, 0, 512);

    struct TextQuery {
        const char* label;
        int32_t opcode;
        int32_t capacity;
    };
    const TextQuery texts[] = {
        {"effect name", effGetEffectName, kVstMaxEffectNameLen},
        {"vendor", effGetVendorString, kVstMaxVendorStrLen},
        {"product", effGetProductString, kVstMaxProductStrLen},
        {"program name", effGetProgramName, kVstMaxProgNameLen},
    };
    for (const auto& q : texts) {
        bool overrun = false;
        // Each buffer is sized from the VST length limit for that field; an overrun on any field
        // marks the whole report not fine.
        std::string text = host.readText(q.opcode, 0, q.capacity, &overrun);
        out << q.label << ": " << quoted(text) << (overrun ? "  OVERRUN" : "") << "\n";
        if (overrun) fine = false;
    }
    out << "vendor version: " << host.dispatch(effGetVendorVersion) << "\n";

    for (int32_t i = 0; i < e->numParams; ++i) {
        bool o1 = false, o2 = false, o3 = false;
        std::string name = host.readText(effGetParamName, i, kVstMaxParamStrLen, &o1);
        std::string label = host.readText(effGetParamLabel, i, kVstMaxParamStrLen, &o2);
        std::string display = host.readText(effGetParamDisplay, i, kVstMaxParamStrLen, &o3);
        // Read through the getParameter function directly, not through the dispatcher.
        float value = e->getParameter(e, i);
        out << "parameter " << i << ": name " << quoted(name) << " label " << quoted(label)
            << " display " << quoted(display) << " value " << value
            << ((o1 || o2 || o3) ? "  OVERRUN" : "") << "\n";
        if (o1 || o2 || o3) fine = false;
    }

    const char* queries[] = {"receiveVstMidiEvent", "receiveVstEvents", "sendVstMidiEvent",
                             "sendVstEvents", "receiveVstTimeInfo", "bypass",
                             "midiProgramNames", "offline"};
    for (const char* q : queries) out << "canDo " << q << ": " << host.canDo(q) << "\n";

    // Both checks run with the effect switched on; double precision is tested only when
    // effFlagsCanDoubleReplacing is set and otherwise counts as exact.
    host.dispatch(effMainsChanged, 0, 1);
    bool floatOk = passesThrough<float>(e, false);
    bool doubleOk = (e->flags & effFlagsCanDoubleReplacing) ? passesThrough<double>(e, true)
                                                            : true;
    host.dispatch(effMainsChanged, 0, 0);
    out << "pass-through float: " << (floatOk ? "exact" : "CHANGED") << "\n";
    out << "pass-through double: " << (doubleOk ? "exact" : "CHANGED") << "\n";
    if (!floatOk || !doubleOk) fine = false;

    // Covers every request recorded by this Host since instantiate, when recording is on.
    out << "host requests:" << requestCounts(host.requests) << "\n";

    // Prints effClose's answer; close also forgets the instance, so the Host's destructor sends
    // nothing more.
    out << "effClose: " << host.close() << "\n";
    if (ok) *ok = fine;
    return out.str();
}

std::string describeRealTime(const RealTimeRun& run, int32_t counterParameter) {
    std::ostringstream out;
    out << "blocks played: " << run.blocksPlayed << "\n";
    // The counter falls back to 0 in the block that closes a second; that
    // block belongs to the second it closes.
    out << "blocks per second (parameter " << counterParameter << "):";
    long previous = -1;
    bool any = false;
    for (const auto& row : run.parameters) {
        // A counter index outside the rows ends the loop at once and the report says none.
        if (counterParameter < 0 || static_cast<size_t>(counterParameter) >= row.size()) break;
        // Read in hundredths: 0.37 becomes 37. A drop such as 86 followed by 0 prints previous + 1
        // = 87, the second's blocks counting the one that reset the counter; previous > 0 skips
        // the first row and drops from zero.
        long value = std::lround(row[static_cast<size_t>(counterParameter)] * 100.0);
        if (previous > 0 && value < previous) {
            out << " " << previous + 1;
            any = true;
        }
        previous = value;
    }
    out << (any ? "" : " none") << "\n";
    out << "pass-through: " << (run.audioUnchanged ? "exact" : "CHANGED") << "\n";
    out << "host requests while playing:" << requestCounts(run.requests) << "\n";
    return out.str();
}

}  // namespace vsthost
