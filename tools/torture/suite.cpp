/*
 * Runs cases against a plug-in reached through its entry point and prints, then optionally files,
 * each outcome. Instance wraps the plug-in's record, and each of its calls counts toward the Case,
 * marks itself in a per-thread slot of the current Channel so another thread can name calls in
 * progress, and checks the floating-point control state around the call. Case gathers failures,
 * notes and a skip reason under a lock and turns them into a CaseResult. runBlock feeds
 * guard-padded buffers to the process functions and checks every sample by its bits. runSuite runs
 * each selected case through runIsolated, and runChildCase leaves one case's result as text in the
 * channel for decodeResult to read back.
 */
#include "suite.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace torture {

namespace {

// Each case keeps at most this many failure texts plus one "(more)" marker, and at most this many
// distinct notes.
constexpr size_t kTextsKept = 6;
// Samples appended after the frames of every channel buffer and filled with a guard pattern; any
// change there is a write past the block.
constexpr int kGuardSamples = 8;
// More channels than this is not a record any host would accept.
constexpr int32_t kMaxChannels = 256;

}  // namespace

// Built once on first use and handed out by reference.
const std::vector<std::string>& groupNames() {
    static const std::vector<std::string> names = {
        "lifecycle", "process", "numbers", "protocol", "parameters", "state",
        "sweeps",    "threads", "editor",  "resources", "soak"};
    return names;
}

// The largest int32 prints as "INT_MAX" rather than ten digits; every other index prints in
// decimal.
std::string indexText(int32_t index) {
    if (index == std::numeric_limits<int32_t>::max()) return "INT_MAX";
    return std::to_string(index);
}

// --- calls in progress ------------------------------------------------------

namespace {

// current starts at this process's own channel. threadSlot is per thread and stays -1 until that
// thread's first CallMark.
Channel privateChannel;
Channel* current = &privateChannel;
thread_local int threadSlot = -1;

}  // namespace

Channel& channel() { return *current; }
// Passing null returns to the private channel, so a caller can switch back without knowing its
// address.
void useChannel(Channel* shared) { current = shared ? shared : &privateChannel; }

// Opcode N names table entry N. Negative numbers and numbers past the table's end get the fixed
// phrase, so the result can always be printed.
const char* effectOpcodeName(int32_t opcode) {
    static const char* const names[] = {
        "effOpen", "effClose", "effSetProgram", "effGetProgram", "effSetProgramName",
        "effGetProgramName", "effGetParamLabel", "effGetParamDisplay", "effGetParamName",
        "effGetVu", "effSetSampleRate", "effSetBlockSize", "effMainsChanged", "effEditGetRect",
        "effEditOpen", "effEditClose", "effEditDraw", "effEditMouse", "effEditKey",
        "effEditIdle", "effEditTop", "effEditSleep", "effIdentify", "effGetChunk",
        "effSetChunk", "effProcessEvents", "effCanBeAutomated", "effString2Parameter",
        "effGetNumProgramCategories", "effGetProgramNameIndexed", "effCopyProgram",
        "effConnectInput", "effConnectOutput", "effGetInputProperties",
        "effGetOutputProperties", "effGetPlugCategory", "effGetCurrentPosition",
        "effGetDestinationBuffer", "effOfflineNotify", "effOfflinePrepare", "effOfflineRun",
        "effProcessVarIo", "effSetSpeakerArrangement", "effSetBlockSizeAndSampleRate",
        "effSetBypass", "effGetEffectName", "effGetErrorText", "effGetVendorString",
        "effGetProductString", "effGetVendorVersion", "effVendorSpecific", "effCanDo",
        "effGetTailSize", "effIdle", "effGetIcon", "effSetViewPosition",
        "effGetParameterProperties", "effKeysRequired", "effGetVstVersion", "effEditKeyDown",
        "effEditKeyUp", "effSetEditKnobMode", "effGetMidiProgramName",
        "effGetCurrentMidiProgram", "effGetMidiProgramCategory", "effHasMidiProgramsChanged",
        "effGetMidiKeyName", "effBeginSetProgram", "effEndSetProgram",
        "effGetSpeakerArrangement", "effShellGetNextPlugin", "effStartProcess",
        "effStopProcess", "effSetTotalSampleToProcess", "effSetPanLaw", "effBeginLoadBank",
        "effBeginLoadProgram", "effSetProcessPrecision", "effGetNumMidiInputChannels",
        "effGetNumMidiOutputChannels"};
    if (opcode >= 0 && static_cast<size_t>(opcode) < sizeof names / sizeof names[0])
        return names[opcode];
    return "an unknown opcode";
}

namespace {
std::function<void()> libraryRelease;
}

void setPluginLibraryRelease(std::function<void()> release) { libraryRelease = std::move(release); }

// The release is cleared after it runs, so it runs at most once per setPluginLibraryRelease and a
// second call does nothing.
void releasePluginLibrary() {
    if (libraryRelease) libraryRelease();
    libraryRelease = nullptr;
}

// A thread takes a slot on its first mark and keeps it. Slots are dealt round robin modulo
// Channel::kSlots, so with more threads than slots two threads share one. For a dispatcher call
// the text reads, for example, "dispatcher (effOpen, index 0)", and snprintf cuts it to the slot's
// field. The text is written before busy is raised.
CallMark::CallMark(const char* what, int32_t opcode, int32_t index) {
    Channel& ch = channel();
    if (threadSlot < 0)
        threadSlot = static_cast<int>(ch.nextSlot.fetch_add(1) % Channel::kSlots);
    slot = &ch.slots[threadSlot];
    if (opcode >= 0)
        std::snprintf(slot->text, sizeof slot->text, "%s (%s, index %d)", what,
                      effectOpcodeName(opcode), static_cast<int>(index));
    else
        std::snprintf(slot->text, sizeof slot->text, "%s", what);
    slot->busy.store(1);
}

CallMark::~CallMark() { slot->busy.store(0); }

// Null both for a thread that has never marked a call and for one whose call has ended.
const CallSlot* callOfThisThread() {
    if (threadSlot < 0) return nullptr;
    const CallSlot* s = &channel().slots[threadSlot];
    return s->busy.load() ? s : nullptr;
}

// Each busy slot's text is copied into a buffer one byte longer and terminated there, so a text
// that fills its whole field still ends. Entries join with "; ", as in "getParameter; dispatcher
// (effIdle, index 0)"; with no busy slot the result is empty.
std::string callsInProgress(const Channel& ch) {
    std::string list;
    for (const CallSlot& s : ch.slots) {
        if (!s.busy.load()) continue;
        char text[sizeof s.text + 1];
        std::memcpy(text, s.text, sizeof s.text);
        text[sizeof s.text] = 0;
        list += (list.empty() ? "" : "; ") + std::string(text);
    }
    return list;
}

// On any change this records one failure naming the call with both MXCSR and both x87 values. It
// then writes the earlier state back, so the change does not carry into later calls and their own
// checks.
FpCheck::~FpCheck() {
    FpState after = readFpState();
    if (after == before) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s changed the floating-point control state: MXCSR 0x%04X to 0x%04X, x87 "
                  "control word 0x%04X to 0x%04X",
                  call, static_cast<unsigned>(before.mxcsr), static_cast<unsigned>(after.mxcsr),
                  static_cast<unsigned>(before.x87), static_cast<unsigned>(after.x87));
    c.fail(text);
    writeFpState(before);
}

// --- Case ------------------------------------------------------------------

void Case::fail(const std::string& what) {
    // broken counts every failure, including those whose text is dropped. So a case that fails ten
    // times keeps the first six texts, one "(more)" marker, and a count of ten.
    ++broken;
    std::lock_guard<std::mutex> hold(lock);
    if (failures.size() < kTextsKept)
        failures.push_back(what);
    else if (failures.size() == kTextsKept)
        failures.push_back("(more)");
}

// Identical texts are kept once, so a note raised on every block appears a single time. Past six
// distinct notes, new ones are dropped with no marker.
void Case::note(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock);
    if (notes.size() < kTextsKept && std::find(notes.begin(), notes.end(), what) == notes.end())
        notes.push_back(what);
}

// True only the first time a key is offered in this case, so a caller can report a recurring
// condition once.
bool Case::first(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    keys.push_back(key);
    return true;
}

// The first reason given is kept and later ones are ignored.
void Case::skip(const std::string& reason) {
    std::lock_guard<std::mutex> hold(lock);
    if (skipReason.empty()) skipReason = reason;
}

// Any broken invariant makes the outcome failed even when a skip reason is also set, and a skip
// reason alone makes it skipped. Otherwise the outcome keeps CaseResult's default. The lists are
// copied under the lock, so the result is a snapshot.
CaseResult Case::result() const {
    std::lock_guard<std::mutex> hold(lock);
    CaseResult r;
    r.calls = calls.load();
    r.invariantsBroken = broken.load();
    r.bytesLost = bytesLost.load();
    r.failures = failures;
    r.notes = notes;
    r.skipReason = skipReason;
    if (r.invariantsBroken)
        r.outcome = Outcome::failed;
    else if (!skipReason.empty())
        r.outcome = Outcome::skipped;
    return r;
}

// --- Instance --------------------------------------------------------------

Instance::Instance(Case& c, vsthost::EntryProc entry) : c(c), entryPoint(entry) {
    // A long run would keep every request; only their count matters here.
    host.recordRequests = false;
    // From level 4, each process call is bracketed by enterProcess and leaveProcess.
    watch = c.atLevel(4);
    ++c.calls;
    {
        // The braces end the mark and the floating-point check as soon as the entry point returns.
        CallMark mark("the entry point", -1, 0);
        FpCheck fp(c, "the entry point");
        effect = host.instantiate(entry);
    }
    if (!effect) {
        c.fail("the entry point returned no effect");
        return;
    }
    // The record as first seen; checkRecord compares later states against this copy.
    seen = *effect;
    // With effect cleared, every later Instance method returns at once without calling the
    // plug-in.
    if (effect->magic != kEffectMagic) {
        c.fail("the record's magic is not VstP");
        host.effect = nullptr;  // not a record this host may call
        effect = nullptr;
        return;
    }
    if (!effect->dispatcher) {
        c.fail("the record has no dispatcher");
        host.effect = nullptr;
        effect = nullptr;
        return;
    }
    // Channel counts out of range fail but leave the instance usable; runBlock clamps the counts
    // it allocates for into 0 to kMaxChannels.
    if (seen.numInputs < 0 || seen.numOutputs < 0 || seen.numInputs > kMaxChannels ||
        seen.numOutputs > kMaxChannels)
        c.fail("the record announces " + std::to_string(seen.numInputs) + " inputs and " +
               std::to_string(seen.numOutputs) + " outputs");
    if (seen.numParams < 0) c.fail("the record announces a negative parameter count");
}

Instance::~Instance() { close(); }

// effOpen marks the instance open so start sends it only once. A sample rate is kept only when
// positive, and afterProcess uses it to work out real time.
void Instance::track(int32_t opcode, float rate, intptr_t value) {
    if (opcode == effOpen) opened = true;
    if (opcode == effSetSampleRate && rate > 0.0f) sampleRate = rate;
    (void)value;
}

intptr_t Instance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt) {
    // With no record, every opcode answers 0 and no call is counted.
    if (!effect) return 0;
    ++c.calls;
    track(opcode, opt, value);
    CallMark mark("dispatcher", opcode, index);
    FpCheck fp(c, effectOpcodeName(opcode));
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Without a record or a getParameter function the result is 0.0f and no call is counted.
float Instance::get(int32_t index) {
    if (!effect || !effect->getParameter) return 0.0f;
    ++c.calls;
    CallMark mark("getParameter", -1, index);
    FpCheck fp(c, "getParameter");
    return effect->getParameter(effect, index);
}

void Instance::set(int32_t index, float value) {
    if (!effect || !effect->setParameter) return;
    ++c.calls;
    CallMark mark("setParameter", -1, index);
    FpCheck fp(c, "setParameter");
    effect->setParameter(effect, index, value);
}

void Instance::afterProcess(const char* what, int32_t frames, double seconds) {
    RealTimeEvent events[16];
    // At most 16 events are taken per block, and each becomes its own failure naming the function
    // and its caller.
    size_t n = takeRealTimeEvents(events, 16);
    for (size_t i = 0; i < n; ++i)
        c.fail(std::string(what) + " called " + events[i].function + " on the audio thread, from " +
               describeAddress(events[i].caller));
    // A block must be done well within its own length for a host to keep up;
    // the floor keeps a busy machine from being taken for a slow plug-in.
    const double realTime = frames > 0 && sampleRate > 0.0 ? frames / sampleRate : 0.0;
    // At 44100 Hz a 512-frame block lasts about 0.0116 s, and 20 times that is 0.23 s, so the 1 s
    // floor decides. A 441000-frame block lasts 10 s and fails only past 200 s. With no known rate
    // realTime is 0, any block over 1 s fails, and the ratio prints as 0.
    if (seconds > 1.0 && seconds > 20.0 * realTime) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "%s of %d frames took %.3f s, %.0f times the block's real time", what,
                      static_cast<int>(frames), seconds, realTime > 0 ? seconds / realTime : 0.0);
        c.fail(text);
    }
}

// The timed span includes the floating-point check as well as the plug-in. enterProcess and
// leaveProcess bracket only the plug-in's call, and afterProcess runs while the mark is still
// held.
void Instance::processFloat(float** inputs, float** outputs, int32_t frames) {
    if (!effect || !effect->processReplacing) return;
    ++c.calls;
    CallMark mark("processReplacing", -1, frames);
    const auto start = std::chrono::steady_clock::now();
    {
        FpCheck fp(c, "processReplacing");
        if (watch) enterProcess();
        effect->processReplacing(effect, inputs, outputs, frames);
        if (watch) leaveProcess();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    afterProcess("processReplacing", frames, took.count());
}

void Instance::processDouble(double** inputs, double** outputs, int32_t frames) {
    if (!effect || !effect->processDoubleReplacing) return;
    ++c.calls;
    CallMark mark("processDoubleReplacing", -1, frames);
    const auto start = std::chrono::steady_clock::now();
    {
        FpCheck fp(c, "processDoubleReplacing");
        if (watch) enterProcess();
        effect->processDoubleReplacing(effect, inputs, outputs, frames);
        if (watch) leaveProcess();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    afterProcess("processDoubleReplacing", frames, took.count());
}

// effect is cleared afterwards, so the destructor's close after an explicit one does nothing.
void Instance::close() {
    if (!effect) return;
    ++c.calls;
    {
        CallMark mark("dispatcher", effClose, 0);
        FpCheck fp(c, "effClose");
        host.close();
    }
    effect = nullptr;
}

// The order kept here is open once per instance, then sample rate, then block size, then resume;
// the block size travels in value.
void Instance::start(double rate, int32_t block) {
    if (!opened) dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, block);
    resume();
}

// Only the first differing field in this fixed order is reported per call, so a step that changes
// both dispatcher and numParams names dispatcher alone.
void Instance::checkRecord(const char* step) {
    if (!effect) return;
    std::string what;
    if (effect->magic != kEffectMagic) what = "magic";
    else if (effect->dispatcher != seen.dispatcher) what = "dispatcher";
    else if (effect->getParameter != seen.getParameter) what = "getParameter";
    else if (effect->setParameter != seen.setParameter) what = "setParameter";
    else if (effect->processReplacing != seen.processReplacing) what = "processReplacing";
    else if (effect->numParams != seen.numParams) what = "numParams";
    else if (effect->numPrograms != seen.numPrograms) what = "numPrograms";
    else if (effect->uniqueID != seen.uniqueID) what = "uniqueID";
    else if (effect->object != seen.object) what = "object";
    if (!what.empty()) c.fail(std::string(step) + ": the record's " + what + " changed");
    if (effect->numInputs != seen.numInputs || effect->numOutputs != seen.numOutputs) {
        // Allowed to a plug-in that tells the host (audioMasterIOChanged);
        // a strict host holds it to the counts it first saw.
        if (c.atLevel(7) && host.requestCount.load() == 0)
            c.fail(std::string(step) + ": the channel counts changed");
        else
            c.note(std::string(step) + ": the channel counts changed");
    }
}

void Instance::checkParameters(const char* step) {
    checkRecord(step);
    // Every read goes through get, so each counts as a call and runs under its own mark and
    // floating-point check.
    for (int32_t i = 0; i < numParams(); ++i) {
        float v = get(i);
        // A non-finite read fails every time. A finite read outside 0 to 1 is noted once per index
        // per case, under a key such as "range 5" for index 5.
        if (!std::isfinite(v)) {
            c.fail(std::string(step) + ": parameter " + indexText(i) + " reads " +
                   std::to_string(v));
        } else if ((v < 0.0f || v > 1.0f) && c.first("range " + indexText(i))) {
            // A host treats every value as normalised; the plug-in's own
            // values outside 0 to 1 are reported, not failed: some
            // plug-ins show counters this way on purpose.
            c.note("parameter " + indexText(i) + " reads outside 0 to 1 (" + std::to_string(v) +
                   ")");
        }
    }
}

std::string Instance::readText(int32_t opcode, int32_t index, int32_t capacity,
                               const char* step, intptr_t value) {
    // One byte more than capacity for the terminator, so a capacity of 63 gives a 64-byte buffer.
    const size_t size = static_cast<size_t>(capacity) + 1;
    vsthost::Guarded g = vsthost::callGuarded(
        size, [&](void* buffer) { return dispatch(opcode, index, value, buffer, 0.0f); });
    std::string where = std::string(step) + ": opcode " + std::to_string(opcode) + " index " +
                        indexText(index);
    // A write past the buffer takes precedence over a missing terminator, so one call yields at
    // most one failure. The text is returned either way.
    if (g.guardsChanged)
        c.fail(where + " wrote past its " + std::to_string(size) + "-byte buffer (" +
               std::to_string(g.guardsChanged) + " guard bytes changed)");
    else if (!g.terminated)
        c.fail(where + " left its " + std::to_string(size) + "-byte buffer unterminated");
    return g.text();
}

std::vector<unsigned char> Instance::saveChunk(const char* step, bool preset) {
    void* data = nullptr;
    // preset sends index 1, otherwise 0.
    intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    // A zero or negative size means no chunk and is not a failure.
    if (size <= 0) return {};
    if (!data) {
        c.fail(std::string(step) + ": effGetChunk answered " + std::to_string(size) +
               " bytes but no data");
        return {};
    }
    // Anything over 2^28 bytes (268,435,456) is failed and not copied.
    if (size > (intptr_t(1) << 28)) {
        c.fail(std::string(step) + ": effGetChunk answered " + std::to_string(size) + " bytes");
        return {};
    }
    // The bytes are copied out, so the result does not depend on memory the plug-in still holds.
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// --- blocks ----------------------------------------------------------------

namespace {

// Per sample type: fill marks output not yet written, guard marks samples past the block, and
// denormal is a value below the type's smallest normal number. Samples are compared through
// bitsOf, never with ==.
template <typename T>
struct SampleBits;
template <>
struct SampleBits<float> {
    using Bits = uint32_t;
    static constexpr Bits fill = 0x7FBADBADu;   // a signalling NaN no arithmetic yields
    static constexpr Bits guard = 0x7FB0A5A5u;
    static constexpr float denormal = 1e-40f;
};
template <>
struct SampleBits<double> {
    using Bits = uint64_t;
    static constexpr Bits fill = 0x7FF4BADBADBADBADull;
    static constexpr Bits guard = 0x7FF4A5A5A5A5A5A5ull;
    static constexpr double denormal = 1e-310;
};

// memcpy reinterprets the sample without breaking aliasing rules, and Bits matches T's size in
// both specialisations.
template <typename T>
typename SampleBits<T>::Bits bitsOf(T v) {
    typename SampleBits<T>::Bits b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

template <typename T>
T fromBits(typename SampleBits<T>::Bits b) {
    T v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Every signal is built on a sine whose phase is offset by the channel, plus a ripple of at most
// 6e-6. The denormal signal scales by (frame % 5) - 2, so frame 0 gives -2 times the denormal
// value and frame 2 gives exactly zero. NaN replaces the frames where frame % 3 equals channel %
// 3, such as frames 1, 4 and 7 on channel 1. Infinity uses the same frames with the sign flipping
// every three frames: on channel 0, frame 0 is -inf, frame 3 is +inf and frame 6 is -inf.
template <typename T>
T signalSample(Signal signal, int32_t channel, int32_t frame) {
    T sine = static_cast<T>(0.5 * std::sin(0.0627 * frame + channel) + 1e-6 * (frame % 7));
    switch (signal) {
        case Signal::sine:
            return sine;
        case Signal::silence:
            return T(0);
        case Signal::denormal:
            return SampleBits<T>::denormal * static_cast<T>((frame % 5) - 2);
        case Signal::nan:
            return frame % 3 == channel % 3 ? std::numeric_limits<T>::quiet_NaN() : sine;
        case Signal::infinity:
            if (frame % 3 != channel % 3) return sine;
            return (frame / 3) % 2 ? std::numeric_limits<T>::infinity()
                                   : -std::numeric_limits<T>::infinity();
    }
    // Reached only for a Signal value the switch does not name.
    return sine;
}

template <typename T>
void runBlock(Instance& instance, const BlockPlan& plan, const char* step) {
    Case& c = instance.c;
    const int32_t n = plan.frames;
    const int32_t nin = std::clamp(instance.inputs(), 0, kMaxChannels);
    const int32_t nout = std::clamp(instance.outputs(), 0, kMaxChannels);
    // With 64 frames each channel holds 72 samples, and indices 64 to 71 are guard. A negative
    // frame count leaves only the guard samples.
    const size_t length = static_cast<size_t>(std::max(n, 0)) + kGuardSamples;
    using B = SampleBits<T>;
    const T guard = fromBits<T>(B::guard), fill = fromBits<T>(B::fill);

    std::vector<std::vector<T>> in(static_cast<size_t>(nin), std::vector<T>(length, guard));
    std::vector<std::vector<T>> out(static_cast<size_t>(nout), std::vector<T>(length, guard));
    for (int32_t k = 0; k < nin; ++k)
        for (int32_t i = 0; i < n; ++i) in[k][i] = signalSample<T>(plan.signal, k, i);
    const std::vector<std::vector<T>> original = in;
    // Only separate output buffers get fill. An in-place output starts out holding its input, so
    // an unwritten frame there cannot be told apart and shows only through the other checks.
    for (auto& channel : out) std::fill(channel.begin(), channel.begin() + (length - kGuardSamples), fill);

    // In place: the host hands the same buffers for input and output, and
    // a shared buffer starts out holding the input.
    std::vector<T*> inPtr(static_cast<size_t>(std::max(nin, 1)), nullptr);
    // Both pointer arrays have at least one entry, so data() points at real storage even for a
    // plug-in with no channels.
    std::vector<T*> outPtr(static_cast<size_t>(std::max(nout, 1)), nullptr);
    for (int32_t k = 0; k < nin; ++k) inPtr[k] = in[k].data();
    for (int32_t k = 0; k < nout; ++k)
        outPtr[k] = plan.inPlace && k < nin ? in[k].data() : out[k].data();

    if constexpr (sizeof(T) == sizeof(float))
        instance.processFloat(inPtr.data(), outPtr.data(), n);
    else
        instance.processDouble(inPtr.data(), outPtr.data(), n);

    const std::string where = std::string(step) + " (" + std::to_string(n) + " frames" +
                              (plan.inPlace ? ", in place" : "") +
                              (sizeof(T) == sizeof(double) ? ", double" : "") + ")";
    // NaN and infinity inputs are exempt from the finite-output check, because the plug-in may
    // pass them on.
    const bool finiteInput = plan.signal == Signal::sine || plan.signal == Signal::silence ||
                             plan.signal == Signal::denormal;
    const bool quietInput = c.atLevel(4) &&
                            (plan.signal == Signal::silence || plan.signal == Signal::denormal);
    for (int32_t k = 0; k < nout; ++k) {
        const T* o = outPtr[k];
        int32_t past = 0, stale = -1, nonFinite = -1, changed = -1, denormal = -1;
        // Counts every changed guard sample; for an in-place channel this is the input buffer's
        // own tail.
        for (size_t i = static_cast<size_t>(std::max(n, 0)); i < length; ++i)
            if (bitsOf(o[i]) != B::guard) ++past;
        for (int32_t i = 0; i < n; ++i) {
            if (stale < 0 && bitsOf(o[i]) == B::fill) stale = i;
            if (nonFinite < 0 && finiteInput && !std::isfinite(o[i])) nonFinite = i;
            // With passThrough set, every output with a matching input must equal it bit for bit.
            if (changed < 0 && c.options.passThrough && k < nin &&
                bitsOf(o[i]) != bitsOf(original[k][i]))
                changed = i;
            // Denormals the plug-in made itself out of silence or out of
            // denormal input: each costs a slow path in every later stage.
            if (denormal < 0 && quietInput && std::fpclassify(o[i]) == FP_SUBNORMAL &&
                !(k < nin && bitsOf(o[i]) == bitsOf(original[k][i])))
                denormal = i;
        }
        const std::string channel = " output " + std::to_string(k);
        if (past)
            c.fail(where + ":" + channel + " written past the block (" + std::to_string(past) +
                   " guard samples changed)");
        if (stale >= 0)
            c.fail(where + ":" + channel + " not written from frame " + std::to_string(stale));
        if (nonFinite >= 0)
            c.fail(where + ":" + channel + " not finite at frame " + std::to_string(nonFinite) +
                   " for finite input");
        if (changed >= 0)
            c.fail(where + ":" + channel + " differs from its input at frame " +
                   std::to_string(changed));
        if (denormal >= 0)
            c.fail(where + ":" + channel + " denormal at frame " + std::to_string(denormal) +
                   " for " + (plan.signal == Signal::silence ? "silent" : "denormal") + " input");
    }
    // Shared in-place buffers are skipped for both input checks: their contents are output by
    // design, and their tail was already checked as an output.
    for (int32_t k = 0; k < nin; ++k) {
        const bool shared = plan.inPlace && k < nout;
        int32_t past = 0, touched = -1;
        for (size_t i = static_cast<size_t>(std::max(n, 0)); i < length; ++i)
            if (bitsOf(in[k][i]) != B::guard) ++past;
        if (!shared)
            for (int32_t i = 0; i < n && touched < 0; ++i)
                if (bitsOf(in[k][i]) != bitsOf(original[k][i])) touched = i;
        if (past && !shared)
            c.fail(where + ": input " + std::to_string(k) + " written past the block");
        if (touched >= 0)
            c.fail(where + ": input " + std::to_string(k) + " of an out-of-place block changed at frame " +
                   std::to_string(touched));
    }
}

}  // namespace

// A missing process function is reported as a failure instead of being called; the record is
// checked after every block that ran.
void processBlock(Instance& instance, const BlockPlan& plan, const char* step) {
    if (!instance.effect) return;
    if (plan.doublePrecision) {
        if (!instance.effect->processDoubleReplacing) {
            instance.c.fail(std::string(step) +
                            ": double precision announced but processDoubleReplacing is null");
            return;
        }
        runBlock<double>(instance, plan, step);
    } else {
        if (!instance.effect->processReplacing) {
            instance.c.fail(std::string(step) + ": processReplacing is null");
            return;
        }
        runBlock<float>(instance, plan, step);
    }
    instance.checkRecord(step);
}

// Even blocks run out of place and odd blocks in place, so three blocks run out, in, out. With
// double support each block also runs again in double precision, giving six calls.
void processSome(Instance& instance, int32_t frames, int blocks, const char* step) {
    for (int b = 0; b < blocks; ++b) {
        BlockPlan plan;
        plan.frames = frames;
        plan.inPlace = b % 2 == 1;
        processBlock(instance, plan, step);
        if (instance.hasDouble()) {
            plan.doublePrecision = true;
            processBlock(instance, plan, step);
        }
    }
}

// --- the run ---------------------------------------------------------------

namespace {

// The result encoding is line based, so an embedded line break would split one text into a
// separate, misread line.
std::string oneLine(std::string s) {
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

// Seed 7 at index 3 gives 7 × 1000003 + 3 = 7000024. The arithmetic wraps modulo 2^32.
uint32_t seedOf(const Options& options, size_t index) {
    return options.seed * 1000003u + static_cast<uint32_t>(index);
}

CaseResult runCaseHere(const CaseDefinition& def, vsthost::EntryProc entry,
                       const Options& options, size_t index) {
    Case c(options, seedOf(options, index));
    // From level 4, a watcher that cannot start leaves a note with its reason rather than failing
    // the case.
    if (c.atLevel(4)) {
        std::string why;
        if (!watchRealTime(&why)) c.note("the audio thread is not watched: " + why);
    }
    def.body(c, entry);
    return c.result();
}

// A crash prints FAIL and a hang prints HANG, tested in that order of hang first, as in
// outcomeName.
const char* outcomeWord(const CaseResult& r) {
    if (r.hung) return "HANG";
    if (r.crashed) return "FAIL";
    switch (r.outcome) {
        case Outcome::failed: return "FAIL";
        case Outcome::skipped: return "SKIP";
        default: return "PASS";
    }
}

}  // namespace

// The first line holds the outcome as an integer, then calls, invariants broken and bytes lost.
// Each following line is one text tagged F, N or S, and END closes the record. Crash, hang, crash
// text and seconds are not carried.
std::string encodeResult(const CaseResult& r) {
    std::ostringstream out;
    out << static_cast<int>(r.outcome) << ' ' << r.calls << ' ' << r.invariantsBroken << ' '
        << r.bytesLost << '\n';
    for (const auto& f : r.failures) out << "F " << oneLine(f) << '\n';
    for (const auto& n : r.notes) out << "N " << oneLine(n) << '\n';
    if (!r.skipReason.empty()) out << "S " << oneLine(r.skipReason) << '\n';
    out << "END\n";
    return out.str();
}

bool decodeResult(const std::string& text, CaseResult* r) {
    std::istringstream in(text);
    int outcome = 0;
    // Lists are appended to, so r should start empty.
    if (!(in >> outcome >> r->calls >> r->invariantsBroken >> r->bytesLost)) return false;
    r->outcome = static_cast<Outcome>(outcome);
    std::string line;
    // Discards the rest of the counts line.
    std::getline(in, line);
    // substr(2) drops the tag and its space. Lines shorter than two characters are ignored.
    // Without END the result is false, which is how a cut-off text is rejected.
    while (std::getline(in, line)) {
        if (line == "END") return true;
        if (line.size() < 2) continue;
        std::string body = line.substr(2);
        if (line[0] == 'F') r->failures.push_back(body);
        if (line[0] == 'N') r->notes.push_back(body);
        if (line[0] == 'S') r->skipReason = body;
    }
    return false;
}

int runChildCase(vsthost::EntryProc entry, const Options& options) {
    const std::vector<CaseDefinition> cases = allCases();
    // Exit code 2 means the case could not be set up; 0 means a result was stored.
    if (options.childCase < 0 || static_cast<size_t>(options.childCase) >= cases.size())
        return 2;
    if (!prepareCaseProcess(options)) return 2;
    const size_t index = static_cast<size_t>(options.childCase);
    CaseResult r = runCaseHere(cases[index], entry, options, index);
    std::string text = encodeResult(r);
    Channel& ch = channel();
    // Text longer than the channel's buffer is cut, and decodeResult then rejects it because END
    // is missing. The length is stored only after the bytes are in place.
    const size_t n = std::min(text.size(), sizeof ch.result);
    std::memcpy(ch.result, text.data(), n);
    ch.resultLength.store(static_cast<uint32_t>(n));
    return 0;
}

int runSuite(vsthost::EntryProc entry, const Options& options, std::FILE* out) {
    auto selected = [&](const std::string& group) {
        // An empty group list selects every group.
        if (options.groups.empty()) return true;
        return std::find(options.groups.begin(), options.groups.end(), group) !=
               options.groups.end();
    };
    uint64_t calls = 0, broken = 0, lost = 0, crashes = 0, hangs = 0;
    int passed = 0, failed = 0, skipped = 0, tried = 0;
    std::vector<CaseReport> reports;
    const std::vector<CaseDefinition> cases = allCases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const CaseDefinition& def = cases[index];
        if (!selected(def.group)) continue;
        const std::string label = def.group + ": " + def.name;
        CaseResult r;
        // A case above the chosen level is reported as skipped without running, and does not count
        // as tried.
        if (def.level > options.level) {
            r.outcome = Outcome::skipped;
            r.skipReason = "a level " + std::to_string(def.level) + " case (run with --level " +
                           std::to_string(def.level) + " or higher)";
        } else {
            // Soak cases get their soak time added, so a 30 s timeout and 600 s of soak give 630
            // s.
            const unsigned limit =
                options.timeoutSeconds +
                (def.group == "soak" ? static_cast<unsigned>(options.soakSeconds) : 0u);
            // Flushes everything printed so far before the case starts.
            std::fflush(out);
            const auto start = std::chrono::steady_clock::now();
            r = runIsolated(options, index, limit,
                            [&] { return runCaseHere(def, entry, options, index); });
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Wall time measured here replaces whatever time the result carried.
            r.seconds = took.count();
            ++tried;
        }
        calls += r.calls;
        broken += r.invariantsBroken;
        lost += r.bytesLost;
        char time[32] = "";
        // Only cases that ran get a time.
        if (def.level <= options.level)
            std::snprintf(time, sizeof time, "  [%.2f s]", r.seconds);
        if (r.crashed || r.hung) {
            ++failed;
            // A crash or hang counts as failed and also as a crash or a hang.
            r.crashed ? ++crashes : ++hangs;
            std::fprintf(out, "%s  %s%s\n      - %s: %s\n", outcomeWord(r), label.c_str(),
                         time, r.hung ? "hung" : "crashed", r.crash.c_str());
        } else if (r.outcome == Outcome::failed) {
            ++failed;
            std::fprintf(out, "FAIL  %s%s\n", label.c_str(), time);
        } else if (r.outcome == Outcome::skipped) {
            ++skipped;
            std::fprintf(out, "SKIP  %s: skipped: %s\n", label.c_str(), r.skipReason.c_str());
        } else {
            ++passed;
            std::fprintf(out, "PASS  %s%s\n", label.c_str(), time);
        }
        for (const auto& f : r.failures) std::fprintf(out, "      - %s\n", f.c_str());
        for (const auto& n : r.notes) std::fprintf(out, "      note: %s\n", n.c_str());
        std::fflush(out);
        reports.push_back(CaseReport{def.group, def.name, def.level, r});
    }
    std::fprintf(out,
                 "\nlevel: %d of %d\ncalls made: %llu\ncases tried: %d (%d passed, %d failed, %d "
                 "skipped)\ncrashes: %llu\nhangs: %llu\ninvariants broken: %llu\nbytes lost: "
                 "%llu\nresult: %s\n",
                 options.level, kMaxLevel, static_cast<unsigned long long>(calls), tried, passed,
                 failed, skipped, static_cast<unsigned long long>(crashes),
                 static_cast<unsigned long long>(hangs), static_cast<unsigned long long>(broken),
                 static_cast<unsigned long long>(lost), failed ? "FAIL" : "PASS");
    std::fflush(out);
    bool written = true;
    if (!options.jsonPath.empty() && !writeJson(options.jsonPath, options, reports)) {
        std::fprintf(stderr, "torture: cannot write %s\n", options.jsonPath.c_str());
        written = false;
    }
    if (!options.junitPath.empty() && !writeJunit(options.junitPath, options, reports)) {
        std::fprintf(stderr, "torture: cannot write %s\n", options.junitPath.c_str());
        written = false;
    }
    // Exit code 2 for an unwritable report takes precedence over test failures; otherwise 1 if any
    // case failed, else 0.
    if (!written) return 2;
    return failed ? 1 : 0;
}

}  // namespace torture
