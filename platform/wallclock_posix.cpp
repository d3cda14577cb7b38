#include <time.h>

#include "wallclock.h"

SystemWallClock theSystemWallClock;

double systemWholeSeconds() { return static_cast<double>(time(nullptr)); }

double systemPreciseSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return combinePreciseSeconds(ts.tv_sec, ts.tv_nsec / 1000);
}
