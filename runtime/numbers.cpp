#include "kelvrixnumbers.h"

#include <algorithm>
#include <charconv>
#include <cstring>

size_t formatFixed(double value, int32_t decimals, char* text, size_t capacity) {
    if (!text || capacity == 0) return 0;
    char* end = text + capacity - 1;  // room for the terminator
    const char* special = nullptr;
    if (std::isnan(value))
        special = "nan";  // the sign of a not-a-number means nothing to a reader
    else if (std::isinf(value))
        special = value < 0.0 ? "-inf" : "inf";
    if (special) {
        size_t length = std::min(std::strlen(special), capacity - 1);
        std::memcpy(text, special, length);
        text[length] = '\0';
        return length;
    }
    if (decimals < 0) decimals = 6;
    // More decimals than the text has room for can never fit.
    int precision = static_cast<int>(std::min<size_t>(static_cast<size_t>(decimals), capacity));
    std::to_chars_result done =
        std::to_chars(text, end, value, std::chars_format::fixed, precision);
    if (done.ec != std::errc())
        done = std::to_chars(text, end, value, std::chars_format::scientific,
                             std::min(precision, 17));
    if (done.ec != std::errc()) done.ptr = text;  // a capacity too small for any form
    *done.ptr = '\0';
    return static_cast<size_t>(done.ptr - text);
}
