// The platform's wall clocks: both count from 1970 and agree with each other.
#include <gtest/gtest.h>

#include <cmath>

#ifdef _WIN32
#include <time.h>
#include <windows.h>
#endif

#include "platform/wallclock.h"

namespace {

TEST(WallClock, PreciseAndWholeSecondsAgreeAndCountFrom1970) {
    WallClock& clock = systemWallClock();
    double whole = clock.wholeSeconds();
    double precise = clock.preciseSeconds();
    double wholeAfter = clock.wholeSeconds();
    EXPECT_EQ(whole, std::floor(whole));
    // Somewhere between 2020 and 2100: a wrong epoch is off by centuries.
    EXPECT_GT(whole, 1577836800.0);
    EXPECT_LT(whole, 4102444800.0);
    EXPECT_GE(std::floor(precise) + 1.0, whole);
    EXPECT_LE(std::floor(precise), wholeAfter + 1.0);
}

TEST(WallClock, CombinesSecondsAndMicroseconds) {
    EXPECT_DOUBLE_EQ(combinePreciseSeconds(100, 250000), 100.25);
    EXPECT_DOUBLE_EQ(combinePreciseSeconds(1700000000, 999999), 1700000000.999999);
    EXPECT_DOUBLE_EQ(combinePreciseSeconds(0, 0), 0.0);
}

#ifdef _WIN32
// Microseconds since 1970 of a system time read now.
long long systemTimeMicroseconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    unsigned long long ticks =
        (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>((ticks - 116444736000000000ULL) / 10ULL);
}

// Each reading of either clock lies between two readings of the platform's
// own sources, taken just before and just after it, while the second turns
// over at least once.
TEST(WallClock, BothClocksAgreeWithTheRuntimeAndTheSystemTimeAcrossASecondBoundary) {
    SystemWallClock& clock = systemWallClock();
    const __time64_t start = _time64(nullptr);
    double previousWhole = clock.wholeSeconds();
    int turns = 0;
    long long readings = 0;
    while (turns < 1 && _time64(nullptr) < start + 3) {
        const __time64_t before = _time64(nullptr);
        const double whole = clock.wholeSeconds();
        const __time64_t after = _time64(nullptr);
        ASSERT_LE(static_cast<double>(before), whole) << readings;
        ASSERT_LE(whole, static_cast<double>(after)) << readings;
        ASSERT_TRUE(whole == previousWhole || whole == previousWhole + 1.0) << readings;
        if (whole != previousWhole) ++turns;
        previousWhole = whole;

        const long long microsBefore = systemTimeMicroseconds();
        const double precise = clock.preciseSeconds();
        const long long microsAfter = systemTimeMicroseconds();
        const long long micros = std::llround(precise * 1e6);
        ASSERT_LE(microsBefore, micros) << readings;
        ASSERT_LE(micros, microsAfter) << readings;
        ++readings;
    }
    EXPECT_EQ(turns, 1);
}
#endif

}  // namespace
