// The numeric rules of script values. Scripts hold only doubles; these
// helpers decide how they are stored, compared and turned into integers.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Not-a-number and the infinities become 0. Every value a section computes
// is stored through it, so script variables always hold finite numbers.
inline double sanitize(double x) { return std::isfinite(x) ? x : 0.0; }

// Constants pass through this: infinities become 0, not-a-number stays.
inline double infinityToZero(double x) { return std::isinf(x) ? 0.0 : x; }

// A script number as an integer: nudged by 0.0001 away from zero, then
// truncated, so 2.99995 gives 3 and -2.99995 gives -3. Values beyond the
// int32 range saturate and not-a-number gives 0, so no conversion is ever
// undefined.
inline int32_t toInt(double x) {
    if (std::isnan(x)) return 0;
    double nudged = x < 0.0 ? x - 0.0001 : x + 0.0001;
    if (nudged >= 2147483648.0) return INT32_MAX;
    if (nudged <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(nudged);
}

// Two script numbers are equal when they differ by less than 0.00001.
inline bool equals(double a, double b) { return std::fabs(a - b) < 0.00001; }

// The larger of two script numbers; a not-a-number operand yields the other.
// Written out rather than std::fmax, which compilers leave as a library
// call, because the sample section takes it once per frame.
inline double max(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? b : a;
}

// A number as "%.*f" writes it, but always with a decimal point whatever the
// process locale, into text of the given capacity (always terminated);
// answers the length. A negative count of decimals means 6, as for printf.
// Infinities and not-a-number read "inf", "-inf" and "nan". A value whose
// fixed text would not fit (beyond about 10^250 in 256 bytes) is written in
// scientific form ("1.00e+300") instead of being cut.
size_t formatFixed(double value, int32_t decimals, char* text, size_t capacity);
