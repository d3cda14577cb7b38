#include "suite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace torture {

namespace {

constexpr size_t kTextsKept = 6;
constexpr int kGuardBytes = 16;
constexpr unsigned char kGuardByte = 0xA5;
constexpr int kGuardSamples = 8;
// More channels than this is not a record any host would accept.
constexpr int32_t kMaxChannels = 256;

}  // namespace

const std::vector<std::string>& groupNames() {
    static const std::vector<std::string> names = {"lifecycle", "process", "parameters",
                                                   "state",     "editor",  "soak"};
    return names;
}

std::string indexText(int32_t index) {
    if (index == std::numeric_limits<int32_t>::max()) return "INT_MAX";
    return std::to_string(index);
}

// --- Case ------------------------------------------------------------------

void Case::fail(const std::string& what) {
    ++broken;
    std::lock_guard<std::mutex> hold(lock);
    if (failures.size() < kTextsKept)
        failures.push_back(what);
    else if (failures.size() == kTextsKept)
        failures.push_back("(more)");
}

void Case::note(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock);
    if (notes.size() < kTextsKept && std::find(notes.begin(), notes.end(), what) == notes.end())
        notes.push_back(what);
}

void Case::skip(const std::string& reason) {
    std::lock_guard<std::mutex> hold(lock);
    if (skipReason.empty()) skipReason = reason;
}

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

Instance::Instance(Case& c, vsthost::EntryProc entry) : c(c) {
    // A long run would keep every request; only their count matters here.
    host.recordRequests = false;
    ++c.calls;
    effect = host.instantiate(entry);
    if (!effect) {
        c.fail("the entry point returned no effect");
        return;
    }
    seen = *effect;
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
    if (seen.numInputs < 0 || seen.numOutputs < 0 || seen.numInputs > kMaxChannels ||
        seen.numOutputs > kMaxChannels)
        c.fail("the record announces " + std::to_string(seen.numInputs) + " inputs and " +
               std::to_string(seen.numOutputs) + " outputs");
    if (seen.numParams < 0) c.fail("the record announces a negative parameter count");
}

Instance::~Instance() { close(); }

intptr_t Instance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt) {
    if (!effect) return 0;
    ++c.calls;
    if (opcode == effOpen) opened = true;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

float Instance::get(int32_t index) {
    if (!effect || !effect->getParameter) return 0.0f;
    ++c.calls;
    return effect->getParameter(effect, index);
}

void Instance::set(int32_t index, float value) {
    if (!effect || !effect->setParameter) return;
    ++c.calls;
    effect->setParameter(effect, index, value);
}

void Instance::processFloat(float** inputs, float** outputs, int32_t frames) {
    if (!effect || !effect->processReplacing) return;
    ++c.calls;
    effect->processReplacing(effect, inputs, outputs, frames);
}

void Instance::processDouble(double** inputs, double** outputs, int32_t frames) {
    if (!effect || !effect->processDoubleReplacing) return;
    ++c.calls;
    effect->processDoubleReplacing(effect, inputs, outputs, frames);
}

void Instance::close() {
    if (!effect) return;
    ++c.calls;
    host.close();
    effect = nullptr;
}

void Instance::start(double rate, int32_t block) {
    if (!opened) dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, block);
    resume();
}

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
    if (effect->numInputs != seen.numInputs || effect->numOutputs != seen.numOutputs)
        c.note(std::string(step) + ": the channel counts changed");
}

void Instance::checkParameters(const char* step) {
    checkRecord(step);
    for (int32_t i = 0; i < numParams(); ++i) {
        float v = get(i);
        if (!std::isfinite(v)) {
            c.fail(std::string(step) + ": parameter " + indexText(i) + " reads " +
                   std::to_string(v));
        } else if (v < 0.0f || v > 1.0f) {
            c.note("parameter " + indexText(i) + " reads outside 0 to 1");
        }
    }
}

std::string Instance::readText(int32_t opcode, int32_t index, int32_t capacity,
                               const char* step, intptr_t value) {
    const size_t size = static_cast<size_t>(capacity) + 1;
    std::vector<unsigned char> buffer(size + kGuardBytes, kGuardByte);
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size), 0);
    dispatch(opcode, index, value, buffer.data(), 0.0f);
    size_t changed = 0;
    for (size_t i = size; i < buffer.size(); ++i)
        if (buffer[i] != kGuardByte) ++changed;
    bool terminated = std::memchr(buffer.data(), 0, size) != nullptr;
    std::string where = std::string(step) + ": opcode " + std::to_string(opcode) + " index " +
                        indexText(index);
    if (changed)
        c.fail(where + " wrote past its " + std::to_string(size) + "-byte buffer (" +
               std::to_string(changed) + " guard bytes changed)");
    else if (!terminated)
        c.fail(where + " left its " + std::to_string(size) + "-byte buffer unterminated");
    buffer[size - 1] = 0;
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

std::vector<unsigned char> Instance::saveChunk(const char* step, bool preset) {
    void* data = nullptr;
    intptr_t size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0) return {};
    if (!data) {
        c.fail(std::string(step) + ": effGetChunk answered " + std::to_string(size) +
               " bytes but no data");
        return {};
    }
    if (size > (intptr_t(1) << 28)) {
        c.fail(std::string(step) + ": effGetChunk answered " + std::to_string(size) + " bytes");
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// --- blocks ----------------------------------------------------------------

namespace {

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
    return sine;
}

template <typename T>
void runBlock(Instance& instance, const BlockPlan& plan, const char* step) {
    Case& c = instance.c;
    const int32_t n = plan.frames;
    const int32_t nin = std::clamp(instance.inputs(), 0, kMaxChannels);
    const int32_t nout = std::clamp(instance.outputs(), 0, kMaxChannels);
    const size_t length = static_cast<size_t>(std::max(n, 0)) + kGuardSamples;
    using B = SampleBits<T>;
    const T guard = fromBits<T>(B::guard), fill = fromBits<T>(B::fill);

    std::vector<std::vector<T>> in(static_cast<size_t>(nin), std::vector<T>(length, guard));
    std::vector<std::vector<T>> out(static_cast<size_t>(nout), std::vector<T>(length, guard));
    for (int32_t k = 0; k < nin; ++k)
        for (int32_t i = 0; i < n; ++i) in[k][i] = signalSample<T>(plan.signal, k, i);
    const std::vector<std::vector<T>> original = in;
    for (auto& channel : out) std::fill(channel.begin(), channel.begin() + (length - kGuardSamples), fill);

    // In place: the host hands the same buffers for input and output, and
    // a shared buffer starts out holding the input.
    std::vector<T*> inPtr(static_cast<size_t>(std::max(nin, 1)), nullptr);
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
    const bool finiteInput = plan.signal == Signal::sine || plan.signal == Signal::silence ||
                             plan.signal == Signal::denormal;
    for (int32_t k = 0; k < nout; ++k) {
        const T* o = outPtr[k];
        int32_t past = 0, stale = -1, nonFinite = -1, changed = -1;
        for (size_t i = static_cast<size_t>(std::max(n, 0)); i < length; ++i)
            if (bitsOf(o[i]) != B::guard) ++past;
        for (int32_t i = 0; i < n; ++i) {
            if (stale < 0 && bitsOf(o[i]) == B::fill) stale = i;
            if (nonFinite < 0 && finiteInput && !std::isfinite(o[i])) nonFinite = i;
            if (changed < 0 && c.options.passThrough && k < nin &&
                bitsOf(o[i]) != bitsOf(original[k][i]))
                changed = i;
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
    }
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

int runSuite(vsthost::EntryProc entry, const Options& options, std::FILE* out) {
    auto selected = [&](const std::string& group) {
        if (options.groups.empty()) return true;
        return std::find(options.groups.begin(), options.groups.end(), group) !=
               options.groups.end();
    };
    uint64_t calls = 0, broken = 0, lost = 0, crashes = 0;
    int passed = 0, failed = 0, skipped = 0, tried = 0;
    const std::vector<CaseDefinition> cases = allCases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const CaseDefinition& def = cases[index];
        if (!selected(def.group)) continue;
        const std::string label = def.group + ": " + def.name;
        const uint32_t seed = options.seed * 1000003u + static_cast<uint32_t>(index);
        bool crashed = false;
        std::string why;
        // Generous: a case that takes this long hangs.
        const unsigned limit =
            300 + (def.group == "soak" ? static_cast<unsigned>(options.soakSeconds) : 0u);
        std::fflush(out);
        CaseResult r = runContained(
            [&] {
                Case c(options, seed);
                def.body(c, entry);
                return c.result();
            },
            label, limit, &crashed, &why);
        ++tried;
        calls += r.calls;
        broken += r.invariantsBroken;
        lost += r.bytesLost;
        if (crashed) {
            ++crashes;
            ++failed;
            std::fprintf(out, "FAIL  %s\n      - crashed: %s\n", label.c_str(), why.c_str());
        } else if (r.outcome == Outcome::failed) {
            ++failed;
            std::fprintf(out, "FAIL  %s\n", label.c_str());
        } else if (r.outcome == Outcome::skipped) {
            ++skipped;
            std::fprintf(out, "SKIP  %s: skipped: %s\n", label.c_str(), r.skipReason.c_str());
        } else {
            ++passed;
            std::fprintf(out, "PASS  %s\n", label.c_str());
        }
        for (const auto& f : r.failures) std::fprintf(out, "      - %s\n", f.c_str());
        for (const auto& n : r.notes) std::fprintf(out, "      note: %s\n", n.c_str());
        std::fflush(out);
    }
    std::fprintf(out,
                 "\ncalls made: %llu\ncases tried: %d (%d passed, %d failed, %d skipped)\n"
                 "crashes: %llu\ninvariants broken: %llu\nbytes lost: %llu\nresult: %s\n",
                 static_cast<unsigned long long>(calls), tried, passed, failed, skipped,
                 static_cast<unsigned long long>(crashes),
                 static_cast<unsigned long long>(broken), static_cast<unsigned long long>(lost),
                 failed ? "FAIL" : "PASS");
    std::fflush(out);
    return failed ? 1 : 0;
}

}  // namespace torture
