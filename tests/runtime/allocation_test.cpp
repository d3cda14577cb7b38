// The audio thread never touches the heap: process calls of a warmed-up
// instance allocate and free nothing, in both precisions, at any block
// size, with the platform's clocks and with a clock that crosses seconds so
// that every rate window closes and the sample-rate test starts and ends.
// Nor does a display pass once the first one has created the font slot,
// nor the editor's text cache once it holds the pass's texts.
//
// A program of its own, because outside the sanitizers it counts by
// replacing the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "draw_targets.h"
#include "handclock.h"
#include "script/kelvrixeffect.h"
#include "shell/entry.h"
#include "tests/shell/playinghost.h"
#include "shell/vestclient.h"
#include "vstgui/textcache.h"

namespace {

std::atomic<long> allocations{0};
std::atomic<long> frees{0};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator serves malloc and operator new alike; its hooks
// see both. The compiler ships the runtime function but not its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));

namespace {
void countAllocation(const volatile void*, size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}
void countFree(const volatile void*) { frees.fetch_add(1, std::memory_order_relaxed); }
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, countFree);
}  // namespace
#else
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    if (!p) return;
    frees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

// Set forward across whole seconds (and back) between blocks.
using SteppedClock = testing_runtime::HandClock;

struct Instance {
    AEffect* e = nullptr;
    TKelvrixEffect* fx = nullptr;

    explicit Instance(int32_t frames) {
        e = createEffectInstance(&testing_shell::playingHost);
        fx = static_cast<TKelvrixEffect*>(
            static_cast<TKelvrix*>(VeSTGetClient(static_cast<CVeST*>(e->object))));
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e->dispatcher(e, effSetBlockSize, 0, frames, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~Instance() {
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
};

// Blocks alternately loud and quiet, in place; with the stepped clock each
// block is 0.6 s after the last, one jumps 6 s ahead (the sample-rate test
// ends) and one goes 5 s back (every window closes on the set-back rule).
template <typename F>
void processBlocks(Instance& in, SteppedClock* clock, int32_t frames, int blocks,
                   std::vector<F>& left, std::vector<F>& right) {
    F* io[2] = {left.data(), right.data()};
    for (int b = 0; b < blocks; ++b) {
        if (clock) clock->now += b == 3 ? 6.0 : b == 5 ? -5.0 : 0.6;
        const F level = b % 2 == 0 ? F(0.5) : F(0);
        for (int32_t i = 0; i < frames; ++i) {
            left[static_cast<size_t>(i)] = level;
            right[static_cast<size_t>(i)] = -level;
        }
        if constexpr (sizeof(F) == sizeof(float))
            in.e->processReplacing(in.e, io, io, frames);
        else
            in.e->processDoubleReplacing(in.e, io, io, frames);
    }
}

template <typename F>
void expectNoHeapTraffic(int32_t frames, bool steppedClock) {
    SteppedClock clock(1000.25);
    Instance in(frames);
    if (steppedClock) in.fx->wallClock = &clock;
    std::vector<F> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    processBlocks(in, steppedClock ? &clock : nullptr, frames, 3, left, right);  // warm up

    const long allocationsBefore = allocations.load();
    const long freesBefore = frees.load();
    processBlocks(in, steppedClock ? &clock : nullptr, frames, 8, left, right);
    const long allocated = allocations.load() - allocationsBefore;
    const long freed = frees.load() - freesBefore;

    EXPECT_EQ(allocated, 0) << sizeof(F) << "-byte samples, " << frames << " frames"
                            << (steppedClock ? ", stepped clock" : "");
    EXPECT_EQ(freed, 0) << sizeof(F) << "-byte samples, " << frames << " frames"
                        << (steppedClock ? ", stepped clock" : "");
    if (steppedClock) {
        // The counted blocks did take the rarer paths.
        EXPECT_EQ(in.fx->test60State, 1.0);
        EXPECT_GT(in.fx->test40.externalResult, 0.0);
    }
}

TEST(AudioThreadHeap, ProcessCallsOfAWarmInstanceAllocateAndFreeNothing) {
    for (int32_t frames : {1, 64, 480, 4096}) {
        for (bool stepped : {false, true}) {
            expectNoHeapTraffic<float>(frames, stepped);
            expectNoHeapTraffic<double>(frames, stepped);
        }
    }
}

TEST(DisplayHeap, PassesAfterTheFirstAllocateAndFreeNothing) {
    SteppedClock clock(1000.25);
    Instance in(480);
    in.fx->wallClock = &clock;
    CVeST* shell = static_cast<CVeST*>(in.e->object);
    testing_runtime::SilentTarget target;
    testing_runtime::Painting paint(shell, target);
    shell->callbacks.onDraw(shell, 340.0, 340.0);  // creates font slot 0

    // Passes that close the display tests' windows, show the running
    // sample-rate test and an infinite target.
    in.fx->test60State = 1.0;
    in.fx->hostBlockSize = 0.0;
    in.fx->sysBlockSize = 0.0;
    const long allocationsBefore = allocations.load();
    const long freesBefore = frees.load();
    for (double step : {0.3, 0.3, 0.6, 5.0, -5.0}) {
        clock.now += step;
        shell->callbacks.onDraw(shell, 340.0, 340.0);
    }
    EXPECT_EQ(allocations.load() - allocationsBefore, 0);
    EXPECT_EQ(frees.load() - freesBefore, 0);
    EXPECT_GT(in.fx->test50.internalResult, 0.0);  // the windows did close
}

// What a pass asks of the text cache once it is warm: every piece's width,
// and its stamp applied over the backdrop; also when the cache starts over
// because it is full, and when a changed text takes a new stamp.
TEST(DisplayHeap, TheWarmTextCacheAllocatesAndFreesNothing) {
    using VSTGUI::PixelBox;
    VSTGUI::TextCache cache(48 << 10, 16 << 10, 64);
    ASSERT_TRUE(cache.valid());
    const int32_t width = 340, height = 40, stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bytes(size_t(stride) * size_t(height), 0);
    VSTGUI::PixelView surface;
    surface.bits = bytes.data();
    surface.stride = stride;
    surface.width = width;
    surface.height = height;
    surface.bytesPerPixel = 3;
    const char* texts[] = {"test40: target value ", "48000.00", "ext ", " int ", "mouse track: x"};
    const VSTGUI::TextFontKey font{"Courier New", 11, 0};
    auto pass = [&](int round) {
        int32_t x = 10;
        for (const char* text : texts) {
            double w = 0;
            if (!cache.findWidth(text, font, 5, w)) {
                w = 7.0 * double(std::strlen(text));
                cache.keepWidth(text, font, 5, w);
            }
            VSTGUI::TextStampKey key;
            key.text = text;
            key.font = font;
            key.colour = 0xff00ff00u + uint32_t(round / 50 % 2);
            key.x = x;
            key.y = 10;
            key.clip = surface.bounds();
            const PixelBox box(x - 2, 8, x + int32_t(w) + 2, 25);
            std::memset(bytes.data(), 0, bytes.size());
            if (!cache.applyStamp(key, box, surface) &&
                cache.beginStamp(PixelBox(box.left - 4, 4, box.right + 4, 29), surface)) {
                for (int32_t y = 10; y < 22; ++y) bytes[size_t(y * stride + (x + 1) * 3)] = 200;
                cache.keepStamp(key, box, surface);
            }
            x += int32_t(w);
        }
    };
    pass(0);
    pass(1);
    const long allocationsBefore = allocations.load();
    const long freesBefore = frees.load();
    for (int round = 0; round < 200; ++round) pass(round);
    EXPECT_EQ(allocations.load() - allocationsBefore, 0);
    EXPECT_EQ(frees.load() - freesBefore, 0);
    EXPECT_GT(cache.hits(), 100u);
    EXPECT_GT(cache.restarts(), 0u);  // the small arena filled up meanwhile
}

// The counting itself works: an allocation made here shows up.
TEST(AudioThreadHeap, TheCountSeesAnAllocationAndItsFree) {
#if defined(__SANITIZE_ADDRESS__)
    ASSERT_NE(hooksInstalled, 0);
#endif
    const long allocationsBefore = allocations.load();
    const long freesBefore = frees.load();
    auto* p = new std::vector<int>(100);
    delete p;
    EXPECT_GE(allocations.load() - allocationsBefore, 2);
    EXPECT_GE(frees.load() - freesBefore, 2);
}

}  // namespace
