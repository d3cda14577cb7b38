// A small plug-in written straight against the record, for testing the
// torture suite itself. It passes audio through, keeps two parameters, two
// programs and a chunk, takes MIDI, and (on Windows) has an editor that puts
// a child window into the host's window. TORTURE_FIXTURE_FAULT makes it
// commit one of the mistakes the suite exists to catch; the table below
// names them, and tests/torture/CMakeLists.txt runs the suite on each.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "shell/vst24.h"

#ifdef _WIN32
#include <windows.h>
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum class Fault {
    none,
    text,       // a parameter name longer than its buffer
    block,      // a sample written past the block
    state,      // a restore that drops a parameter
    crash,      // a second effOpen dereferences null
    hang,       // effGetVendorString never returns
    swallowed,  // the editor's window faults while it is destroyed
    alloc,      // process allocates
    lock,       // process takes a lock
    slow,       // one process call takes over a second
    fpu,        // process turns on flush-to-zero and leaves it on
    denormal,   // silence comes out as denormals
    dc,         // silence comes out as a DC offset
    program,    // effSetProgram is ignored
    props,      // effGetParameterProperties writes past its record
    cando,      // effCanDo says yes to the empty text
    roundtrip,  // effString2Parameter says yes and does nothing
    speaker,    // effSetSpeakerArrangement writes past the arrangement
    delay,      // initialDelay announced, no delay made
    midi,       // a long event list dereferences null
    bypass,     // bypassed blocks leave the outputs unwritten
    counts,     // numParams changes at effOpen
    window,     // effEditClose leaves the editor's window behind
    rect,       // effEditGetRect gives another size than the window's
    leak,       // every instance keeps a handle for good
    foreign,    // effEditClose from another thread cannot destroy the window
    afterclose, // no registry of live records: calls after effClose use freed memory
};

const struct {
    const char* name;
    Fault fault;
} kFaults[] = {
    {"text", Fault::text},         {"block", Fault::block},       {"state", Fault::state},
    {"crash", Fault::crash},       {"hang", Fault::hang},         {"swallowed", Fault::swallowed},
    {"alloc", Fault::alloc},       {"lock", Fault::lock},         {"slow", Fault::slow},
    {"fpu", Fault::fpu},           {"denormal", Fault::denormal}, {"dc", Fault::dc},
    {"program", Fault::program},   {"props", Fault::props},       {"cando", Fault::cando},
    {"roundtrip", Fault::roundtrip}, {"speaker", Fault::speaker}, {"delay", Fault::delay},
    {"midi", Fault::midi},         {"bypass", Fault::bypass},     {"counts", Fault::counts},
    {"window", Fault::window},     {"rect", Fault::rect},         {"leak", Fault::leak},
    {"foreign", Fault::foreign},   {"afterclose", Fault::afterclose},
};

Fault fault = Fault::none;

Fault faultFromEnvironment() {
    const char* name = std::getenv("TORTURE_FIXTURE_FAULT");
    if (!name) return Fault::none;
    for (const auto& f : kFaults)
        if (std::strcmp(name, f.name) == 0) return f.fault;
    return Fault::none;
}

struct Fixture {
    AEffect record;
    float parameters[2] = {0.25f, 0.75f};
    unsigned char chunk[8] = {};
    int opens = 0;
    int program = 0;
    bool bypassed = false;
    ERect rect = {0, 0, 120, 200};
    void* child = nullptr;
    void* volatile scratch = nullptr;
};

// The records alive now: a call through a closed one finds nothing. Read
// on the audio thread too, so no lock.
std::atomic<Fixture*> live[64];

void remember(Fixture* f) {
    for (auto& slot : live) {
        Fixture* empty = nullptr;
        if (slot.compare_exchange_strong(empty, f)) return;
    }
}

void forget(Fixture* f) {
    for (auto& slot : live) {
        Fixture* mine = f;
        slot.compare_exchange_strong(mine, nullptr);
    }
}

Fixture* fixtureOf(AEffect* e) {
    if (fault == Fault::afterclose)
        return e && e->magic == kEffectMagic ? static_cast<Fixture*>(e->object) : nullptr;
    for (const auto& slot : live) {
        Fixture* f = slot.load();
        if (f && &f->record == e) return f;
    }
    return nullptr;
}

void copyText(void* ptr, const char* text, size_t capacity) {
    char* out = static_cast<char*>(ptr);
    size_t n = std::strlen(text);
    if (n > capacity) n = capacity;
    std::memcpy(out, text, n);
    out[n] = 0;
}

#ifdef _WIN32
LRESULT CALLBACK faultyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) *static_cast<volatile int*>(nullptr) = 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* childClass() {
    if (fault != Fault::swallowed) return "STATIC";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = faultyProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TortureFixtureFaulty";
    RegisterClassA(&wc);
    return wc.lpszClassName;
}

void destroyChild(HWND child) {
    // Only the window's own thread can destroy it; another thread asks it to.
    if (fault != Fault::foreign && GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId())
        PostMessageA(child, WM_CLOSE, 0, 0);
    else
        DestroyWindow(child);
}
#endif

void openEditor(Fixture& f, void* parent) {
#ifdef _WIN32
    if (f.child && IsWindow(static_cast<HWND>(f.child))) destroyChild(static_cast<HWND>(f.child));
    f.child = CreateWindowExA(0, childClass(), "fixture", WS_CHILD | WS_VISIBLE, 0, 0, 200, 120,
                              static_cast<HWND>(parent), nullptr, nullptr, nullptr);
#else
    f.child = parent;
#endif
}

void closeEditor(Fixture& f) {
#ifdef _WIN32
    // The host may have destroyed its window, and ours with it.
    if (fault != Fault::window && f.child && IsWindow(static_cast<HWND>(f.child)))
        destroyChild(static_cast<HWND>(f.child));
#endif
    f.child = nullptr;
}

void leakHandle() {
#ifdef _WIN32
    CreateEventA(nullptr, FALSE, FALSE, nullptr);
#else
    if (open("/dev/null", O_RDONLY) < 0) return;
#endif
}

#ifdef _WIN32
CRITICAL_SECTION processLock;
#else
pthread_mutex_t processLock = PTHREAD_MUTEX_INITIALIZER;
#endif

intptr_t VST_CALL dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                           float) {
    Fixture* f = fixtureOf(e);
    if (!f) return 0;
    const bool validIndex = index >= 0 && index < 2;
    switch (opcode) {
        case effOpen:
            if (fault == Fault::crash && ++f->opens == 2) *static_cast<volatile int*>(nullptr) = 1;
            if (fault == Fault::counts) f->record.numParams = 3;
            if (fault == Fault::leak) leakHandle();
            return 0;
        case effClose:
            closeEditor(*f);
            forget(f);
            delete f;
            return 1;
        case effSetProgram:
            if (fault != Fault::program && value >= 0 && value < 2) f->program = static_cast<int>(value);
            return 0;
        case effGetProgram:
            return f->program;
        case effGetProgramName:
            if (ptr) copyText(ptr, f->program ? "Second" : "First", kVstMaxProgNameLen);
            return 0;
        case effGetProgramNameIndexed:
            if (!ptr || index < 0 || index >= 2) return 0;
            copyText(ptr, index ? "Second" : "First", kVstMaxProgNameLen);
            return 1;
        case effGetParamName:
            if (ptr && validIndex)
                copyText(ptr, index ? "Width" : "Gain", kVstMaxParamStrLen);
            if (fault == Fault::text && ptr && validIndex) std::strcpy(static_cast<char*>(ptr), "Gain level");
            return 0;
        case effGetParamLabel:
            if (ptr && validIndex) copyText(ptr, "%", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (ptr && validIndex)
                copyText(ptr, std::to_string(static_cast<int>(f->parameters[index] * 100)).c_str(),
                         kVstMaxParamStrLen);
            return 0;
        case effString2Parameter: {
            if (!ptr || !validIndex || !*static_cast<const char*>(ptr)) return 0;
            if (fault == Fault::roundtrip) return 1;
            char* end = nullptr;
            long percent = std::strtol(static_cast<const char*>(ptr), &end, 10);
            if (*end || percent < 0 || percent > 100) return 0;
            // The middle of the value's display step, so it shows the same.
            f->parameters[index] = (static_cast<float>(percent) + 0.5f) / 100.0f;
            if (f->parameters[index] > 1.0f) f->parameters[index] = 1.0f;
            return 1;
        }
        case effGetParameterProperties:
            if (fault == Fault::props && ptr) std::memset(ptr, 0, 160);
            return 0;
        case effCanDo: {
            if (!ptr) return 0;
            const char* text = static_cast<const char*>(ptr);
            if (fault == Fault::cando && !*text) return 1;
            return std::strcmp(text, "receiveVstEvents") == 0 ||
                           std::strcmp(text, "receiveVstMidiEvent") == 0 ||
                           std::strcmp(text, "bypass") == 0
                       ? 1
                       : 0;
        }
        case effProcessEvents: {
            const VstEvents* events = static_cast<const VstEvents*>(ptr);
            if (fault == Fault::midi && events && events->numEvents > 256)
                *static_cast<volatile int*>(nullptr) = 1;
            return 1;
        }
        case effSetSpeakerArrangement:
            if (fault == Fault::speaker && ptr) {
                auto* a = static_cast<VstSpeakerArrangement*>(ptr);
                std::memset(static_cast<char*>(ptr) + 8 + 112 * static_cast<size_t>(a->numChannels), 0, 4);
            }
            return 1;
        case effSetBypass:
            f->bypassed = value != 0;
            return 1;
        case effGetEffectName:
            if (ptr) copyText(ptr, "Fixture", kVstMaxEffectNameLen);
            return 1;
        case effGetVendorString:
            for (volatile unsigned spin = 0; fault == Fault::hang; spin = spin + 1u) {
            }
            if (ptr) copyText(ptr, "Torture", kVstMaxVendorStrLen);
            return 1;
        case effGetChunk: {
            if (!ptr) return 0;
            std::memcpy(f->chunk, f->parameters, sizeof f->parameters);
            *static_cast<void**>(ptr) = f->chunk;
            return 8;
        }
        case effSetChunk:
            if (!ptr || value != 8) return 0;
            std::memcpy(f->parameters, ptr, sizeof f->parameters);
            if (fault == Fault::state) f->parameters[1] = 0.0f;
            for (float& p : f->parameters)
                if (!(p >= 0.0f && p <= 1.0f)) p = 0.0f;
            return 1;
        case effEditGetRect:
            if (!ptr) return 0;
            if (fault == Fault::rect) f->rect.bottom = 150;
            *static_cast<ERect**>(ptr) = &f->rect;
            return 1;
        case effEditOpen:
            openEditor(*f, ptr);
            return 1;
        case effEditClose:
            closeEditor(*f);
            return 0;
        default:
            return 0;
    }
}

void spinFor(double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < until) {
    }
}

std::atomic<bool> slowDone{false};

template <typename T>
void passThrough(AEffect* e, T** inputs, T** outputs, int32_t frames) {
    Fixture* f = fixtureOf(e);
    if (!f) return;
    switch (fault) {
        case Fault::alloc:
            f->scratch = std::malloc(64);
            std::free(f->scratch);
            break;
        case Fault::lock:
#ifdef _WIN32
            EnterCriticalSection(&processLock);
            LeaveCriticalSection(&processLock);
#else
            pthread_mutex_lock(&processLock);
            pthread_mutex_unlock(&processLock);
#endif
            break;
        case Fault::slow:
            if (frames >= 64 && !slowDone.exchange(true)) spinFor(1.5);
            break;
        case Fault::fpu: {
            unsigned csr = 0;
            __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
            csr |= 0x8040;
            __asm__ __volatile__("ldmxcsr %0" : : "m"(csr));
            break;
        }
        default:
            break;
    }
    if (fault == Fault::bypass && f->bypassed) return;
    for (int k = 0; k < 2; ++k) {
        bool silent = true;
        for (int32_t i = 0; i < frames && silent; ++i) silent = inputs[k][i] == T(0);
        if (inputs[k] != outputs[k])
            std::memcpy(outputs[k], inputs[k], sizeof(T) * static_cast<size_t>(frames));
        if (silent && frames > 0 && (fault == Fault::denormal || fault == Fault::dc))
            for (int32_t i = 0; i < frames; ++i)
                outputs[k][i] = fault == Fault::dc ? T(0.01) : T(1e-40f);
        if (fault == Fault::block) outputs[k][frames] = T(0);
    }
}

void VST_CALL processFloat(AEffect* e, float** in, float** out, int32_t frames) {
    passThrough(e, in, out, frames);
}

void VST_CALL processDouble(AEffect* e, double** in, double** out, int32_t frames) {
    passThrough(e, in, out, frames);
}

void VST_CALL setParameter(AEffect* e, int32_t index, float value) {
    Fixture* f = fixtureOf(e);
    if (f && index >= 0 && index < 2 && value >= 0.0f && value <= 1.0f)
        f->parameters[index] = value;
}

float VST_CALL getParameter(AEffect* e, int32_t index) {
    Fixture* f = fixtureOf(e);
    return f && index >= 0 && index < 2 ? f->parameters[index] : 0.0f;
}

}  // namespace

FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    fault = faultFromEnvironment();
#ifdef _WIN32
    static bool lockReady = false;
    if (!lockReady) {
        InitializeCriticalSection(&processLock);
        lockReady = true;
    }
#endif
    Fixture* f = new (std::nothrow) Fixture;
    if (!f) return nullptr;
    std::memset(&f->record, 0, sizeof f->record);
    AEffect& r = f->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatch;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.numPrograms = 2;
    r.numParams = 2;
    r.numInputs = 2;
    r.numOutputs = 2;
    r.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
#ifdef _WIN32
    // Only here does the editor make a window of its own.
    r.flags |= effFlagsHasEditor;
#endif
    r.initialDelay = fault == Fault::delay ? 100 : 0;
    r.ioRatio = 1.0f;
    r.object = f;
    r.uniqueID = vstFourCC('F', 'x', 't', 'r');
    r.version = 1;
    r.processReplacing = processFloat;
    r.processDoubleReplacing = processDouble;
    remember(f);
    return &r;
}
