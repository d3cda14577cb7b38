// Narrowing a double to the single-precision float the host interface and
// the saved state carry. A double beyond the float range has no float to
// become: converting it is undefined, and in practice it turns into an
// infinity that hosts store in automation lanes and projects.
#pragma once

#include <cmath>
#include <limits>

// For values a host or a saved state receives: always a finite float. NaN
// becomes 0; anything beyond the float range (infinities included) becomes
// the largest float of its sign. Values in range convert exactly as a plain
// conversion does, so their bytes do not change.
inline float saturatedFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::isnan(value)) return 0.0f;
    if (value > kLargest) return std::numeric_limits<float>::max();
    if (value < -kLargest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// For audio samples, which pass through as they are: NaN and the
// infinities have floats of their own and stay; only a finite value beyond
// the float range saturates.
inline float sampleFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest && value != std::numeric_limits<double>::infinity())
        return std::numeric_limits<float>::max();
    if (value < -kLargest && value != -std::numeric_limits<double>::infinity())
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}
