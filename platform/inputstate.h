// Mouse buttons and modifier keys as one set of bits, shared by the toolkit
// (which builds them from window messages and key state) and the script
// runtime (which receives them through the shell's mouse callbacks and maps
// them to the script's own bits). Named here once so both sides agree.
#pragma once

#include <cstdint>

namespace InputBits {
enum : int32_t {
    kButtonLeft = 2,
    kButtonMiddle = 4,
    kButtonRight = 8,
    kModShift = 16,
    kModControl = 32,
    kModAlt = 64,
    kButtonX1 = 256,
    kButtonX2 = 512,
    kButtonDouble = 1024,
};
}  // namespace InputBits
