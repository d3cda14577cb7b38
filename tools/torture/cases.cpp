// The cases, by group. Each builds its own instances, drives them the way
// some host has been seen to, and checks after every step what a host can
// observe through the record.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "suite.h"

namespace torture {

namespace {

using vsthost::EntryProc;
using Clock = std::chrono::steady_clock;

// Hosts walk at most this many parameters of a huge record.
constexpr int32_t kParameterWalk = 512;

// A record announcing 100000 parameters is walked over its first 512 only. A negative count passes
// through min unchanged, so loops bounded by this value run zero times.
int32_t walkedParameters(const Instance& p) { return std::min(p.numParams(), kParameterWalk); }

// Draws from [0, 1) with the generator it is given. Callers that pass the case's generator depend
// on the order of their calls for the sequence they get.
float randomUnit(std::mt19937& random) {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// Both ends are included, so randomIn(r, 0, 1) yields 0 or 1. low must not exceed high; the
// callers that pass count - 1 first make sure the count is positive.
int32_t randomIn(std::mt19937& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs work on a thread of its own until stopped; the thread is joined on
// destruction whatever happens in between.
class Worker {
public:
    // The lambda holds a copy of work; mutable lets that copy keep state between passes. stopping
    // is declared before thread, so it is already initialised when the new thread first reads it.
    template <typename F>
    explicit Worker(F work) : thread([this, work]() mutable {
          while (!stopping.load()) work();
      }) {}
    // Every case declares its Workers inside an inner block, so the closing brace stops and joins
    // them before the checks that follow.
    ~Worker() { stop(); }
    // Each pass of work finishes before the flag is seen, so stop waits for the call in progress.
    // A second stop skips the join because the thread is no longer joinable.
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Reads every text a host shows for the walked parameters, then the program, effect, vendor and
// product names, then the indexed name of each of up to 128 programs. Every read gets the capacity
// constant for that opcode.
void readAllTexts(Instance& p, const char* step) {
    for (int32_t i = 0; i < walkedParameters(p); ++i) {
        p.readText(effGetParamName, i, kVstMaxParamStrLen, step);
        p.readText(effGetParamLabel, i, kVstMaxParamStrLen, step);
        p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, step);
    }
    p.readText(effGetProgramName, 0, kVstMaxProgNameLen, step);
    p.readText(effGetEffectName, 0, kVstMaxEffectNameLen, step);
    p.readText(effGetVendorString, 0, kVstMaxVendorStrLen, step);
    p.readText(effGetProductString, 0, kVstMaxProductStrLen, step);
    for (int32_t k = 0; k < std::min(p.numPrograms(), 128); ++k)
        p.readText(effGetProgramNameIndexed, k, kVstMaxProgNameLen, step);
}

// --- lifecycle -------------------------------------------------------------

void coldOpenClose(Case& c, EntryProc entry) {
    // Three rounds, each with a fresh instance that is opened and closed without ever being
    // resumed or processed. The first invalid instance ends the whole case.
    for (int round = 0; round < 3; ++round) {
        Instance p(c, entry);
        if (!p.valid()) return;
        p.dispatch(effOpen);
        p.checkRecord("cold open");
        p.close();
    }
}

// Round 0 starts at 44100, later rounds at 48000, each followed by start, process, suspend and
// close.
void warmOpenClose(Case& c, EntryProc entry) {
    for (int round = 0; round < 3; ++round) {
        Instance p(c, entry);
        if (!p.valid()) return;
        p.start(round ? 48000.0 : 44100.0, 256);
        processSome(p, 256, 4, "warm run");
        p.checkParameters("warm run");
        p.suspend();
        p.close();
    }
}

// The two instances get different rates and block sizes, and their blocks are interleaved so that
// one instance's calls fall between the other's.
void twoInstances(Case& c, EntryProc entry) {
    Instance a(c, entry), b(c, entry);
    if (!a.valid() || !b.valid()) return;
    a.start(44100.0, 512);
    b.start(48000.0, 128);
    for (int round = 0; round < 4; ++round) {
        processSome(a, 512, 1, "first of two");
        processSome(b, 128, 1, "second of two");
    }
    // One instance's parameters are its own.
    for (int32_t i = 0; i < walkedParameters(a); ++i) {
        // Comparing bit patterns with memcmp means a NaN that stays NaN counts as unchanged, while
        // 0 turning into -0 counts as a change.
        float before = b.get(i);
        // Values below 0.5 go to 0.9 and others to 0.1, so each set really moves the value.
        a.set(i, a.get(i) < 0.5f ? 0.9f : 0.1f);
        float after = b.get(i);
        if (std::memcmp(&before, &after, sizeof before) != 0)
            c.fail("setting parameter " + indexText(i) + " of one instance changed the other's");
    }
    // b is closed first while a keeps processing, so a must run on after its sibling goes away.
    b.close();
    processSome(a, 512, 2, "after the second closed");
}

void setupBeforeOpen(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    // The rate travels in the float argument and the block size in the value argument, with
    // nothing resumed yet.
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    p.dispatch(effSetBlockSize, 0, 333);
    p.dispatch(effOpen);
    p.resume();
    // 333 is an odd size that a plug-in cannot have assumed.
    processSome(p, 333, 3, "rate and block size before effOpen");
    p.checkParameters("rate and block size before effOpen");
}

void openTwice(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    p.dispatch(effOpen);
    // The record is checked between the second effOpen and start.
    p.checkRecord("effOpen twice");
    p.start();
    processSome(p, 512, 2, "after effOpen twice");
}

// Nothing is opened, resumed or set up before these queries; a saveChunk follows them before
// start.
void queriesBeforeSetup(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.checkParameters("before effOpen");
    readAllTexts(p, "before effOpen");
    for (const char* q : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                          "bypass", "offline", ""}) {
        // Each query gets its own writable, terminated copy; the list includes the empty text.
        std::vector<char> copy(q, q + std::strlen(q) + 1);
        p.dispatch(effCanDo, 0, 0, copy.data());
    }
    for (int32_t opcode : {effGetVstVersion, effGetPlugCategory, effGetVendorVersion,
                           effGetTailSize, effGetProgram, effIdentify})
        p.dispatch(opcode);
    p.saveChunk("before effOpen");
    p.checkRecord("queries before effOpen");
    p.start();
    processSome(p, 512, 2, "after the early queries");
}

// Opens and sets rate and block size, then processes twice with no resume before it. Only then
// does it resume and process again.
void processBeforeResume(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p.dispatch(effSetBlockSize, 0, 512);
    processSome(p, 512, 2, "process before resume");
    p.resume();
    processSome(p, 512, 2, "after the late resume");
}

// Closes straight from the running state, with no suspend in between.
void closeWhileResumed(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    processSome(p, 512, 2, "before effClose");
    p.close();
}

// Each cycle processes one 64-frame block. Cycles 0, 10, 20, 30 and 40 suspend twice in a row
// before the resume.
void suspendResumeCycles(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 64);
    for (int cycle = 0; cycle < 50; ++cycle) {
        p.suspend();
        if (cycle % 10 == 0) p.suspend();  // a host that suspends twice
        p.resume();
        BlockPlan plan;
        plan.frames = 64;
        processBlock(p, plan, "suspend and resume cycles");
    }
    p.checkParameters("suspend and resume cycles");
}

// Rate and block size change without a suspend around them. The last step announces 4096 frames
// and drops the rate to 22050 in one go.
void changeWhileRunning(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 512);
    processSome(p, 512, 2, "running");
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    processSome(p, 512, 2, "rate changed while running");
    p.dispatch(effSetBlockSize, 0, 17);
    processSome(p, 17, 2, "block size changed while running");
    p.dispatch(effSetBlockSize, 0, 4096);
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 22050.0f);
    processSome(p, 4096, 2, "both changed while running");
}

// --- processing ------------------------------------------------------------

void sampleRates(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // Each rate is narrowed to float for the call. std::to_string prints six decimals, so the last
    // step reads "rate 44099.710000".
    for (double rate : {8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                        176400.0, 192000.0, 352800.0, 384000.0, 44099.71}) {
        p.suspend();
        p.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        p.resume();
        processSome(p, 512, 2, ("rate " + std::to_string(rate)).c_str());
    }
    p.checkParameters("after the rates");
}

void blockSizes(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // Every size is announced between a suspend and a resume. 262144 is processed once, and each
    // other size twice.
    for (int32_t size : {1, 17, 64, 128, 256, 512, 1024, 2048, 4096, 16384, 262144}) {
        p.suspend();
        p.dispatch(effSetBlockSize, 0, size);
        p.resume();
        processSome(p, size, size > 16384 ? 1 : 2, "block size");
    }
    p.checkParameters("after the block sizes");
}

void randomSizes(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 4096);
    // 300 calls of 1 to 4096 frames, all within the announced 4096; roughly half run in place.
    // When hasDouble is false the && stops before randomIn, so the generator advances fewer times
    // and the sequence differs from that of a plug-in that has double precision.
    for (int call = 0; call < 300; ++call) {
        BlockPlan plan;
        plan.frames = randomIn(c.random, 1, 4096);
        plan.inPlace = randomIn(c.random, 0, 1) != 0;
        plan.doublePrecision = p.hasDouble() && randomIn(c.random, 0, 3) == 0;
        processBlock(p, plan, "random block size");
    }
}

void zeroFrames(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    BlockPlan plan;
    plan.frames = 0;
    // Zero frames are sent in place and out of place, each also in double precision when the
    // plug-in has it, before ordinary 512-frame blocks check that processing still works.
    for (bool inPlace : {false, true}) {
        plan.inPlace = inPlace;
        plan.doublePrecision = false;
        processBlock(p, plan, "zero frames");
        if (p.hasDouble()) {
            plan.doublePrecision = true;
            processBlock(p, plan, "zero frames");
        }
    }
    processSome(p, 512, 2, "after zero frames");
}

void moreThanAnnounced(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    // Announces 64 frames, then sends 64, 4096 and 16384 without announcing them.
    p.start(44100.0, 64);
    processSome(p, 64, 1, "announced size");
    processSome(p, 4096, 2, "more frames than announced");
    processSome(p, 16384, 1, "more frames than announced");
}

void unusualInput(Case& c, EntryProc entry) {
    // Each signal gets a fresh instance. An invalid one ends the case, so later signals are not
    // tried.
    for (Signal signal : {Signal::denormal, Signal::nan, Signal::infinity}) {
        const char* step = signal == Signal::denormal ? "denormal input"
                           : signal == Signal::nan    ? "NaN input"
                                                      : "infinite input";
        Instance p(c, entry);
        if (!p.valid()) return;
        p.start();
        // Block 0 runs out of place in single precision, block 1 in place, and blocks 2 and 3 the
        // same in double precision when the plug-in has it.
        for (int b = 0; b < 4; ++b) {
            BlockPlan plan;
            plan.signal = signal;
            plan.inPlace = b % 2 == 1;
            plan.doublePrecision = p.hasDouble() && b >= 2;
            processBlock(p, plan, step);
        }
        // A host feeds ordinary audio again; the plug-in must come back.
        p.suspend();
        p.resume();
        processSome(p, 512, 4, (std::string("ordinary input after ") + step).c_str());
        p.checkParameters(step);
    }
}

void noTimeInfo(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    // The flag is cleared before start, so no block in this case gets time information.
    p.host.giveTimeInfo = false;
    p.start();
    processSome(p, 512, 4, "audioMasterGetTime answers null");
    p.checkParameters("audioMasterGetTime answers null");
}

// --- parameters ------------------------------------------------------------

void textGuards(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    readAllTexts(p, "text");
    // Displays of values across the range, and a program name of exactly
    // the capacity.
    p.start();
    for (int32_t i = 0; i < walkedParameters(p); ++i) {
        for (float v : {0.0f, 0.37f, 1.0f}) {
            p.set(i, v);
            p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, "display");
        }
    }
    // The name fills the program name capacity exactly; with the terminator the buffer is one byte
    // longer.
    std::string name(kVstMaxProgNameLen, 'W');
    std::vector<char> copy(name.begin(), name.end());
    copy.push_back(0);
    p.dispatch(effSetProgramName, 0, 0, copy.data());
    p.readText(effGetProgramName, 0, kVstMaxProgNameLen, "program name of full length");
    p.checkParameters("text");
}

void badIndices(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // numParams is one past the last valid index; INT_MAX and INT_MIN probe arithmetic on the
    // index.
    const int32_t bad[] = {-1, p.numParams(), INT_MAX, INT_MIN};
    for (int32_t index : bad) {
        std::string step = "parameter index " + indexText(index);
        float v = p.get(index);
        // A non-finite value from a bad index is only noted, never failed.
        if (!std::isfinite(v)) c.note(step + " reads " + std::to_string(v));
        p.set(index, 0.5f);
        p.readText(effGetParamName, index, kVstMaxParamStrLen, step.c_str());
        p.readText(effGetParamLabel, index, kVstMaxParamStrLen, step.c_str());
        p.readText(effGetParamDisplay, index, kVstMaxParamStrLen, step.c_str());
        p.dispatch(effCanBeAutomated, index);
        p.checkParameters(step.c_str());
    }
    // The bad programs are -1, one past the last program and INT_MAX.
    const int32_t badPrograms[] = {-1, p.numPrograms(), INT_MAX};
    for (int32_t program : badPrograms) {
        std::string step = "program " + indexText(program);
        p.readText(effGetProgramNameIndexed, program, kVstMaxProgNameLen, step.c_str());
        p.dispatch(effSetProgram, 0, program);
        intptr_t now = p.dispatch(effGetProgram);
        // With no programs at all, any answer from effGetProgram is accepted.
        if (p.numPrograms() > 0 && (now < 0 || now >= p.numPrograms()))
            c.fail(step + ": effGetProgram answers " + std::to_string(now) + " of " +
                   std::to_string(p.numPrograms()) + " programs");
        p.readText(effGetProgramName, 0, kVstMaxProgNameLen, step.c_str());
    }
    processSome(p, 512, 2, "after bad indices");
}

void badValues(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // 1e-40f lies below the smallest normal float, so it is a subnormal; -0.0f differs from 0 only
    // in its sign bit.
    const float values[] = {-1.0f,
                            -0.0f,
                            1.5f,
                            1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e-40f};
    for (float value : values) {
        // std::to_string prints six decimals, so the step for 1e-40f reads "value 0.000000" and
        // the one for -0.0f reads "value -0.000000".
        std::string step = "value " + std::to_string(value);
        for (int32_t i = 0; i < walkedParameters(p); ++i) {
            p.set(i, value);
            p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, step.c_str());
        }
        p.checkParameters(step.c_str());
        // One 256-frame block follows each value, so the plug-in processes with every walked
        // parameter out of range.
        processSome(p, 256, 1, step.c_str());
    }
}

void automation(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    if (p.numParams() <= 0) {
        c.skip("no parameters");
        return;
    }
    p.start(44100.0, 4096);
    // A host that splits its blocks to apply automation every 32 frames.
    for (int slice = 0; slice < 1024; ++slice) {
        p.set(randomIn(c.random, 0, walkedParameters(p) - 1), randomUnit(c.random));
        BlockPlan plan;
        plan.frames = 32;
        plan.inPlace = slice % 3 == 0;
        processBlock(p, plan, "automation every 32 frames");
    }
    p.checkParameters("automation every 32 frames");
}

void parametersWhileProcessing(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    if (p.numParams() <= 0) {
        c.skip("no parameters");
        return;
    }
    p.start(44100.0, 256);
    const int32_t count = walkedParameters(p);
    // The counters are atomic because the workers increment them while this thread later reads
    // them.
    std::atomic<uint64_t> blocks{0}, sets{0};
    {
        // The setter gets a generator of its own, seeded from the case's, so that the two threads
        // never draw from one generator.
        std::mt19937 random(c.random());
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            // Blocks alternate between in place and separate buffers by the parity of the count so
            // far.
            plan.inPlace = (blocks.load() & 1) != 0;
            processBlock(p, plan, "processing while another thread sets parameters");
            ++blocks;
        });
        Worker setter([&] {
            p.set(randomIn(random, 0, count - 1), randomUnit(random));
            ++sets;
        });
        auto until = Clock::now() + std::chrono::milliseconds(1500);
        // Meanwhile this thread reads every walked parameter about every 2 ms, making three
        // threads that touch the instance.
        while (Clock::now() < until) {
            for (int32_t i = 0; i < count; ++i) p.get(i);
            sleepMs(2);
        }
    }
    // The check runs after the block, when both workers are joined, and fails if either one never
    // finished a call.
    if (!blocks.load() || !sets.load()) c.fail("the threads made no progress");
    p.checkParameters("after the threads");
}

// --- state -----------------------------------------------------------------

size_t differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // Counts the length difference plus the differing positions in the shared prefix: 10 and 12
    // bytes with 3 different among the first 10 give 5.
    size_t n = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) ++n;
    return n;
}

// Restores bytes from a buffer of exactly their size, so a read past the
// end lands outside it.
intptr_t restore(Instance& p, const std::vector<unsigned char>& bytes, bool preset = false) {
    // An empty state still gets a one-byte allocation, so the plug-in receives a valid pointer
    // with size 0. The buffer is freed when restore returns.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    // preset selects index 1, the program form, instead of 0.
    return p.dispatch(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                      exact.get());
}

std::vector<float> allParameters(Instance& p) {
    std::vector<float> v;
    // Values come in index order, one per walked parameter, so positions line up between two calls
    // and with liveParameters.
    for (int32_t i = 0; i < walkedParameters(p); ++i) v.push_back(p.get(i));
    return v;
}

// Parameters the plug-in moves by itself (meters, counters, values linked
// to others): those that change while another parameter is set or while
// audio runs. Their values may legitimately differ after a restore.
std::vector<bool> liveParameters(Instance& p) {
    const int32_t count = walkedParameters(p);
    std::vector<bool> live(static_cast<size_t>(count), false);
    auto compare = [&](const std::vector<float>& before, int32_t except) {
        std::vector<float> now = allParameters(p);
        for (int32_t i = 0; i < count; ++i)
            if (i != except && std::memcmp(&before[i], &now[i], sizeof(float)) != 0)
                live[i] = true;
    };
    // Probes the first 64 walked parameters only; after each probe every other parameter is
    // compared against its value before.
    for (int32_t j = 0; j < std::min(count, 64); ++j) {
        std::vector<float> before = allParameters(p);
        float v = before[j];
        // Moving the value to the far side of 0.5 makes the change a real one.
        p.set(j, v < 0.5f ? 0.8f : 0.2f);
        compare(before, j);
        // The old value goes back, so the next probe starts from the original state.
        p.set(j, v);
    }
    std::vector<float> before = allParameters(p);
    // Two blocks of audio then catch meters and counters that move only while the plug-in
    // processes; -1 excludes no parameter from that comparison.
    processSome(p, 512, 2, "finding the parameters the plug-in moves");
    compare(before, -1);
    return live;
}

std::string liveList(const std::vector<bool>& live) {
    std::string list;
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i]) list += (list.empty() ? "" : " ") + std::to_string(i);
    return list;
}

// Saves, restores the saved bytes into target and saves again. The second
// save must equal the first byte for byte. A plug-in that moves parameters by
// itself may save them moved; then the size must hold and every other
// parameter must come back as it was (within single precision).
void roundTrip(Case& c, Instance& source, Instance& target, const std::vector<bool>& live,
               bool preset, const char* step) {
    std::vector<unsigned char> first = source.saveChunk(step, preset);
    // An empty save is only noted and ends this round trip.
    if (first.empty()) {
        c.note(std::string(step) + ": effGetChunk gave no state");
        return;
    }
    std::vector<float> before = allParameters(source);
    intptr_t answer = restore(target, first, preset);
    // An answer of 0 is only noted; the comparisons below still run.
    if (answer == 0) c.note(std::string(step) + ": effSetChunk answered 0 for its own state");
    std::vector<float> after = allParameters(target);
    std::vector<unsigned char> second = target.saveChunk(step, preset);
    target.checkParameters(step);
    // A byte-identical second save passes at once.
    if (second == first) return;
    const size_t diff = differingBytes(first, second);
    // A difference counts as explained only when the plug-in moves some parameter by itself and
    // the size is unchanged.
    bool explained = !liveList(live).empty() && second.size() == first.size();
    for (size_t i = 0; explained && i < std::min(before.size(), after.size()); ++i) {
        if (live[i]) continue;
        // The tolerance scales with the value: 1e-6 for 0.5, 1e-3 for 1000. Live parameters are
        // skipped.
        if (std::fabs(before[i] - after[i]) > 1e-6f * std::max(1.0f, std::fabs(before[i]))) {
            c.fail(std::string(step) + ": parameter " + std::to_string(i) + " comes back as " +
                   std::to_string(after[i]) + " for " + std::to_string(before[i]));
            explained = false;
        }
    }
    if (explained) {
        c.note(std::string(step) + ": the re-save differs in " + std::to_string(diff) +
               " bytes; the plug-in moves parameters " + liveList(live) + " by itself");
        return;
    }
    c.fail(std::string(step) + ": the re-save differs in " + std::to_string(diff) + " of " +
           std::to_string(first.size()) + " bytes (" + std::to_string(second.size()) +
           " saved)");
    // The differing byte count is passed to lose after the failure is recorded.
    c.lose(diff);
}

bool needsChunks(Case& c, Instance& p) {
    if (p.hasChunks()) return true;
    c.skip("the plug-in keeps no chunk state (effFlagsProgramChunks not set)");
    return false;
}

void stateRoundTrip(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // Live parameters are found before the values are randomised, so the probe runs on the
    // plug-in's default state.
    const std::vector<bool> live = liveParameters(p);
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    processSome(p, 512, 2, "before saving");
    if (!p.hasChunks()) {
        // Parameters are the state; a second instance must take them all.
        std::vector<float> saved = allParameters(p);
        Instance q(c, entry);
        q.start();
        // Without chunks a second instance gets every saved value set one by one, and each
        // non-live value must come back within an absolute 1e-6.
        for (size_t i = 0; i < saved.size(); ++i) q.set(static_cast<int32_t>(i), saved[i]);
        std::vector<float> restored = allParameters(q);
        for (size_t i = 0; i < saved.size(); ++i)
            if (!live[i] && std::fabs(saved[i] - restored[i]) > 1e-6f) {
                c.fail("parameter " + std::to_string(i) + " comes back as " +
                       std::to_string(restored[i]) + " for " + std::to_string(saved[i]));
                c.lose(sizeof(float));
            }
        return;
    }
    // Source and target are the same instance here, first in bank form and then in program form.
    roundTrip(c, p, p, live, false, "round trip");
    roundTrip(c, p, p, live, true, "program round trip");
    Instance q(c, entry);
    q.start();
    // Only this third round trip goes into a separate instance.
    roundTrip(c, p, q, live, false, "round trip into a second instance");
    processSome(q, 512, 2, "after the round trip");
}

void checkAfterRestore(Instance& p, const char* step) {
    p.checkParameters(step);
    // A save right after a restore shows whether the restored state can be saved again before any
    // audio runs.
    p.saveChunk(step);
    processSome(p, 256, 1, step);
}

void randomChunks(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start();
    std::vector<unsigned char> own = p.saveChunk("own state");
    // If the plug-in saves nothing, own.size() is 0 and the list contains a 0-byte chunk. The two
    // 1 MiB entries get different random contents.
    std::vector<size_t> sizes = {1, 2, 3, 4, 7, 8, 16, own.size(), own.size() + 1,
                                 size_t(1) << 20, size_t(1) << 20};
    for (int i = 0; i < 40; ++i) sizes.push_back(static_cast<size_t>(randomIn(c.random, 1, 4096)));
    for (size_t size : sizes) {
        std::vector<unsigned char> bytes(size);
        // Each byte is the low eight bits of a 32-bit draw.
        for (auto& b : bytes) b = static_cast<unsigned char>(c.random());
        restore(p, bytes);
        checkAfterRestore(p, ("random chunk of " + std::to_string(size) + " bytes").c_str());
    }
    // After all the random chunks, the plug-in's own state goes back in and must save at its
    // original size.
    if (!own.empty()) {
        restore(p, own);
        std::vector<unsigned char> back = p.saveChunk("own state after random chunks");
        if (back.size() != own.size())
            c.fail("the own state restored after random chunks saves as " +
                   std::to_string(back.size()) + " bytes, not " + std::to_string(own.size()));
    }
}

void truncatedChunks(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start();
    // Randomising first keeps the saved state from being a default one.
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    std::vector<unsigned char> own = p.saveChunk("own state");
    if (own.empty()) {
        c.skip("effGetChunk gave no state");
        return;
    }
    std::vector<size_t> lengths;
    // A state of up to 300 bytes is tried at every shorter length. A 1000-byte state is tried at
    // 0, 1, 500 and 999, plus 60 random lengths.
    if (own.size() <= 300) {
        for (size_t n = 0; n < own.size(); ++n) lengths.push_back(n);
    } else {
        lengths = {0, 1, own.size() / 2, own.size() - 1};
        for (int i = 0; i < 60; ++i)
            lengths.push_back(static_cast<size_t>(randomIn(c.random, 0, static_cast<int32_t>(own.size()) - 1)));
    }
    for (size_t n : lengths) {
        restore(p, std::vector<unsigned char>(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(n)));
        checkAfterRestore(p, ("chunk truncated to " + std::to_string(n) + " bytes").c_str());
    }
}

void foreignChunks(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start();
    auto text = [](const char* s) { return std::vector<unsigned char>(s, s + std::strlen(s)); };
    std::vector<std::vector<unsigned char>> chunks = {
        text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<state plugin=\"other\" version=\"3\">"
             "<param id=\"0\" value=\"0.5\"/><param id=\"99999\" value=\"nan\"/></state>"),
        text("{\"plugin\":\"other\",\"params\":[0.1,0.2,1e308,-1],\"name\":\"preset\"}"),
        std::vector<unsigned char>(512, 0xFF),
        std::vector<unsigned char>(4096, 0x00),
    };
    // A program file header of another plug-in with lengths that lie.
    std::vector<unsigned char> header = text("CcnK\x7f\xff\xff\xf0" "FPCh\0\0\0\1OthR\0\0\0\1");
    // The text is padded with zeros to 60 bytes, then seven more bytes follow.
    header.resize(60, 0);
    header.insert(header.end(), {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    chunks.push_back(header);
    // Another plug-in's floats: as many as ours, all huge.
    std::vector<unsigned char> floats(260);
    // 260 bytes hold 65 floats: the first is -1000 and the rest are 1e30.
    for (size_t i = 0; i + 4 <= floats.size(); i += 4) {
        float v = i ? 1e30f : -1000.0f;
        std::memcpy(&floats[i], &v, 4);
    }
    // Flipping the lowest bit of the first byte makes the first value no longer exactly -1000.
    floats[0] ^= 1;
    chunks.push_back(floats);
    for (const auto& chunk : chunks) {
        // Every foreign chunk is restored first in bank form and then in program form, with the
        // instance checked after each.
        restore(p, chunk);
        checkAfterRestore(p, ("another plug-in's chunk of " + std::to_string(chunk.size()) +
                              " bytes").c_str());
        restore(p, chunk, true);
        checkAfterRestore(p, "another plug-in's program chunk");
    }
}

void chunkBeforeSetup(Case& c, EntryProc entry) {
    Instance source(c, entry);
    if (!source.valid() || !needsChunks(c, source)) return;
    source.start();
    for (int32_t i = 0; i < walkedParameters(source); ++i) source.set(i, randomUnit(c.random));
    // The state comes from a started, randomised instance, and p receives it while it is neither
    // opened nor resumed.
    std::vector<unsigned char> state = source.saveChunk("source");
    Instance p(c, entry);
    if (!p.valid()) return;
    p.saveChunk("save before effOpen");
    // An empty source state is not restored, but the saves and checks around it still run.
    if (!state.empty()) restore(p, state);
    p.checkParameters("restore before effOpen");
    p.saveChunk("save after an early restore");
    p.start();
    processSome(p, 512, 2, "after an early restore");
}

void chunksWhileProcessing(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start(44100.0, 256);
    // a is saved before randomising and b after, so the two states differ in their values.
    std::vector<unsigned char> a = p.saveChunk("state a");
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    std::vector<unsigned char> b = p.saveChunk("state b");
    std::atomic<uint64_t> blocks{0};
    int restores = 0;
    {
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            processBlock(p, plan, "processing while another thread restores state");
            ++blocks;
        });
        auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            // The first restore uses b, then a, then they alternate. Each restore is followed by a
            // save, while the audio worker processes 256-frame blocks.
            restore(p, restores % 2 ? a : b);
            p.saveChunk("saving while processing");
            ++restores;
            sleepMs(1);
        }
    }
    // blocks is read after the inner block, once the audio worker has been joined.
    if (!blocks.load()) c.fail("the audio thread made no progress");
    p.checkParameters("after restores while processing");
}

// --- editor ----------------------------------------------------------------

struct EditorSession {
    // The window is owned here; the 340 by 340 default stays whenever effEditGetRect gives nothing
    // usable.
    std::unique_ptr<ParentWindow> window;
    int width = 340, height = 340;
};

// Answers false (the case skipped) when there is no editor to test.
bool prepareEditor(Case& c, Instance& p, EditorSession& s) {
    if (!p.hasEditor()) {
        c.skip("no editor");
        return false;
    }
    ERect* rect = nullptr;
    // The plug-in is given the address of rect and must both answer nonzero and set the pointer.
    if (p.dispatch(effEditGetRect, 0, 0, &rect) && rect) {
        int w = rect->right - rect->left, h = rect->bottom - rect->top;
        if (w > 0 && h > 0 && w <= 16384 && h <= 16384) {
            s.width = w;
            s.height = h;
        } else {
            c.fail("effEditGetRect gives a rectangle of " + std::to_string(w) + " by " +
                   std::to_string(h));
        }
    }
    std::string error;
    s.window = ParentWindow::create(s.width, s.height, &error);
    if (!s.window) {
        c.skip("no window for the editor: " + error);
        return false;
    }
    return true;
}

// Each round calls effEditIdle, pumps the parent's messages and sleeps 5 ms, so 10 rounds take at
// least 50 ms.
void idleFor(Instance& p, EditorSession& s, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        p.dispatch(effEditIdle);
        if (s.window) s.window->pump();
        sleepMs(5);
    }
}

// After effEditOpen the rectangle is asked for again and the parent window is resized to it. The
// function always answers true.
bool openEditor(Case& c, Instance& p, EditorSession& s, const char* step) {
    p.dispatch(effEditOpen, 0, 0, s.window->handle());
    ERect* rect = nullptr;
    if (p.dispatch(effEditGetRect, 0, 0, &rect) && rect) {
        int w = rect->right - rect->left, h = rect->bottom - rect->top;
        if (w > 0 && h > 0 && w <= 16384 && h <= 16384)
            s.window->resize(w, h);
        else
            c.fail(std::string(step) + ": effEditGetRect gives a rectangle of " +
                   std::to_string(w) + " by " + std::to_string(h));
    }
    p.checkRecord(step);
    return true;
}

// The editor opcodes run whether or not an editor exists. The skip is recorded only afterwards, so
// a plug-in without an editor still gets the calls.
void editorWithoutOpen(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    for (int i = 0; i < 3; ++i) p.dispatch(effEditIdle);
    ERect* rect = nullptr;
    p.dispatch(effEditGetRect, 0, 0, &rect);
    p.dispatch(effEditClose);
    p.checkRecord("editor opcodes without an open editor");
    if (!p.hasEditor()) c.skip("no editor");
}

// The editor cases run on a started instance whose editor exists and has a
// parent window ready; without either the case is skipped.
using EditorBody = void (*)(Case&, Instance&, EditorSession&);
// Each body becomes its own function through the template argument, which lets the case table hold
// it as a plain entry. s is declared after p, so at the end the parent window goes before the
// instance.
template <EditorBody body>
void editorCase(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 256);
    EditorSession s;
    if (prepareEditor(c, p, s)) body(c, p, s);
}

void editorOpenCloseTwice(Case& c, Instance& p, EditorSession& s) {
    for (int round = 0; round < 2; ++round) {
        // Both rounds open into the same parent window, so the second effEditOpen meets a window
        // the first editor has already used.
        openEditor(c, p, s, "open");
        idleFor(p, s, 10);
        p.dispatch(effEditClose);
        s.window->pump();
    }
    p.checkParameters("open and close twice");
}

void editorOpenTwice(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "first open");
    idleFor(p, s, 5);
    // A second effEditOpen into the same parent while the first editor is still open.
    openEditor(c, p, s, "second open without close");
    idleFor(p, s, 5);
    p.dispatch(effEditClose);
    s.window->pump();
    p.checkParameters("open twice");
}

void editorCloseTwice(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "open");
    idleFor(p, s, 5);
    p.dispatch(effEditClose);
    // The second effEditClose meets an editor that is already closed.
    p.dispatch(effEditClose);
    idleFor(p, s, 3);
    p.checkParameters("close twice");
}

void editorWhileProcessing(Case& c, Instance& p, EditorSession& s) {
    {
        // Processing runs on its own thread throughout the open, the 40 idle rounds and the close.
        // The worker is joined before checkParameters.
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            processBlock(p, plan, "processing while the editor opens");
        });
        openEditor(c, p, s, "open while processing");
        idleFor(p, s, 40);
        p.dispatch(effEditClose);
        s.window->pump();
    }
    p.checkParameters("editor while processing");
}

void editorParameterStorm(Case& c, Instance& p, EditorSession& s) {
    if (p.numParams() <= 0) {
        c.skip("no parameters");
        return;
    }
    openEditor(c, p, s, "open");
    for (int i = 0; i < 1000; ++i) {
        p.set(randomIn(c.random, 0, walkedParameters(p) - 1), randomUnit(c.random));
        // Idle and pump run on every tenth change, 100 times in all.
        if (i % 10 == 0) {
            p.dispatch(effEditIdle);
            s.window->pump();
        }
    }
    idleFor(p, s, 5);
    p.dispatch(effEditClose);
    p.checkParameters("1000 parameter changes with the editor open");
}

void closeWithEditorOpen(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "open");
    idleFor(p, s, 5);
    // No effEditClose comes first, so the editor is still open when the instance closes.
    p.close();
    s.window->pump();
}

void parentDestroyedFirst(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "open");
    idleFor(p, s, 5);
    // The parent window is gone before effEditIdle and effEditClose reach the plug-in. idleFor is
    // not used after this point because it would pump the destroyed window.
    s.window->destroy();
    p.dispatch(effEditIdle);
    p.dispatch(effEditClose);
    p.checkParameters("parent destroyed before effEditClose");
    processSome(p, 512, 1, "parent destroyed before effEditClose");
}


// --- numbers ---------------------------------------------------------------

// One single-precision block through plain buffers: the outputs, for the
// cases that judge the sound itself.
std::vector<std::vector<float>> playBlock(Instance& p, const std::vector<std::vector<float>>& in,
                                          int32_t frames) {
    // Channel counts are clamped to 0 to 256. Inputs start silent and take at most frames values
    // from each given channel; channels missing from in stay silent, and extra ones are ignored.
    const int32_t nin = std::clamp(p.inputs(), 0, 256), nout = std::clamp(p.outputs(), 0, 256);
    std::vector<std::vector<float>> input(static_cast<size_t>(nin),
                                          std::vector<float>(static_cast<size_t>(frames), 0.0f));
    for (size_t k = 0; k < input.size() && k < in.size(); ++k)
        std::copy(in[k].begin(), in[k].begin() + std::min<size_t>(in[k].size(), frames),
                  input[k].begin());
    std::vector<std::vector<float>> output(static_cast<size_t>(nout),
                                           std::vector<float>(static_cast<size_t>(frames), 0.0f));
    // Pointer arrays hold at least one entry, so their data() is never null even with no channels.
    std::vector<float*> ip(static_cast<size_t>(std::max(nin, 1)), nullptr);
    std::vector<float*> op(static_cast<size_t>(std::max(nout, 1)), nullptr);
    for (int32_t k = 0; k < nin; ++k) ip[k] = input[k].data();
    for (int32_t k = 0; k < nout; ++k) op[k] = output[k].data();
    p.processFloat(ip.data(), op.data(), frames);
    return output;
}

bool makesSound(Instance& p) {
    const intptr_t category = p.dispatch(effGetPlugCategory);
    // A plug-in without inputs counts as making sound whatever its category.
    return category == kPlugCategSynth || category == kPlugCategGenerator || p.inputs() == 0;
}

void quietInput(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 512);
    if (makesSound(p)) {
        c.skip("an instrument or generator: sound from silence is its purpose");
        return;
    }
    // Silence for a second, then denormal input: each block is checked for
    // denormals the plug-in makes, NaN and infinity (processBlock).
    for (int b = 0; b < 86; ++b) {
        BlockPlan plan;
        plan.signal = Signal::silence;
        plan.inPlace = b % 2 == 1;
        plan.doublePrecision = p.hasDouble() && b % 4 == 3;
        processBlock(p, plan, "silent input");
    }
    // An empty input list makes playBlock feed 4096 frames of silence.
    std::vector<std::vector<float>> out = playBlock(p, {}, 4096);
    for (size_t k = 0; k < out.size(); ++k) {
        double sum = 0.0;
        for (float v : out[k]) sum += v;
        const double mean = sum / static_cast<double>(out[k].size());
        // A constant output of 2e-5 has that mean and fails; noise that averages out passes.
        if (std::fabs(mean) > 1e-5)
            c.fail("silent input: output " + std::to_string(k) + " carries a DC offset of " +
                   std::to_string(mean) + " after one second");
    }
    // The denormal blocks are out of place, the last four in double precision when the plug-in has
    // it.
    for (int b = 0; b < 8; ++b) {
        BlockPlan plan;
        plan.signal = Signal::denormal;
        plan.doublePrecision = p.hasDouble() && b >= 4;
        processBlock(p, plan, "denormal input");
    }
}

// --- protocol --------------------------------------------------------------

void identity(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    if (p.effect->uniqueID == 0)
        c.fail("uniqueID is 0: hosts tell plug-ins and their saved state apart by it");
    Instance q(c, entry);
    // The second instance is compared only when it is valid.
    if (q.valid() && q.effect->uniqueID != p.effect->uniqueID)
        c.fail("two instances give different uniqueIDs");
    p.dispatch(effOpen);
    for (const char* text : {"", "torture-no-such-capability", "\x7f\x01weird"}) {
        std::vector<char> copy(text, text + std::strlen(text) + 1);
        intptr_t answer = p.dispatch(effCanDo, 0, 0, copy.data());
        // Any positive answer to the empty text, an unknown name or a text with control bytes
        // fails.
        if (answer > 0)
            c.fail(std::string("effCanDo answers ") + std::to_string(answer) + " for " +
                   (*text ? "an unknown text" : "the empty text"));
    }
    p.start();
    processSome(p, 512, 2, "identity");
    p.checkRecord("identity");
    const intptr_t version = p.dispatch(effGetVstVersion);
    // A different version number is only noted, never failed.
    if (version != 2400) c.note("effGetVstVersion answers " + std::to_string(version));
}

void walkPrograms(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // At most 128 programs are walked, the same bound readAllTexts uses.
    const int32_t count = std::min(p.numPrograms(), 128);
    if (count <= 0) {
        c.skip("no programs");
        return;
    }
    std::vector<std::vector<unsigned char>> chunks;
    for (int32_t k = 0; k < count; ++k) {
        const std::string step = "program " + std::to_string(k);
        // Each program change is bracketed by effBeginSetProgram and effEndSetProgram, and
        // effGetProgram must then answer exactly k.
        p.dispatch(effBeginSetProgram);
        p.dispatch(effSetProgram, 0, k);
        p.dispatch(effEndSetProgram);
        const intptr_t now = p.dispatch(effGetProgram);
        if (now != k)
            c.fail(step + ": effGetProgram answers " + std::to_string(now) + " after effSetProgram");
        const std::string name = p.readText(effGetProgramName, 0, kVstMaxProgNameLen, step.c_str());
        const std::string indexed =
            p.readText(effGetProgramNameIndexed, k, kVstMaxProgNameLen, step.c_str());
        // A mismatch between the two names is only noted, and only when the indexed name is
        // non-empty.
        if (!indexed.empty() && indexed != name)
            c.note(step + ": effGetProgramNameIndexed gives \"" + indexed +
                   "\", effGetProgramName \"" + name + "\"");
        if (p.hasChunks()) chunks.push_back(p.saveChunk(step.c_str(), true));
        p.checkParameters(step.c_str());
        processSome(p, 256, 1, step.c_str());
    }
    // Each program's own chunk goes back into its program.
    for (int32_t k = 0; k < static_cast<int32_t>(chunks.size()); ++k) {
        if (chunks[k].empty()) continue;
        p.dispatch(effSetProgram, 0, k);
        // The copy gives the plug-in a buffer of exactly the saved size, kept apart from the
        // stored chunk.
        std::vector<unsigned char> exact(chunks[k]);
        p.dispatch(effSetChunk, 1, static_cast<intptr_t>(exact.size()), exact.data());
        std::vector<unsigned char> again = p.saveChunk("program chunk restored", true);
        if (again.size() != chunks[k].size())
            c.fail("program " + std::to_string(k) + ": its chunk restored saves as " +
                   std::to_string(again.size()) + " bytes, not " + std::to_string(chunks[k].size()));
    }
}

void parameterProtocol(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    // The properties record is 152 bytes on every platform.
    constexpr size_t kPropertiesSize = 152;
    for (int32_t i = 0; i < walkedParameters(p); ++i) {
        const std::string step = "parameter " + indexText(i);
        // The buffer is zeroed first, so a label the plug-in leaves untouched still counts as
        // terminated.
        vsthost::Guarded g = vsthost::callGuarded(kPropertiesSize, [&](void* buffer) {
            std::memset(buffer, 0, kPropertiesSize);
            return p.dispatch(effGetParameterProperties, i, 0, buffer);
        });
        // The labels are inspected only when the guard bytes survived and the plug-in answered
        // nonzero.
        if (g.guardsChanged)
            c.fail(step + ": effGetParameterProperties wrote past its " +
                   std::to_string(kPropertiesSize) + "-byte record");
        else if (g.answer) {
            // label[64] at 12, shortLabel[8] at 96, categoryLabel[24] at 112.
            auto ends = [&](size_t at, size_t size) {
                return std::memchr(g.bytes.data() + at, 0, size) != nullptr;
            };
            if (!ends(12, 64) || !ends(96, 8) || !ends(112, 24))
                c.fail(step + ": effGetParameterProperties left a label unterminated");
        }
        // A text round trip where the plug-in takes texts: the display of
        // a value, given back, shows the same.
        p.set(i, 0.3f);
        const std::string shown = p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, step.c_str());
        // Moving to 0.8 before giving the text back means a plug-in that ignored
        // effString2Parameter would show 0.8's display and fail the comparison.
        p.set(i, 0.8f);
        std::vector<char> text(shown.begin(), shown.end());
        text.push_back(0);
        if (!shown.empty() && p.dispatch(effString2Parameter, i, 0, text.data())) {
            const std::string back =
                p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, step.c_str());
            if (back != shown)
                c.fail(step + ": effString2Parameter took \"" + shown + "\" but shows \"" + back +
                       "\"");
        }
        // An empty text and a null pointer are sent as well; both answers are ignored.
        std::vector<char> empty(1, 0);
        p.dispatch(effString2Parameter, i, 0, empty.data());
        p.dispatch(effString2Parameter, i, 0, nullptr);
    }
    p.checkParameters("parameter protocol");
    processSome(p, 512, 1, "parameter protocol");
}

void processingProtocol(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    p.dispatch(effSetBlockSize, 0, 512);
    // Arrangements of exactly the size their channel count needs.
    auto arrangement = [](int32_t channels) {
        // The size grows by 112 bytes per channel on top of 8, and a negative count gives the bare
        // 8. Guard bytes follow the sized part.
        const size_t size = 8 + 112 * static_cast<size_t>(std::max(channels, 0));
        std::vector<unsigned char> bytes(size + vsthost::kGuardBytes, vsthost::kGuardByte);
        std::memset(bytes.data(), 0, size);
        // The type field depends only on the channel count: one value for 1, another for 2, and a
        // third for every other count.
        const int32_t type = channels == 1 ? 0 : channels == 2 ? 1 : -2;
        std::memcpy(bytes.data(), &type, 4);
        std::memcpy(bytes.data() + 4, &channels, 4);
        return bytes;
    };
    auto in = arrangement(p.inputs()), out = arrangement(p.outputs());
    // The input arrangement goes through the integer value argument and the output arrangement
    // through the pointer argument.
    p.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(in.data()), out.data());
    for (auto* a : {&in, &out}) {
        const size_t size = a->size() - vsthost::kGuardBytes;
        // Only the guard bytes past each arrangement are inspected, and the scan stops at the
        // first changed one.
        for (size_t i = size; i < a->size(); ++i)
            if ((*a)[i] != vsthost::kGuardByte) {
                c.fail("effSetSpeakerArrangement wrote past an arrangement of " +
                       std::to_string(size) + " bytes");
                break;
            }
    }
    // Double precision is announced only when the plug-in has it, and it is withdrawn again after
    // two blocks.
    if (p.hasDouble()) p.dispatch(effSetProcessPrecision, 0, 1);
    p.resume();
    p.dispatch(effStartProcess);
    processSome(p, 512, 2, "after effStartProcess");
    p.dispatch(effSetProcessPrecision, 0, 0);
    processSome(p, 512, 1, "single precision announced");
    p.dispatch(effSetBypass, 0, 1);
    processSome(p, 512, 2, "bypassed");
    p.dispatch(effSetBypass, 0, 0);
    processSome(p, 512, 2, "bypass ended");
    p.dispatch(effStopProcess);
    p.dispatch(effStopProcess);  // a host that stops twice
    p.suspend();
    // effStartProcess arrives while the instance is suspended, before resume.
    p.dispatch(effStartProcess);
    p.resume();
    processSome(p, 512, 1, "started again");
    p.checkParameters("processing protocol");
}

bool takesMidi(Instance& p) {
    // Either effCanDo name answering positive is enough; otherwise a synth category counts as
    // taking MIDI.
    for (const char* q : {"receiveVstEvents", "receiveVstMidiEvent"}) {
        std::vector<char> copy(q, q + std::strlen(q) + 1);
        if (p.dispatch(effCanDo, 0, 0, copy.data()) > 0) return true;
    }
    return p.dispatch(effGetPlugCategory) == kPlugCategSynth;
}

void midiStorm(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 256);
    if (!takesMidi(p)) {
        c.skip("takes no MIDI (effCanDo receiveVstEvents and receiveVstMidiEvent)");
        return;
    }
    constexpr int kEvents = 512;
    // The events live in a vector of fixed size, so their addresses stay valid while the list
    // points at them.
    std::vector<VstMidiEvent> midi(kEvents);
    std::vector<char> sysex(256);
    // The dump begins and ends with the fixed framing bytes, and every byte between keeps its top
    // bit clear.
    for (size_t i = 0; i < sysex.size(); ++i) sysex[i] = static_cast<char>(i & 0x7F);
    sysex.front() = static_cast<char>(0xF0);
    sysex.back() = static_cast<char>(0xF7);
    VstMidiSysexEvent dump{};
    dump.type = kVstSysExType;
    dump.byteSize = sizeof dump;
    dump.dumpBytes = static_cast<int32_t>(sysex.size());
    dump.sysexDump = sysex.data();
    // Room for exactly the pointers given, as a host allocates it.
    const size_t header = offsetof(VstEvents, events);
    // Pointer slots for kEvents + 1 events cover the largest block of 512 MIDI events plus the
    // sysex dump.
    std::vector<unsigned char> list(header + sizeof(VstEvent*) * (kEvents + 1));
    for (int block = 0; block < 100; ++block) {
        const int n = randomIn(c.random, 0, kEvents);
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        // Each block sends n random MIDI events, where n may be 0, with the sysex dump always
        // last, hence n + 1.
        events->numEvents = n + 1;
        events->reserved = 0;
        int32_t delta = 0;
        for (int i = 0; i < n; ++i) {
            VstMidiEvent& e = midi[static_cast<size_t>(i)];
            e = VstMidiEvent{};
            e.type = kVstMidiType;
            e.byteSize = sizeof e;
            // Offsets never decrease and stop at 255, so every event lies within the 256-frame
            // block that follows.
            delta = std::min<int32_t>(255, delta + randomIn(c.random, 0, 1));
            e.deltaFrames = delta;
            const int kind = randomIn(c.random, 0, 5);
            const unsigned char status[] = {0x90, 0x80, 0xB0, 0xE0, 0xC0, 0xD0};
            // A status from the six-entry table, with a random channel 0 to 15 in the low four
            // bits.
            e.midiData[0] = static_cast<char>(status[kind] | randomIn(c.random, 0, 15));
            e.midiData[1] = static_cast<char>(randomIn(c.random, 0, 127));
            e.midiData[2] = static_cast<char>(randomIn(c.random, 0, 127));
            events->events[i] = reinterpret_cast<VstEvent*>(&e);
        }
        events->events[n] = reinterpret_cast<VstEvent*>(&dump);
        p.dispatch(effProcessEvents, 0, 0, events);
        BlockPlan plan;
        plan.frames = 256;
        processBlock(p, plan, "MIDI storm");
    }
    p.checkParameters("MIDI storm");
}

void latency(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(44100.0, 512);
    if (p.inputs() <= 0 || p.outputs() <= 0) {
        c.skip("no audio input or output for an impulse");
        return;
    }
    const int32_t delay = p.effect->initialDelay;
    // A delay below 0 or above ten seconds at 44100 fails before any audio is sent.
    if (delay < 0 || delay > 10 * 44100) {
        c.fail("initialDelay is " + std::to_string(delay) + " frames");
        return;
    }
    // An impulse at frame 0 of every input, then silence.
    std::vector<std::vector<float>> impulse(static_cast<size_t>(p.inputs()),
                                            std::vector<float>(512, 0.0f));
    for (auto& ch : impulse) ch[0] = 1.0f;
    int64_t onset = -1;
    const int64_t limit = delay + 8192;
    // With an initialDelay of 1000 the limit is 9192 frames, so blocks start at 0, 512 up to 8704,
    // 18 blocks in all. Only the first block carries the impulse.
    for (int64_t at = 0; at < limit && onset < 0; at += 512) {
        auto out = playBlock(p, at == 0 ? impulse : std::vector<std::vector<float>>{}, 512);
        for (int32_t i = 0; i < 512 && onset < 0; ++i)
            for (const auto& ch : out)
                if (std::fabs(ch[static_cast<size_t>(i)]) > 1e-4f) {
                    onset = at + i;
                    break;
                }
    }
    // Output earlier than the announced delay fails, later output is only noted, and an exact
    // match says nothing.
    if (onset < 0)
        c.note("no output within " + std::to_string(limit) + " frames of an impulse");
    else if (onset < delay)
        c.fail("an impulse comes out at frame " + std::to_string(onset) +
               ", before the announced initialDelay of " + std::to_string(delay) +
               ": a host that compensates puts it early");
    else if (onset > delay)
        c.note("an impulse comes out at frame " + std::to_string(onset) + ", initialDelay is " +
               std::to_string(delay));
}

// --- sweeps ----------------------------------------------------------------

void rateBlockSweep(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    // Seven rates times six sizes give 42 combinations, each announced between a suspend and a
    // resume after a single effOpen.
    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
        for (int32_t size : {1, 7, 64, 512, 4096, 4999}) {
            const std::string step =
                "rate " + std::to_string(static_cast<int>(rate)) + ", block " + std::to_string(size);
            p.suspend();
            p.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
            p.dispatch(effSetBlockSize, 0, size);
            p.resume();
            // Sizes 1 and 7 are processed 16 times and the others twice. The step text reads, for
            // example, "rate 44100, block 512".
            processSome(p, size, size < 64 ? 16 : 2, step.c_str());
        }
    }
    p.checkParameters("after the sweep");
}

void sizeChangedBetweenCalls(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(48000.0, 4999);
    // Hosts that split blocks at loop points and automation send every size
    // up to the announced one without saying so.
    for (int32_t size : {4999, 1, 4998, 7, 512, 2, 4096, 33, 4999, 0, 100}) {
        // The plan is rebuilt each turn, so double precision set in one turn does not carry into
        // the next single-precision block.
        BlockPlan plan;
        plan.frames = size;
        processBlock(p, plan, "a size changed between calls");
        if (p.hasDouble()) {
            plan.doublePrecision = true;
            processBlock(p, plan, "a size changed between calls");
        }
    }
}

void subBlockAutomation(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    if (p.numParams() <= 0) {
        c.skip("no parameters");
        return;
    }
    p.start(96000.0, 4096);
    // Every parameter moves every 32 frames across a 4096-frame host block.
    for (int block = 0; block < 8; ++block) {
        for (int slice = 0; slice < 4096 / 32; ++slice) {
            for (int32_t i = 0; i < std::min(walkedParameters(p), 64); ++i)
                p.set(i, randomUnit(c.random));
            BlockPlan plan;
            plan.frames = 32;
            // Odd blocks run in double precision when the plug-in has it.
            plan.doublePrecision = p.hasDouble() && block % 2 == 1;
            processBlock(p, plan, "parameters changed every 32 frames");
        }
    }
    p.checkParameters("parameters changed every 32 frames");
}

// --- threads ---------------------------------------------------------------

void createdAndClosedOnOtherThreads(Case& c, EntryProc entry) {
    // Created on a loader thread, used and closed on this one.
    std::unique_ptr<Instance> p;
    // The join below makes the new instance, and its effOpen, complete before this thread reads p.
    std::thread loader([&] {
        p.reset(new Instance(c, entry));
        if (p->valid()) p->dispatch(effOpen);
    });
    loader.join();
    if (!p->valid()) return;
    p->start();
    processSome(*p, 512, 2, "created on another thread");
    p->checkParameters("created on another thread");
    p->close();
    // Created here, closed on another thread.
    Instance q(c, entry);
    if (!q.valid()) return;
    q.start();
    processSome(q, 512, 2, "to be closed on another thread");
    // q is closed on a thread of its own and joined before q is destroyed on this one.
    std::thread closer([&] { q.close(); });
    closer.join();
}

void stateFromTwoThreads(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start(44100.0, 256);
    // a is saved before randomising and b after, so the restorer switches between two different
    // states.
    std::vector<unsigned char> a = p.saveChunk("state a");
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    std::vector<unsigned char> b = p.saveChunk("state b");
    std::atomic<uint64_t> blocks{0}, saves{0}, restores{0};
    {
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            processBlock(p, plan, "processing while two threads save and restore");
            ++blocks;
        });
        // Autosave beside undo: one thread saves, another restores.
        Worker saver([&] {
            p.saveChunk("autosave");
            ++saves;
        });
        Worker restorer([&] {
            // The restorer alternates by the parity of its own count, starting with b.
            restore(p, (restores.load() & 1) ? a : b);
            ++restores;
        });
        // Audio, saver and restorer run together for 1.5 s; the block's end joins all three.
        sleepMs(1500);
    }
    if (!blocks.load() || !saves.load() || !restores.load())
        c.fail("the threads made no progress");
    // After the threads, a must restore and save again at its original size.
    restore(p, a);
    std::vector<unsigned char> again = p.saveChunk("after the threads");
    if (again.size() != a.size())
        c.fail("after saves and restores from two threads the state saves as " +
               std::to_string(again.size()) + " bytes, not " + std::to_string(a.size()));
    p.checkParameters("after saves and restores from two threads");
}

void callAfterClose(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    processSome(p, 512, 1, "before effClose");
    AEffect* stale = p.effect;
    // The copy keeps the function pointers from before effClose, so the calls below never read
    // through stale.
    const AEffect copy = *stale;
    p.close();
    // A host with a stale pointer: it calls through what it kept of the
    // record, never reading the record itself.
    char text[kVstMaxVendorStrLen + 1] = "";
    ++c.calls;
    CallMark mark("dispatcher after effClose", effGetVendorString, 0);
    intptr_t answer = copy.dispatcher(stale, effGetVendorString, 0, 0, text, 0.0f);
    // A nonzero answer from the dispatcher, or a nonzero value from getParameter, after effClose
    // fails.
    if (answer != 0) c.fail("a dispatcher call after effClose answers " + std::to_string(answer));
    if (copy.getParameter) {
        float v = copy.getParameter(stale, 0);
        if (v != 0.0f) c.fail("getParameter after effClose answers " + std::to_string(v));
    }
    if (copy.setParameter) copy.setParameter(stale, 0, 0.5f);
    // A second effClose through the kept dispatcher.
    copy.dispatcher(stale, effClose, 0, 0, nullptr, 0.0f);
}


// --- editor windows and threads --------------------------------------------

// What a host relies on after each editor step: one window of the editor's
// in the host's window while open, its size that of effEditGetRect, none
// after effEditClose or effClose, no top-level window of its own.
void checkWindows(Case& c, Instance& p, EditorSession& s, const WindowCount& before,
                  bool open, const char* step) {
    // Three idle rounds first, so the windows settle before they are counted.
    idleFor(p, s, 3);
    const WindowCount now = s.window->countWindows();
    const int expected = before.children + (open ? 1 : 0);
    if (now.children != expected)
        c.fail(std::string(step) + ": the host's window has " + std::to_string(now.children) +
               " child windows, not " + std::to_string(expected));
    // Top-level windows are compared only when the count before was known, that is not negative.
    if (before.topLevel >= 0 && now.topLevel != before.topLevel)
        c.fail(std::string(step) + ": " + std::to_string(now.topLevel - before.topLevel) +
               " more visible top-level windows than before the editor");
    ERect* rect = nullptr;
    // The size is checked only when the host's window had no children before, so the one child
    // counted is the editor's.
    if (open && now.children == expected && before.children == 0 &&
        p.dispatch(effEditGetRect, 0, 0, &rect) && rect) {
        const int w = rect->right - rect->left, h = rect->bottom - rect->top;
        if (w != now.childWidth || h != now.childHeight)
            c.fail(std::string(step) + ": effEditGetRect gives " + std::to_string(w) + " by " +
                   std::to_string(h) + ", the editor's window is " +
                   std::to_string(now.childWidth) + " by " + std::to_string(now.childHeight));
    }
}

void editorWindows(Case& c, Instance& p, EditorSession& s) {
    const WindowCount before = s.window->countWindows();
    // A negative count means the windows cannot be counted, and the case is skipped.
    if (before.children < 0) {
        c.skip("this system cannot count the host's child windows");
        return;
    }
    for (int round = 0; round < 2; ++round) {
        openEditor(c, p, s, "open");
        checkWindows(c, p, s, before, true, "after effEditOpen");
        p.dispatch(effEditClose);
        s.window->pump();
        checkWindows(c, p, s, before, false, "after effEditClose");
    }
    openEditor(c, p, s, "open before effClose");
    idleFor(p, s, 3);
    // The instance is closed with the editor still open; ten rounds of pumping and sleeping follow
    // before the last count.
    p.close();
    for (int i = 0; i < 10; ++i) {
        s.window->pump();
        sleepMs(5);
    }
    const WindowCount after = s.window->countWindows();
    if (after.children != before.children)
        c.fail("after effClose with the editor open the host's window has " +
               std::to_string(after.children) + " child windows");
}

void editorClosedFromAnotherThread(Case& c, Instance& p, EditorSession& s) {
    const WindowCount before = s.window->countWindows();
    openEditor(c, p, s, "open");
    idleFor(p, s, 5);
    // The window's own thread keeps its messages flowing meanwhile: a
    // plug-in may hand the close to the thread that owns the window.
    std::atomic<bool> done{false};
    // effEditClose runs on a thread that does not own the window, while this thread keeps pumping
    // until the call returns.
    std::thread closer([&] {
        p.dispatch(effEditClose);
        done = true;
    });
    while (!done.load()) {
        s.window->pump();
        sleepMs(2);
    }
    closer.join();
    idleFor(p, s, 10);
    if (before.children >= 0) {
        const WindowCount after = s.window->countWindows();
        if (after.children != before.children)
            c.fail("after effEditClose from a thread that does not own the window, " +
                   std::to_string(after.children - before.children) +
                   " windows of the editor's are left in the host's window");
    }
    // The editor is then opened again from the window's own thread and closed normally before
    // effClose.
    openEditor(c, p, s, "open again");
    idleFor(p, s, 5);
    p.dispatch(effEditClose);
    s.window->pump();
    p.close();
    s.window->pump();
}

void twoEditorThreads(Case& c, EntryProc entry) {
    // Each thread builds its own instance and parent window, so two editors run on two GUI threads
    // at once. Both threads are joined before the case ends.
    auto gui = [&] {
        Instance p(c, entry);
        if (!p.valid()) return;
        p.start();
        EditorSession s;
        if (!prepareEditor(c, p, s)) return;
        for (int round = 0; round < 3; ++round) {
            openEditor(c, p, s, "open on one of two GUI threads");
            idleFor(p, s, 20);
            p.dispatch(effEditClose);
            s.window->pump();
        }
        openEditor(c, p, s, "open before effClose on one of two GUI threads");
        idleFor(p, s, 5);
        p.close();
        s.window->pump();
    };
    std::thread a(gui), b(gui);
    a.join();
    b.join();
}


void editorBeforeProcessing(Case& c, EntryProc entry) {
    // A host that opens the editor of a suspended effect that never ran.
    Instance p(c, entry);
    if (!p.valid()) return;
    // Only effOpen precedes the first editor: no rate, block size or resume.
    p.dispatch(effOpen);
    EditorSession s;
    if (!prepareEditor(c, p, s)) return;
    openEditor(c, p, s, "open before any processing");
    idleFor(p, s, 20);
    p.dispatch(effEditClose);
    s.window->pump();
    p.start();
    openEditor(c, p, s, "open while resumed");
    processSome(p, 512, 2, "with the editor open");
    // The suspend comes while the editor is open, and the idling goes on after it.
    p.suspend();
    idleFor(p, s, 10);
    p.dispatch(effEditClose);
    s.window->pump();
    p.checkParameters("editor before any processing");
}

void settersOnSeveralThreads(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    if (p.numParams() <= 0) {
        c.skip("no parameters");
        return;
    }
    p.start(44100.0, 256);
    const int32_t count = walkedParameters(p);
    std::atomic<uint64_t> blocks{0}, sets{0};
    {
        // All three generators are seeded on this thread. They are declared before the Workers, so
        // the Workers are joined before the generators go away.
        std::mt19937 r1(c.random()), r2(c.random()), r3(c.random());
        auto setter = [&](std::mt19937& random) {
            return [&] {
                p.set(randomIn(random, 0, count - 1), randomUnit(random));
                ++sets;
            };
        };
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            processBlock(p, plan, "processing while three threads set parameters");
            ++blocks;
        });
        // Three setters plus the audio worker run for 1.5 s, each setter with its own generator.
        Worker a(setter(r1)), b(setter(r2)), d(setter(r3));
        sleepMs(1500);
    }
    if (!blocks.load() || !sets.load()) c.fail("the threads made no progress");
    p.checkParameters("after three setter threads");
}

void editorWhileOthersComeAndGo(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "open");
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    // Another instance is created and destroyed on a thread of its own,
    // over and over, while this editor paints.
    std::thread other([&] {
        while (!stop.load()) {
            // Each turn makes a whole new instance from the same entry point, starts it, processes
            // one block and closes it. An invalid instance ends the loop.
            Instance q(c, p.entryPoint);
            if (!q.valid()) break;
            q.start();
            processSome(q, 256, 1, "another instance");
            q.close();
            ++made;
        }
    });
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < until) idleFor(p, s, 1);
    stop = true;
    other.join();
    p.dispatch(effEditClose);
    s.window->pump();
    // The counter must be positive after the join, proving that instances really came and went
    // while the editor idled.
    if (!made.load()) c.fail("no other instance was made while the editor painted");
    p.checkParameters("editor while other instances come and go");
}

// --- resources -------------------------------------------------------------

// Growth a few bytes of caching explain is not a leak; growth with every
// cycle is.
void compareResources(Case& c, const Resources& before, const Resources& after, int cycles,
                      const char* what, long memoryLimitKiB) {
    // A negative reading means the measure is unknown; growth is then taken as 0.
    auto grew = [](long a, long b) { return a >= 0 && b >= 0 ? b - a : 0; };
    const long handles = grew(before.handles, after.handles);
    const long gui = grew(before.guiObjects, after.guiObjects);
    const long memory = grew(before.memoryKiB, after.memoryKiB);
    // 50 cycles allow 5 extra handles or GUI objects, and 100 cycles allow 10; fewer than 40
    // cycles still allow 4.
    const long allowed = std::max(4, cycles / 10);
    if (handles > allowed)
        c.fail(std::string(what) + ": " + std::to_string(handles) + " more handles after " +
               std::to_string(cycles) + " cycles");
    if (gui > allowed)
        c.fail(std::string(what) + ": " + std::to_string(gui) +
               " more GDI and USER objects after " + std::to_string(cycles) + " cycles");
#if defined(__SANITIZE_ADDRESS__)
    // Freed memory waits in the sanitizer's quarantine: not a measure here.
    (void)memoryLimitKiB;
    if (memory > 0)
        c.note(std::string(what) + ": " + std::to_string(memory) +
               " KiB more resident memory (the sanitizer keeps freed memory)");
#else
    if (memory > memoryLimitKiB)
        c.fail(std::string(what) + ": " + std::to_string(memory) + " KiB more memory after " +
               std::to_string(cycles) + " cycles");
#endif
}

void editorCycles(Case& c, Instance& p, EditorSession& s) {
    auto cycle = [&] {
        openEditor(c, p, s, "open");
        idleFor(p, s, 2);
        p.dispatch(effEditClose);
        s.window->pump();
    };
    // One cycle before measuring, so allocations made on first use do not count as growth.
    cycle();
    const Resources before = measureResources();
    // The loop stops early once the case has failed.
    for (int i = 0; i < 50 && !c.failed(); ++i) cycle();
    compareResources(c, before, measureResources(), 50, "editor open and close", 4096);
}

void instanceCycles(Case& c, EntryProc entry) {
    auto cycle = [&] {
        Instance p(c, entry);
        if (!p.valid()) return;
        p.start(44100.0, 256);
        processSome(p, 256, 1, "instance cycle");
        p.suspend();
    };
    // Three cycles before measuring absorb first-use allocations; the memory limit here is 8192
    // KiB.
    for (int i = 0; i < 3; ++i) cycle();
    const Resources before = measureResources();
    for (int i = 0; i < 100 && !c.failed(); ++i) cycle();
    compareResources(c, before, measureResources(), 100, "instances created and closed", 8192);
}

void libraryCycles(Case& c, EntryProc) {
    // The run's own handle goes first, so each cycle really loads and
    // unloads the library.
    releasePluginLibrary();
    auto cycle = [&]() -> bool {
        // library is declared before p, so each cycle ends the instance before the library is
        // destroyed.
        vsthost::PluginLibrary library;
        std::string error;
        if (!library.load(c.options.plugin, &error)) {
            c.fail("loading the library again failed: " + error);
            return false;
        }
        vsthost::EntryProc entry = library.entry(c.options.entryName.c_str());
        if (!entry) {
            c.fail("the reloaded library has no " + c.options.entryName);
            return false;
        }
        // The instance created next is tied to the module just loaded.
        setPluginModule(library.handle());
        Instance p(c, entry);
        if (p.valid()) p.start();
        p.close();
        return true;
    };
    // Two cycles before measuring; any cycle that fails returns without comparing resources.
    for (int i = 0; i < 2; ++i)
        if (!cycle()) return;
    const Resources before = measureResources();
    for (int i = 0; i < 50 && !c.failed(); ++i)
        if (!cycle()) return;
    compareResources(c, before, measureResources(), 50, "library loaded and unloaded", 16384);
}

// --- soak ------------------------------------------------------------------

void soak(Case& c, EntryProc entry) {
    // The negated comparison also skips a NaN length.
    if (!(c.options.soakSeconds > 0.0)) {
        c.skip("a soak of no length");
        return;
    }
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start(48000.0, 512);
    EditorSession s;
    bool editor = false;
    if (p.hasEditor()) {
        std::string error;
        s.window = ParentWindow::create(s.width, s.height, &error);
        // Without a window the soak still runs, and only a note records it.
        if (s.window) {
            openEditor(c, p, s, "soak editor");
            editor = true;
        } else {
            c.note("soak without the editor: " + error);
        }
    }
    const int32_t count = walkedParameters(p);
    std::atomic<uint64_t> blocks{0}, sets{0}, states{0};
    uint64_t idles = 0;
    {
        // Audio and parameter threads each draw from their own generator, seeded here from the
        // case's.
        std::mt19937 audioRandom(c.random()), parameterRandom(c.random());
        Worker audio([&] {
            BlockPlan plan;
            // Sizes of 1 to 512 frames stay within the announced 512.
            plan.frames = randomIn(audioRandom, 1, 512);
            plan.inPlace = randomIn(audioRandom, 0, 1) != 0;
            plan.doublePrecision = p.hasDouble() && randomIn(audioRandom, 0, 3) == 0;
            processBlock(p, plan, "soak audio");
            ++blocks;
        });
        Worker parameters([&] {
            if (count > 0) {
                p.set(randomIn(parameterRandom, 0, count - 1), randomUnit(parameterRandom));
                ++sets;
            }
            // The parameter thread sleeps 1 ms per turn and the state thread 20 ms, so saves and
            // restores come far less often than sets.
            sleepMs(1);
        });
        Worker state([&] {
            if (p.hasChunks()) {
                std::vector<unsigned char> saved = p.saveChunk("soak save");
                // An empty save is not restored, but it still counts as a pair.
                if (!saved.empty()) restore(p, saved);
                ++states;
            }
            sleepMs(20);
        });
        // duration_cast truncates the seconds to the clock's tick.
        auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(c.options.soakSeconds));
        // The main thread idles the editor every 15 ms until time runs out or the case fails.
        // idles is a plain integer because only this thread touches it.
        while (Clock::now() < until && !c.failed()) {
            p.dispatch(effEditIdle);
            if (s.window) s.window->pump();
            ++idles;
            sleepMs(15);
        }
    }
    // The editor is closed only after all three workers have been joined.
    if (editor) {
        p.dispatch(effEditClose);
        s.window->pump();
    }
    p.checkParameters("after the soak");
    c.note("soak: " + std::to_string(blocks.load()) + " blocks, " + std::to_string(sets.load()) +
           " parameter changes, " + std::to_string(states.load()) + " save and restore pairs, " +
           std::to_string(idles) + (editor ? " editor idles" : " idle calls without an editor"));
    // Only the audio thread must have made progress. The other counts appear in the note but never
    // fail the case.
    if (!blocks.load()) c.fail("the audio thread made no progress");
}

}  // namespace

// Each entry gives a group, a title, the function to run and a number. Editor bodies enter through
// editorCase, which supplies the instance and the parent window.
std::vector<CaseDefinition> allCases() {
    return {
        {"lifecycle", "cold open and close", coldOpenClose, 1},
        {"lifecycle", "warm open and close", warmOpenClose, 1},
        {"lifecycle", "two instances at once", twoInstances, 1},
        {"lifecycle", "rate and block size before effOpen", setupBeforeOpen, 2},
        {"lifecycle", "effOpen twice", openTwice, 2},
        {"lifecycle", "every query before any setup", queriesBeforeSetup, 2},
        {"lifecycle", "process before resume", processBeforeResume, 3},
        {"lifecycle", "effClose while resumed", closeWhileResumed, 1},
        {"lifecycle", "suspend and resume cycles", suspendResumeCycles, 1},
        {"lifecycle", "rate and block size changed while running", changeWhileRunning, 2},
        {"process", "rates 8000 to 384000 and a fractional one", sampleRates, 2},
        {"process", "blocks of 1 to 262144 frames", blockSizes, 2},
        {"process", "a random size on every call", randomSizes, 1},
        {"process", "0 frames", zeroFrames, 2},
        {"process", "more frames than announced", moreThanAnnounced, 3},
        {"process", "denormal, NaN and infinite input", unusualInput, 2},
        {"process", "audioMasterGetTime answers null", noTimeInfo, 3},
        {"numbers", "silence and denormal input: no denormals, NaN, infinity or DC made",
         quietInput, 4},
        {"protocol", "magic, uniqueID, counts and effCanDo of empty and unknown texts", identity,
         4},
        {"protocol", "every program walked: names, set and get, chunks", walkPrograms, 4},
        {"protocol", "parameter properties and text round trips", parameterProtocol, 4},
        {"protocol", "precision, start and stop, bypass and speaker arrangements",
         processingProtocol, 5},
        {"protocol", "MIDI event storms", midiStorm, 5},
        {"protocol", "initialDelay against the onset of an impulse", latency, 5},
        {"parameters", "text opcodes with guard bytes", textGuards, 1},
        {"parameters", "indices -1, numParams and INT_MAX", badIndices, 2},
        {"parameters", "values below 0, above 1, NaN and infinities", badValues, 2},
        {"parameters", "automation every 32 frames", automation, 3},
        {"parameters", "setParameter from a second thread while a third processes",
         parametersWhileProcessing, 3},
        {"state", "round trip", stateRoundTrip, 1},
        {"state", "random chunks, some of 1 MiB", randomChunks, 3},
        {"state", "truncated chunks", truncatedChunks, 3},
        {"state", "chunks of another plug-in", foreignChunks, 3},
        {"state", "a chunk before any setup", chunkBeforeSetup, 3},
        {"state", "setChunk from another thread while processing", chunksWhileProcessing, 3},
        {"sweeps", "rates 22050 to 192000 by blocks of 1, 7, 64, 512, 4096 and 4999",
         rateBlockSweep, 6},
        {"sweeps", "a size changed between calls", sizeChangedBetweenCalls, 6},
        {"sweeps", "every parameter changed every 32 frames", subBlockAutomation, 6},
        {"editor", "effEditIdle and effEditGetRect without an open editor", editorWithoutOpen, 2},
        {"editor", "open and close twice", editorCase<editorOpenCloseTwice>, 2},
        {"editor", "windows after every editor step", editorCase<editorWindows>, 3},
        {"editor", "open twice without close", editorCase<editorOpenTwice>, 3},
        {"editor", "close twice", editorCase<editorCloseTwice>, 3},
        {"editor", "open while another thread processes", editorCase<editorWhileProcessing>, 3},
        {"editor", "parameters randomised 1000 times with the editor open",
         editorCase<editorParameterStorm>, 3},
        {"editor", "effClose with the editor open", editorCase<closeWithEditorOpen>, 3},
        {"editor", "a host that destroys its parent window before effEditClose",
         editorCase<parentDestroyedFirst>, 6},
        {"threads", "created on one thread, closed on another", createdAndClosedOnOtherThreads,
         8},
        {"threads", "state saved and restored from two threads at once", stateFromTwoThreads, 8},
        {"threads", "editor closed from a thread that does not own its window",
         editorCase<editorClosedFromAnotherThread>, 8},
        {"threads", "two editors on two GUI threads", twoEditorThreads, 8},
        {"threads", "editor opened before any processing", editorBeforeProcessing, 8},
        {"threads", "setParameter from three threads while a fourth processes",
         settersOnSeveralThreads, 8},
        {"threads", "an editor painting while other instances come and go",
         editorCase<editorWhileOthersComeAndGo>, 8},
        {"threads", "calls through the record after effClose", callAfterClose, 10},
        {"resources", "50 editor open and close cycles", editorCase<editorCycles>, 7},
        {"resources", "100 instances created and closed", instanceCycles, 7},
        {"resources", "50 loads and unloads of the library", libraryCycles, 7},
        {"soak", "audio, parameter, editor and state threads together", soak, 5},
    };
}

}  // namespace torture
