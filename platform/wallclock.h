// Wall clocks counting from 1970-01-01 00:00 UTC, as the rate tests read
// them. Behind an interface so tests can drive time by hand; the system
// clock reads the platform anew on every call and never allocates or locks,
// so the audio thread may call it per sample frame.
#pragma once

class WallClock {
public:
    virtual ~WallClock() = default;
    // Whole seconds.
    virtual double wholeSeconds() = 0;
    // Seconds and microseconds, each a 32-bit integer, combined as
    // seconds + microseconds * 0.000001.
    virtual double preciseSeconds() = 0;
};

// The platform's clocks as plain calls. Both read the same system time, so
// the whole second never runs ahead of or behind the precise clock.
double systemWholeSeconds();
double systemPreciseSeconds();

// The platform's clocks behind the interface. The class is final, so a
// caller holding it by its own type calls the platform directly: the
// per-frame sections pay no indirect call for it.
class SystemWallClock final : public WallClock {
public:
    double wholeSeconds() override { return systemWholeSeconds(); }
    double preciseSeconds() override { return systemPreciseSeconds(); }
};

// One process-wide object, constant-initialised, so it is usable from any
// static initialisation on.
extern SystemWallClock theSystemWallClock;
inline SystemWallClock& systemWallClock() { return theSystemWallClock; }

// Combines the two integer parts the way every platform's precise clock does.
inline double combinePreciseSeconds(long long seconds, long long microseconds) {
    return static_cast<double>(static_cast<int>(seconds)) +
           static_cast<double>(static_cast<int>(microseconds)) * 0.000001;
}
