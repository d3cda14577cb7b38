// The effect's audio path and a scanning host's round, as a host drives them
// through the effect record: natively against the effect linked in, on
// Windows against a real DLL loaded from the path given first.
//
// Beside each process figure the same program times a baseline loop that
// does only what the sections oblige per frame (the same reads of the same
// clock functions, the copy in and out through two doubles) and a plain
// copy, so ratios come from one run on one machine.
//
//   process_bench [DLL]                       every figure, one JSON line each
//   process_bench [DLL] --callgrind WHAT ...  one measured region, for
//                                             valgrind --toggle-collect=*callgrindRegion*
//       WHAT: process F|D FRAMES, baseline F|D FRAMES, scan
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <malloc.h>
#include <windows.h>
#else
#include <malloc.h>
#endif

#include "bench/harness.h"
#include "shell/entry.h"
#include "platform/wallclock.h"
#include "shell/vst24.h"
#include "tests/shell/playinghost.h"

#define BENCH_NOINLINE __attribute__((noinline))

namespace {

using Entry = AEffect*(VST_CALL*)(audioMasterCallback);

using testing_shell::playingHost;

Entry loadEntry(const char* dll) {
#ifdef _WIN32
    if (!dll) return nullptr;
    HMODULE module = LoadLibraryA(dll);
    if (!module) return nullptr;
    return reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
#else
    (void)dll;
    return &VSTPluginMain;
#endif
}

// Bytes the C runtime's heap has handed out and not taken back.
double heapBytesInUse() {
#ifdef _WIN32
    _HEAPINFO info{};
    double used = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY) used += static_cast<double>(info._size);
    return used;
#else
    return static_cast<double>(mallinfo2().uordblks);
#endif
}

intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

AEffect* openPlaying(Entry entry, int32_t frames) {
    AEffect* e = entry(&playingHost);
    if (!e) return nullptr;
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(e, effSetBlockSize, 0, frames);
    dispatch(e, effMainsChanged, 0, 1);
    return e;
}

void close(AEffect* e) {
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
}

// What a scanning host does with each plug-in it finds.
BENCH_NOINLINE void scanOnce(Entry entry) {
    AEffect* e = entry(&playingHost);
    if (!e) return;
    dispatch(e, effOpen);
    char text[256];
    dispatch(e, effGetEffectName, 0, 0, text);
    dispatch(e, effGetVendorString, 0, 0, text);
    dispatch(e, effGetProductString, 0, 0, text);
    dispatch(e, effGetVendorVersion);
    for (int32_t i = 0; i < e->numParams; ++i) {
        dispatch(e, effGetParamName, i, 0, text);
        dispatch(e, effGetParamDisplay, i, 0, text);
    }
    dispatch(e, effClose);
}

// --- The loops beside the effect ---------------------------------------

// What the block and sample sections must do at the least: the block reads
// the precise clock once, the whole-second clock twice and the precise clock
// twice (its two rate tests) and the whole-second clock once more; each
// frame goes into two doubles, reads each clock twice (its two rate tests)
// and comes back out. The readings are compared with the windows' starts
// so that none can be left out.
struct Windows {
    double whole = 0;
    double precise = 0;
    double refresh = 0;
};

template <typename F>
BENCH_NOINLINE void baselineBlock(F** in, F** out, int32_t frames, Windows& w) {
    if (systemPreciseSeconds() - w.refresh > 0.25) w.refresh = systemPreciseSeconds();
    if (systemWholeSeconds() > w.whole) w.whole = systemWholeSeconds();
    if (w.whole > systemWholeSeconds() + 3.0) w.whole = 0;
    if (std::trunc(systemPreciseSeconds()) > w.precise) w.precise = systemPreciseSeconds();
    if (w.precise > systemPreciseSeconds() + 3.0) w.precise = 0;
    double blockSecond = systemWholeSeconds();
    if (blockSecond < 0) w.whole = blockSecond;
    double s[2];
    const F* in0 = in[0];
    const F* in1 = in[1];
    F* out0 = out[0];
    F* out1 = out[1];
    for (int32_t i = 0; i < frames; ++i) {
        s[0] = static_cast<double>(in0[i]);
        s[1] = static_cast<double>(in1[i]);
        if (systemWholeSeconds() > w.whole) w.whole = systemWholeSeconds();
        if (w.whole > systemWholeSeconds() + 3.0) w.whole = 0;
        if (std::trunc(systemPreciseSeconds()) > w.precise) w.precise = systemPreciseSeconds();
        if (w.precise > systemPreciseSeconds() + 3.0) w.precise = 0;
        out0[i] = static_cast<F>(s[0]);
        out1[i] = static_cast<F>(s[1]);
    }
}

template <typename F>
BENCH_NOINLINE void copyBlock(F** in, F** out, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        out[0][i] = in[0][i];
        out[1][i] = in[1][i];
    }
}

template <typename F>
void processBlock(AEffect* e, F** in, F** out, int32_t frames) {
    if constexpr (sizeof(F) == sizeof(float))
        e->processReplacing(e, in, out, frames);
    else
        e->processDoubleReplacing(e, in, out, frames);
}

template <typename F>
struct Buffers {
    std::vector<F> in0, in1, out0, out1;
    F* in[2];
    F* out[2];
    explicit Buffers(int32_t frames)
        : in0(static_cast<size_t>(frames)), in1(static_cast<size_t>(frames)),
          out0(static_cast<size_t>(frames)), out1(static_cast<size_t>(frames)) {
        // A played signal, loud enough for the sample-rate test to run.
        for (int32_t i = 0; i < frames; ++i) {
            in0[static_cast<size_t>(i)] = static_cast<F>(0.5 * std::sin(i * 0.0576));
            in1[static_cast<size_t>(i)] = static_cast<F>(0.5 * std::cos(i * 0.0576));
        }
        in[0] = in0.data();
        in[1] = in1.data();
        out[0] = out0.data();
        out[1] = out1.data();
    }
};

const char* precisionName(bool isDouble) { return isDouble ? "double" : "float"; }

template <typename F>
void timeProcess(Entry entry, const char* where, int32_t frames, int rounds) {
    AEffect* e = openPlaying(entry, frames);
    if (!e) return;
    Buffers<F> b(frames);
    Windows w;
    // Short measurements of whole blocks, about 4096 frames each: on a
    // shared machine most of them then run without being preempted.
    const int blocks = frames >= 4096 ? 1 : 4096 / frames;
    for (int i = 0; i < 4; ++i) processBlock(e, b.in, b.out, frames);  // warm up
    auto perFrame = [&](auto&& block) {
        return [&, block]() {
            double start = bench::nowNs();
            for (int k = 0; k < blocks; ++k) block();
            return (bench::nowNs() - start) / (static_cast<double>(blocks) * frames);
        };
    };
    std::vector<std::function<double()>> candidates = {
        perFrame([&] { processBlock(e, b.in, b.out, frames); }),
        perFrame([&] { baselineBlock(b.in, b.out, frames, w); }),
        perFrame([&] { copyBlock(b.in, b.out, frames); }),
    };
    std::vector<double> m = bench::interleavedMedians(candidates, rounds);
    close(e);
    bench::Record()
        .text("figure", "process")
        .text("where", where)
        .text("precision", precisionName(sizeof(F) == sizeof(double)))
        .number("frames", frames)
        .number("plugin_ns", m[0])
        .number("baseline_ns", m[1])
        .number("copy_ns", m[2])
        .number("ratio", m[1] > 0 ? m[0] / m[1] : 0)
        .number("rounds", rounds)
        .text("time", bench::kTimeSource)
        .print();
}

void timeScan(Entry entry, const char* where, int rounds) {
    const int perRound = 10;
    for (int i = 0; i < 5; ++i) scanOnce(entry);
    std::vector<std::function<double()>> candidates = {[&] {
        double start = bench::nowNs();
        for (int k = 0; k < perRound; ++k) scanOnce(entry);
        return (bench::nowNs() - start) / perRound;
    }};
    double ns = bench::interleavedMedians(candidates, rounds)[0];

    // Heap bytes held by open, resumed instances.
    const int instances = 8;
    std::vector<AEffect*> open;
    double before = heapBytesInUse();
    for (int i = 0; i < instances; ++i) open.push_back(openPlaying(entry, 512));
    double held = (heapBytesInUse() - before) / instances;
    for (AEffect* e : open)
        if (e) close(e);

    bench::Record()
        .text("figure", "scan")
        .text("where", where)
        .number("instances_per_s", ns > 0 ? 1e9 / ns : 0)
        .number("us_per_instance", ns / 1000)
        .number("heap_bytes_per_instance", held)
        .number("rounds", rounds)
        .text("time", bench::kTimeSource)
        .print();
}

// --- callgrind -----------------------------------------------------------

// The only code counted under valgrind --toggle-collect=*callgrindRegion*.
extern "C" BENCH_NOINLINE void callgrindRegion(void (*work)(void*), void* context) {
    work(context);
}

template <typename F>
int callgrindProcess(Entry entry, bool plugin, int32_t frames) {
    AEffect* e = openPlaying(entry, frames);
    if (!e) return 1;
    Buffers<F> b(frames);
    Windows w;
    const int blocks = frames >= 16384 ? 4 : 4 * 16384 / frames;
    struct Context {
        AEffect* e;
        Buffers<F>* b;
        Windows* w;
        int32_t frames;
        int blocks;
        bool plugin;
    } c{e, &b, &w, frames, blocks, plugin};
    auto work = [](void* p) {
        Context& c = *static_cast<Context*>(p);
        for (int k = 0; k < c.blocks; ++k) {
            if (c.plugin)
                processBlock(c.e, c.b->in, c.b->out, c.frames);
            else
                baselineBlock(c.b->in, c.b->out, c.frames, *c.w);
        }
    };
    for (int i = 0; i < 4; ++i) work(&c);  // warm up: first-call set-up is not counted
    c.blocks = blocks;
    callgrindRegion(work, &c);
    close(e);
    bench::Record()
        .text("figure", "callgrind")
        .text("what", plugin ? "plugin" : "baseline")
        .text("precision", precisionName(sizeof(F) == sizeof(double)))
        .number("frames", frames)
        .number("units", static_cast<double>(blocks) * frames)
        .print();
    return 0;
}

int callgrindScan(Entry entry) {
    const int rounds = 20;
    for (int i = 0; i < 3; ++i) scanOnce(entry);
    auto work = [](void* p) {
        Entry entry = *static_cast<Entry*>(p);
        for (int k = 0; k < rounds; ++k) scanOnce(entry);
    };
    callgrindRegion(work, &entry);
    bench::Record().text("figure", "callgrind").text("what", "scan").number("units", rounds).print();
    return 0;
}

int runCallgrind(Entry entry, int argc, char** argv, int at) {
    if (at >= argc) return 2;
    std::string what = argv[at];
    if (what == "scan") return callgrindScan(entry);
    if (at + 2 >= argc) return 2;
    bool isDouble = std::strcmp(argv[at + 1], "D") == 0;
    int32_t frames = std::atoi(argv[at + 2]);
    if (frames <= 0) return 2;
    bool plugin = what == "process";
    return isDouble ? callgrindProcess<double>(entry, plugin, frames)
                    : callgrindProcess<float>(entry, plugin, frames);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
#ifdef _WIN32
    const char* where = "win64";
    const char* dll = argc > 1 ? argv[at++] : nullptr;
#else
    const char* where = "native";
    const char* dll = nullptr;
#endif
    Entry entry = loadEntry(dll);
    if (!entry) {
        std::fprintf(stderr, "process_bench: cannot load the plug-in %s\n", dll ? dll : "");
        return 1;
    }
    if (at < argc && std::strcmp(argv[at], "--callgrind") == 0)
        return runCallgrind(entry, argc, argv, at + 1);

    const int rounds = 101;
    for (int32_t frames : {64, 512, 4096}) {
        timeProcess<float>(entry, where, frames, rounds);
        timeProcess<double>(entry, where, frames, rounds);
    }
    timeScan(entry, where, rounds);
    return 0;
}
