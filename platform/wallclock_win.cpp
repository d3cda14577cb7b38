#include <windows.h>

#include "wallclock.h"

namespace {

// 100-nanosecond ticks of the system time since 1970-01-01 00:00 UTC; a
// system time before 1970 counts as 1970.
unsigned long long systemTicksSince1970() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The system time counts from 1601-01-01.
    unsigned long long ticks =
        (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const unsigned long long kEpochOffset = 116444736000000000ULL;
    return ticks > kEpochOffset ? ticks - kEpochOffset : 0;
}

constexpr unsigned long long kTicksPerSecond = 10000000ULL;

}  // namespace

SystemWallClock theSystemWallClock;

// The C runtime's _time64 gives the same whole seconds from the same system
// time, but some runtimes (Wine's among them) also re-read the time-zone
// data on every call, which makes it some fifty times dearer than the
// system time itself; the sample section reads this clock twice per frame.
double systemWholeSeconds() {
    return static_cast<double>(systemTicksSince1970() / kTicksPerSecond);
}

double systemPreciseSeconds() {
    unsigned long long sinceEpoch = systemTicksSince1970();
    return combinePreciseSeconds(static_cast<long long>(sinceEpoch / kTicksPerSecond),
                                 static_cast<long long>(sinceEpoch % kTicksPerSecond / 10ULL));
}
