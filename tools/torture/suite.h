// The torture suite: drives any VST 2.4 plug-in the way hosts have been seen
// to drive plug-ins and checks, after every step, what a host can observe:
// the record stays intact, texts stay inside their buffers, audio stays
// inside its blocks, parameters stay finite and state survives a round trip.
// Cases are grouped; each case runs on fresh instances of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "vsthost/host.h"

namespace torture {

struct Options {
    std::vector<std::string> groups;  // empty: every group
    double soakSeconds = 60.0;
    uint32_t seed = 1;
    // The plug-in must give every input channel back bit for bit.
    bool passThrough = false;
    bool verbose = false;
};

const std::vector<std::string>& groupNames();

enum class Outcome { passed, failed, skipped };

// What one case found. Filled on whichever thread breaks an invariant.
struct CaseResult {
    Outcome outcome = Outcome::passed;
    uint64_t calls = 0;
    uint64_t invariantsBroken = 0;
    uint64_t bytesLost = 0;
    std::vector<std::string> failures;
    std::vector<std::string> notes;
    std::string skipReason;
};

// The case in progress: the suite's view of a case's findings, safe to use
// from the case's own threads.
class Case {
public:
    Case(const Options& options, uint32_t seed) : options(options), random(seed) {}

    // An invariant broken; only the first few texts of each kind are kept.
    void fail(const std::string& what);
    void note(const std::string& what);
    void skip(const std::string& reason);
    void lose(uint64_t bytes) { bytesLost += bytes; }
    bool failed() const { return broken.load() != 0; }

    CaseResult result() const;

    const Options& options;
    std::mt19937 random;  // the case's own thread only
    std::atomic<uint64_t> calls{0};

private:
    mutable std::mutex lock;
    std::atomic<uint64_t> broken{0};
    std::atomic<uint64_t> bytesLost{0};
    std::vector<std::string> failures, notes;
    std::string skipReason;
};

// One plug-in instance under test. Every call into the plug-in goes through
// here so it is counted, and the record is remembered as it was first seen
// so any later change to it shows.
class Instance {
public:
    Instance(Case& c, vsthost::EntryProc entry);
    ~Instance();

    bool valid() const { return effect != nullptr; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    float get(int32_t index);
    void set(int32_t index, float value);
    void processFloat(float** inputs, float** outputs, int32_t frames);
    void processDouble(double** inputs, double** outputs, int32_t frames);
    void close();

    // The usual host setup: open (unless done), rate, block size, resume.
    void start(double rate = 44100.0, int32_t block = 512);
    void suspend() { dispatch(effMainsChanged, 0, 0); }
    void resume() { dispatch(effMainsChanged, 0, 1); }

    int32_t numParams() const { return seen.numParams; }
    int32_t numPrograms() const { return seen.numPrograms; }
    int32_t flags() const { return effect ? effect->flags : seen.flags; }
    bool hasChunks() const { return (flags() & effFlagsProgramChunks) != 0; }
    bool hasDouble() const { return (flags() & effFlagsCanDoubleReplacing) != 0; }
    bool hasEditor() const { return (flags() & effFlagsHasEditor) != 0; }
    int32_t inputs() const { return seen.numInputs; }
    int32_t outputs() const { return seen.numOutputs; }

    // Invariants a host sees on the record and the parameters; tells the
    // case under the given step's name.
    void checkRecord(const char* step);
    void checkParameters(const char* step);
    // A text opcode through a buffer of exactly capacity + 1 bytes behind
    // which guard bytes must stay untouched; the text must end inside.
    std::string readText(int32_t opcode, int32_t index, int32_t capacity, const char* step,
                         intptr_t value = 0);
    // Saves the state; empty when the plug-in gives none.
    std::vector<unsigned char> saveChunk(const char* step, bool preset = false);

    vsthost::Host host;
    AEffect* effect = nullptr;
    Case& c;

private:
    AEffect seen{};
    bool opened = false;
};

// Signals a host gives a plug-in.
enum class Signal { sine, denormal, nan, infinity, silence };

// Processes one block the way a host does and checks every sample a host
// can see: outputs pre-filled with NaN must be overwritten, nothing past
// the block may be written, inputs of an out-of-place block stay as they
// were, finite input gives finite output and, when the suite expects it,
// every input channel comes back bit for bit.
struct BlockPlan {
    int32_t frames = 512;
    bool inPlace = false;
    bool doublePrecision = false;
    Signal signal = Signal::sine;
};
void processBlock(Instance& instance, const BlockPlan& plan, const char* step);

// A short run of blocks in single and, when offered, double precision.
void processSome(Instance& instance, int32_t frames, int blocks, const char* step);

// The text a host would show for a parameter index.
std::string indexText(int32_t index);

using CaseBody = std::function<void(Case&, vsthost::EntryProc)>;
struct CaseDefinition {
    std::string group;
    std::string name;
    CaseBody body;
};
std::vector<CaseDefinition> allCases();

// Runs the body with a crashing plug-in contained where the platform allows
// (a child process on POSIX, ended after limitSeconds) and reported
// otherwise; answers the result. crashed is set when the case ended
// abnormally; why says how.
CaseResult runContained(const std::function<CaseResult()>& body, const std::string& label,
                        unsigned limitSeconds, bool* crashed, std::string* why);
// Names the case running now, for a crash report.
void setCurrentCase(const std::string& label);

// A top-level window the host gives an editor as its parent.
class ParentWindow {
public:
    static std::unique_ptr<ParentWindow> create(int width, int height, std::string* error);
    virtual ~ParentWindow() = default;
    virtual void* handle() = 0;
    virtual void resize(int width, int height) = 0;
    // Delivers pending window messages (the host's message loop).
    virtual void pump() = 0;
    // Destroys the native window at once, as a host that tears down its
    // window before telling the editor.
    virtual void destroy() = 0;
};

// Runs every selected case and prints the report; answers the exit status.
int runSuite(vsthost::EntryProc entry, const Options& options, std::FILE* out);

}  // namespace torture
