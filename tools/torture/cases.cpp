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

int32_t walkedParameters(const Instance& p) { return std::min(p.numParams(), kParameterWalk); }

float randomUnit(std::mt19937& random) {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

int32_t randomIn(std::mt19937& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs work on a thread of its own until stopped; the thread is joined on
// destruction whatever happens in between.
class Worker {
public:
    template <typename F>
    explicit Worker(F work) : thread([this, work]() mutable {
          while (!stopping.load()) work();
      }) {}
    ~Worker() { stop(); }
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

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
    for (int round = 0; round < 3; ++round) {
        Instance p(c, entry);
        if (!p.valid()) return;
        p.dispatch(effOpen);
        p.checkRecord("cold open");
        p.close();
    }
}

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
        float before = b.get(i);
        a.set(i, a.get(i) < 0.5f ? 0.9f : 0.1f);
        float after = b.get(i);
        if (std::memcmp(&before, &after, sizeof before) != 0)
            c.fail("setting parameter " + indexText(i) + " of one instance changed the other's");
    }
    b.close();
    processSome(a, 512, 2, "after the second closed");
}

void setupBeforeOpen(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    p.dispatch(effSetBlockSize, 0, 333);
    p.dispatch(effOpen);
    p.resume();
    processSome(p, 333, 3, "rate and block size before effOpen");
    p.checkParameters("rate and block size before effOpen");
}

void openTwice(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.dispatch(effOpen);
    p.dispatch(effOpen);
    p.checkRecord("effOpen twice");
    p.start();
    processSome(p, 512, 2, "after effOpen twice");
}

void queriesBeforeSetup(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.checkParameters("before effOpen");
    readAllTexts(p, "before effOpen");
    for (const char* q : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                          "bypass", "offline", ""}) {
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

void closeWhileResumed(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid()) return;
    p.start();
    processSome(p, 512, 2, "before effClose");
    p.close();
}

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
    p.start(44100.0, 64);
    processSome(p, 64, 1, "announced size");
    processSome(p, 4096, 2, "more frames than announced");
    processSome(p, 16384, 1, "more frames than announced");
}

void unusualInput(Case& c, EntryProc entry) {
    for (Signal signal : {Signal::denormal, Signal::nan, Signal::infinity}) {
        const char* step = signal == Signal::denormal ? "denormal input"
                           : signal == Signal::nan    ? "NaN input"
                                                      : "infinite input";
        Instance p(c, entry);
        if (!p.valid()) return;
        p.start();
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
    const int32_t bad[] = {-1, p.numParams(), INT_MAX, INT_MIN};
    for (int32_t index : bad) {
        std::string step = "parameter index " + indexText(index);
        float v = p.get(index);
        if (!std::isfinite(v)) c.note(step + " reads " + std::to_string(v));
        p.set(index, 0.5f);
        p.readText(effGetParamName, index, kVstMaxParamStrLen, step.c_str());
        p.readText(effGetParamLabel, index, kVstMaxParamStrLen, step.c_str());
        p.readText(effGetParamDisplay, index, kVstMaxParamStrLen, step.c_str());
        p.dispatch(effCanBeAutomated, index);
        p.checkParameters(step.c_str());
    }
    const int32_t badPrograms[] = {-1, p.numPrograms(), INT_MAX};
    for (int32_t program : badPrograms) {
        std::string step = "program " + indexText(program);
        p.readText(effGetProgramNameIndexed, program, kVstMaxProgNameLen, step.c_str());
        p.dispatch(effSetProgram, 0, program);
        intptr_t now = p.dispatch(effGetProgram);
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
    const float values[] = {-1.0f,
                            -0.0f,
                            1.5f,
                            1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e-40f};
    for (float value : values) {
        std::string step = "value " + std::to_string(value);
        for (int32_t i = 0; i < walkedParameters(p); ++i) {
            p.set(i, value);
            p.readText(effGetParamDisplay, i, kVstMaxParamStrLen, step.c_str());
        }
        p.checkParameters(step.c_str());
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
    std::atomic<uint64_t> blocks{0}, sets{0};
    {
        std::mt19937 random(c.random());
        Worker audio([&] {
            BlockPlan plan;
            plan.frames = 256;
            plan.inPlace = (blocks.load() & 1) != 0;
            processBlock(p, plan, "processing while another thread sets parameters");
            ++blocks;
        });
        Worker setter([&] {
            p.set(randomIn(random, 0, count - 1), randomUnit(random));
            ++sets;
        });
        auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            for (int32_t i = 0; i < count; ++i) p.get(i);
            sleepMs(2);
        }
    }
    if (!blocks.load() || !sets.load()) c.fail("the threads made no progress");
    p.checkParameters("after the threads");
}

// --- state -----------------------------------------------------------------

size_t differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t n = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) ++n;
    return n;
}

// Restores bytes from a buffer of exactly their size, so a read past the
// end lands outside it.
intptr_t restore(Instance& p, const std::vector<unsigned char>& bytes, bool preset = false) {
    std::unique_ptr<unsigned char[]> exact(new unsigned char[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return p.dispatch(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(bytes.size()),
                      exact.get());
}

std::vector<float> allParameters(Instance& p) {
    std::vector<float> v;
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
    for (int32_t j = 0; j < std::min(count, 64); ++j) {
        std::vector<float> before = allParameters(p);
        float v = before[j];
        p.set(j, v < 0.5f ? 0.8f : 0.2f);
        compare(before, j);
        p.set(j, v);
    }
    std::vector<float> before = allParameters(p);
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
    if (first.empty()) {
        c.note(std::string(step) + ": effGetChunk gave no state");
        return;
    }
    std::vector<float> before = allParameters(source);
    intptr_t answer = restore(target, first, preset);
    if (answer == 0) c.note(std::string(step) + ": effSetChunk answered 0 for its own state");
    std::vector<float> after = allParameters(target);
    std::vector<unsigned char> second = target.saveChunk(step, preset);
    target.checkParameters(step);
    if (second == first) return;
    const size_t diff = differingBytes(first, second);
    bool explained = !liveList(live).empty() && second.size() == first.size();
    for (size_t i = 0; explained && i < std::min(before.size(), after.size()); ++i) {
        if (live[i]) continue;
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
    const std::vector<bool> live = liveParameters(p);
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    processSome(p, 512, 2, "before saving");
    if (!p.hasChunks()) {
        // Parameters are the state; a second instance must take them all.
        std::vector<float> saved = allParameters(p);
        Instance q(c, entry);
        q.start();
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
    roundTrip(c, p, p, live, false, "round trip");
    roundTrip(c, p, p, live, true, "program round trip");
    Instance q(c, entry);
    q.start();
    roundTrip(c, p, q, live, false, "round trip into a second instance");
    processSome(q, 512, 2, "after the round trip");
}

void checkAfterRestore(Instance& p, const char* step) {
    p.checkParameters(step);
    p.saveChunk(step);
    processSome(p, 256, 1, step);
}

void randomChunks(Case& c, EntryProc entry) {
    Instance p(c, entry);
    if (!p.valid() || !needsChunks(c, p)) return;
    p.start();
    std::vector<unsigned char> own = p.saveChunk("own state");
    std::vector<size_t> sizes = {1, 2, 3, 4, 7, 8, 16, own.size(), own.size() + 1,
                                 size_t(1) << 20, size_t(1) << 20};
    for (int i = 0; i < 40; ++i) sizes.push_back(static_cast<size_t>(randomIn(c.random, 1, 4096)));
    for (size_t size : sizes) {
        std::vector<unsigned char> bytes(size);
        for (auto& b : bytes) b = static_cast<unsigned char>(c.random());
        restore(p, bytes);
        checkAfterRestore(p, ("random chunk of " + std::to_string(size) + " bytes").c_str());
    }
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
    for (int32_t i = 0; i < walkedParameters(p); ++i) p.set(i, randomUnit(c.random));
    std::vector<unsigned char> own = p.saveChunk("own state");
    if (own.empty()) {
        c.skip("effGetChunk gave no state");
        return;
    }
    std::vector<size_t> lengths;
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
    header.resize(60, 0);
    header.insert(header.end(), {0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    chunks.push_back(header);
    // Another plug-in's floats: as many as ours, all huge.
    std::vector<unsigned char> floats(260);
    for (size_t i = 0; i + 4 <= floats.size(); i += 4) {
        float v = i ? 1e30f : -1000.0f;
        std::memcpy(&floats[i], &v, 4);
    }
    floats[0] ^= 1;
    chunks.push_back(floats);
    for (const auto& chunk : chunks) {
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
    std::vector<unsigned char> state = source.saveChunk("source");
    Instance p(c, entry);
    if (!p.valid()) return;
    p.saveChunk("save before effOpen");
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
            restore(p, restores % 2 ? a : b);
            p.saveChunk("saving while processing");
            ++restores;
            sleepMs(1);
        }
    }
    if (!blocks.load()) c.fail("the audio thread made no progress");
    p.checkParameters("after restores while processing");
}

// --- editor ----------------------------------------------------------------

struct EditorSession {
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

void idleFor(Instance& p, EditorSession& s, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        p.dispatch(effEditIdle);
        if (s.window) s.window->pump();
        sleepMs(5);
    }
}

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
    p.dispatch(effEditClose);
    idleFor(p, s, 3);
    p.checkParameters("close twice");
}

void editorWhileProcessing(Case& c, Instance& p, EditorSession& s) {
    {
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
    p.close();
    s.window->pump();
}

void parentDestroyedFirst(Case& c, Instance& p, EditorSession& s) {
    openEditor(c, p, s, "open");
    idleFor(p, s, 5);
    s.window->destroy();
    p.dispatch(effEditIdle);
    p.dispatch(effEditClose);
    p.checkParameters("parent destroyed before effEditClose");
    processSome(p, 512, 1, "parent destroyed before effEditClose");
}

// --- soak ------------------------------------------------------------------

void soak(Case& c, EntryProc entry) {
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
        std::mt19937 audioRandom(c.random()), parameterRandom(c.random());
        Worker audio([&] {
            BlockPlan plan;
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
            sleepMs(1);
        });
        Worker state([&] {
            if (p.hasChunks()) {
                std::vector<unsigned char> saved = p.saveChunk("soak save");
                if (!saved.empty()) restore(p, saved);
                ++states;
            }
            sleepMs(20);
        });
        auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(c.options.soakSeconds));
        while (Clock::now() < until && !c.failed()) {
            p.dispatch(effEditIdle);
            if (s.window) s.window->pump();
            ++idles;
            sleepMs(15);
        }
    }
    if (editor) {
        p.dispatch(effEditClose);
        s.window->pump();
    }
    p.checkParameters("after the soak");
    c.note("soak: " + std::to_string(blocks.load()) + " blocks, " + std::to_string(sets.load()) +
           " parameter changes, " + std::to_string(states.load()) + " save and restore pairs, " +
           std::to_string(idles) + (editor ? " editor idles" : " idle calls without an editor"));
    if (!blocks.load()) c.fail("the audio thread made no progress");
}

}  // namespace

std::vector<CaseDefinition> allCases() {
    return {
        {"lifecycle", "cold open and close", coldOpenClose},
        {"lifecycle", "warm open and close", warmOpenClose},
        {"lifecycle", "two instances at once", twoInstances},
        {"lifecycle", "rate and block size before effOpen", setupBeforeOpen},
        {"lifecycle", "effOpen twice", openTwice},
        {"lifecycle", "every query before any setup", queriesBeforeSetup},
        {"lifecycle", "process before resume", processBeforeResume},
        {"lifecycle", "effClose while resumed", closeWhileResumed},
        {"lifecycle", "suspend and resume cycles", suspendResumeCycles},
        {"lifecycle", "rate and block size changed while running", changeWhileRunning},
        {"process", "rates 8000 to 384000 and a fractional one", sampleRates},
        {"process", "blocks of 1 to 262144 frames", blockSizes},
        {"process", "a random size on every call", randomSizes},
        {"process", "0 frames", zeroFrames},
        {"process", "more frames than announced", moreThanAnnounced},
        {"process", "denormal, NaN and infinite input", unusualInput},
        {"process", "audioMasterGetTime answers null", noTimeInfo},
        {"parameters", "text opcodes with guard bytes", textGuards},
        {"parameters", "indices -1, numParams and INT_MAX", badIndices},
        {"parameters", "values below 0, above 1, NaN and infinities", badValues},
        {"parameters", "automation every 32 frames", automation},
        {"parameters", "setParameter from a second thread while a third processes",
         parametersWhileProcessing},
        {"state", "round trip", stateRoundTrip},
        {"state", "random chunks, some of 1 MiB", randomChunks},
        {"state", "truncated chunks", truncatedChunks},
        {"state", "chunks of another plug-in", foreignChunks},
        {"state", "a chunk before any setup", chunkBeforeSetup},
        {"state", "setChunk from another thread while processing", chunksWhileProcessing},
        {"editor", "effEditIdle and effEditGetRect without an open editor", editorWithoutOpen},
        {"editor", "open and close twice", editorCase<editorOpenCloseTwice>},
        {"editor", "open twice without close", editorCase<editorOpenTwice>},
        {"editor", "close twice", editorCase<editorCloseTwice>},
        {"editor", "open while another thread processes", editorCase<editorWhileProcessing>},
        {"editor", "parameters randomised 1000 times with the editor open",
         editorCase<editorParameterStorm>},
        {"editor", "effClose with the editor open", editorCase<closeWithEditorOpen>},
        {"editor", "a host that destroys its parent window before effEditClose",
         editorCase<parentDestroyedFirst>},
        {"soak", "audio, parameter, editor and state threads together", soak},
    };
}

}  // namespace torture
