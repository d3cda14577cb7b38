// The torture suite: drives any VST 2.4 plug-in the way hosts have been seen
// to drive plug-ins and checks, after every step, what a host can observe:
// the record stays intact, texts stay inside their buffers, audio stays
// inside its blocks, parameters stay finite and state survives a round trip.
// Cases are grouped and levelled by strictness; each case runs on fresh
// instances of its own, in a process of its own, so a crash or a hang costs
// that case alone.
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

constexpr int kMinLevel = 1, kMaxLevel = 10, kDefaultLevel = 5;

struct Options {
    std::vector<std::string> groups;  // empty: every group
    double soakSeconds = 60.0;
    uint32_t seed = 1;
    // The plug-in must give every input channel back bit for bit.
    bool passThrough = false;
    bool verbose = false;
    // Cases above this strictness are skipped; the strict ones sit at the top.
    int level = kDefaultLevel;
    // A case that runs longer than this hangs (the soak adds its length).
    unsigned timeoutSeconds = 120;
    std::string plugin, entryName;
    std::string jsonPath, junitPath;
    // Set in a case's own process: the case to run and the channel back.
    long childCase = -1;
    std::string channel;
};

const std::vector<std::string>& groupNames();

// The floating-point control state of this thread (MXCSR and the x87
// control word on x86; zero elsewhere), and putting it back.
struct FpState {
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
    bool operator==(const FpState& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
};
FpState readFpState();
void writeFpState(const FpState& state);

enum class Outcome { passed, failed, skipped };

// Shared between a case's process and the run that waits for it, so a case
// that crashes or hangs still tells which call it was in. Plain atomics and
// fixed arrays: it lives in memory both processes map.
struct CallSlot {
    std::atomic<uint32_t> busy;
    char text[116];
};
struct Channel {
    static constexpr int kSlots = 8;
    CallSlot slots[kSlots];
    std::atomic<uint32_t> nextSlot;
    // The first fault claims the text, writes it, then sets crashed.
    std::atomic<uint32_t> crashClaimed;
    std::atomic<uint32_t> crashed;
    char crash[256];
    std::atomic<uint32_t> resultLength;
    char result[1 << 16];
};
// The channel of this process: the shared one inside a case's process, a
// private one otherwise.
Channel& channel();
void useChannel(Channel* shared);

// Marks a call into the plug-in as in progress on this thread for as long
// as it lives; what a hang or a crash report names.
class CallMark {
public:
    CallMark(const char* what, int32_t opcode, int32_t index);
    ~CallMark();
    CallMark(const CallMark&) = delete;
    CallMark& operator=(const CallMark&) = delete;

private:
    CallSlot* slot;
};
// This thread's call in progress, or null.
const CallSlot* callOfThisThread();
// The calls in progress in a channel, one text.
std::string callsInProgress(const Channel& ch);
// Names a dispatcher opcode ("effEditOpen").
const char* effectOpcodeName(int32_t opcode);

// What one case found. Filled on whichever thread breaks an invariant.
struct CaseResult {
    Outcome outcome = Outcome::passed;
    uint64_t calls = 0;
    uint64_t invariantsBroken = 0;
    uint64_t bytesLost = 0;
    std::vector<std::string> failures;
    std::vector<std::string> notes;
    std::string skipReason;
    // Set by the run around the case's process.
    bool crashed = false;
    bool hung = false;
    std::string crash;
    double seconds = 0.0;
};
std::string encodeResult(const CaseResult& r);
bool decodeResult(const std::string& text, CaseResult* r);

// The case in progress: the suite's view of a case's findings, safe to use
// from the case's own threads.
class Case {
public:
    Case(const Options& options, uint32_t seed) : options(options), random(seed) {}
    bool atLevel(int level) const { return options.level >= level; }

    // An invariant broken; only the first few texts of each kind are kept.
    void fail(const std::string& what);
    void note(const std::string& what);
    void skip(const std::string& reason);
    void lose(uint64_t bytes) { bytesLost += bytes; }
    bool failed() const { return broken.load() != 0; }
    // True the first time a key is given in this case: one report per thing.
    bool first(const std::string& key);

    CaseResult result() const;

    const Options& options;
    std::mt19937 random;  // the case's own thread only
    std::atomic<uint64_t> calls{0};

private:
    mutable std::mutex lock;
    std::atomic<uint64_t> broken{0};
    std::atomic<uint64_t> bytesLost{0};
    std::vector<std::string> failures, notes, keys;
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
    // Also counted: a call the host makes on its own (its resources).
    void track(int32_t opcode, float rate, intptr_t value);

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
    vsthost::EntryProc entryPoint;

    // Process calls are watched for what the audio thread must not do.
    bool watch = false;
    double sampleRate = 44100.0;

private:
    void afterProcess(const char* what, int32_t frames, double seconds);
    AEffect seen{};
    bool opened = false;
};

// Checks that a call leaves the thread's floating-point control state as it
// found it; puts it back when not, so the next call is judged alone.
class FpCheck {
public:
    FpCheck(Case& c, const char* call) : c(c), call(call), before(readFpState()) {}
    ~FpCheck();

private:
    Case& c;
    const char* call;
    FpState before;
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
    // Strictness from 1 (what every host relies on) to 10 (what only a
    // strict host does); a run includes the cases up to its level.
    int level = 1;
};
std::vector<CaseDefinition> allCases();

// --- the platform side ------------------------------------------------------

// Runs case index in a process of its own, ended after limitSeconds: on
// POSIX a fork running body, on Windows this program started again for the
// one case. Answers the result with crashed or hung set when the process
// ended abnormally, and crash saying how and in which call.
CaseResult runIsolated(const Options& options, size_t index, unsigned limitSeconds,
                       const std::function<CaseResult()>& body);
// Inside a case's process: maps the channel named by the run (Windows) and
// records faults the system would swallow. Answers false when the channel
// cannot be opened.
bool prepareCaseProcess(const Options& options);
// The loaded module under test, for crash reports and the real-time watch.
void setPluginModule(void* module);
// Inside a case's process: lets go of the run's own handle of the library,
// so a case can load and unload it for real. Given by main.
void setPluginLibraryRelease(std::function<void()> release);
void releasePluginLibrary();
// Where an address lies: "module+0xoffset (symbol)".
std::string describeAddress(void* address);

// The real-time watch: allocation, locks and blocking system calls the
// module makes while the calling thread is inside a process call. Patches
// the module's imports once per process; false with why when it cannot.
bool watchRealTime(std::string* why);
void enterProcess();
void leaveProcess();
struct RealTimeEvent {
    const char* function;
    void* caller;
};
// Drains what was recorded since the last call; answers how many.
size_t takeRealTimeEvents(RealTimeEvent* out, size_t capacity);

// Counts a host can take of its own process.
struct Resources {
    long handles = -1;       // file descriptors or kernel handles
    long guiObjects = -1;    // GDI plus USER objects, Windows only
    long memoryKiB = -1;     // resident or private memory
};
Resources measureResources();
// Windows a host can see of an editor: the children of its window, and the
// visible top-level windows of the process besides the host's own (-1 where
// the system cannot tell).
struct WindowCount {
    int topLevel = -1;
    int children = -1;
    int childWidth = 0, childHeight = 0;  // the first child's size
};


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
    virtual WindowCount countWindows() = 0;
};

// Runs every selected case and prints the report; answers the exit status.
int runSuite(vsthost::EntryProc entry, const Options& options, std::FILE* out);
// Inside a case's process: runs options.childCase and hands its result back.
int runChildCase(vsthost::EntryProc entry, const Options& options);

// Machine-readable reports of a finished run.
struct CaseReport {
    std::string group, name;
    int level = 1;
    CaseResult result;
};
bool writeJson(const std::string& path, const Options& options,
               const std::vector<CaseReport>& cases);
bool writeJunit(const std::string& path, const Options& options,
                const std::vector<CaseReport>& cases);

}  // namespace torture
