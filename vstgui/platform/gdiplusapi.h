// The platform side of the toolkit: Win32 and the flat GDI+ interface.
// Included only by the toolkit's own sources (and its tests), never by its
// public headers.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <string>

namespace VSTGUI {
namespace platform {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// UTF-8 to wide text; empty when the text is not valid UTF-8.
std::wstring widen(const char* text);

// Coordinates reach GDI and GDI+ as integers. A script may compute any
// double, and converting NaN or a value beyond the int range is undefined,
// so those are clamped here: NaN becomes 0, the rest the nearest limit.
inline INT toInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<INT>(v);
}

}  // namespace platform
}  // namespace VSTGUI
