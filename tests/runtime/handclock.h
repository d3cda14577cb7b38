// A wall clock the test sets by hand, so rate-test windows open and close
// exactly where the test says.
#pragma once

#include <cmath>

#include "platform/wallclock.h"

namespace testing_runtime {

class HandClock final : public WallClock {
public:
    explicit HandClock(double now = 0.0) : now(now) {}
    double now;
    double wholeSeconds() override { return std::floor(now); }
    double preciseSeconds() override { return now; }
};

}  // namespace testing_runtime
