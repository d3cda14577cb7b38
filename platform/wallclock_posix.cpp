#include <time.h>

#include "wallclock.h"

SystemWallClock theSystemWallClock;

// Both clocks read the same system time, as on Windows. time() would not
// do: glibc serves it from the coarse clock, which turns the second up to a
// scheduler tick after CLOCK_REALTIME does, so a block in the first
// milliseconds of a second would count in the whole-second tests' previous
// second while the precise tests count it in the new one.
double systemWholeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec);
}

double systemPreciseSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return combinePreciseSeconds(ts.tv_sec, ts.tv_nsec / 1000);
}
