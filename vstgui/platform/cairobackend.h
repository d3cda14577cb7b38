// What the Cairo and Xlib back end's sources share: how its objects sit in
// the toolkit's platform slots, and the frame services the drawing side
// needs of the X11 side. Included only by the back end's own sources and
// by its tests; GUI thread.
//
// The slots in the portable headers are opaque pointers named after the
// first back end's objects. This back end keeps its own objects in them:
// a context's graphics slot holds its cairo_t, an image's slot its image
// surface, a font description's slot its font face, and a frame's window
// slot the X window id. Nothing outside the back end reads them.
#pragma once

#include <cairo/cairo.h>

#include <cstdint>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

namespace VSTGUI {

class CFrame;

namespace platform {

// Gives back the faces the back end keeps for the whole process (one per
// name and style), as the library's static data does at unload; for a
// program that resets Cairo's own static data before it ends.
void releaseSharedFaces();

inline cairo_t* cairoOf(Gdiplus::GpGraphics* slot) { return reinterpret_cast<cairo_t*>(slot); }
inline Gdiplus::GpGraphics* graphicsSlot(cairo_t* cr) {
    return reinterpret_cast<Gdiplus::GpGraphics*>(cr);
}
inline cairo_surface_t* surfaceOf(Gdiplus::GpBitmap* slot) {
    return reinterpret_cast<cairo_surface_t*>(slot);
}
inline Gdiplus::GpBitmap* imageSlot(cairo_surface_t* surface) {
    return reinterpret_cast<Gdiplus::GpBitmap*>(surface);
}
inline cairo_font_face_t* faceOf(Gdiplus::GpFont* slot) {
    return reinterpret_cast<cairo_font_face_t*>(slot);
}
inline Gdiplus::GpFont* fontSlot(cairo_font_face_t* face) {
    return reinterpret_cast<Gdiplus::GpFont*>(face);
}
inline unsigned long windowIdOf(HWND__* slot) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(slot));
}
inline HWND__* windowSlot(unsigned long id) {
    return reinterpret_cast<HWND__*>(static_cast<uintptr_t>(id));
}

// The image surface of a bitmap (ARGB32, premultiplied), or null.
inline cairo_surface_t* bitmapSurface(CBitmap* bitmap) {
    return bitmap ? surfaceOf(bitmap->platformImage()) : nullptr;
}

// A new reference to a surface over the frame's window, or null when the
// frame has no window (cframe_x11.cpp).
cairo_surface_t* frameWindowSurface(CFrame* frame);
// The pointer in the frame window's coordinates, as last seen on the
// frame's display connection; false without a window.
bool framePointer(CFrame* frame, CPosition& where);

// The memory of a frame's back buffer (an ARGB32 image surface), flushed
// for reading; invalid for anything else.
PixelView backBufferPixels(COffscreenContext* context);

// Whole pixels as the first back end takes them: toward zero, NaN as 0,
// beyond the range of int32_t at its ends.
inline int32_t toInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Cairo handles images up to this many pixels on a side.
constexpr int32_t kLargestImageSide = 32767;

// Whether the bytes are UTF-8 Cairo accepts; a context handed anything
// else stops drawing for good, so text that is not is neither measured nor
// drawn (as the first back end treats text it cannot convert).
bool validUtf8(const char* text);

// Text sits where the first back end puts it: that one pads each end of a
// string by a sixth of the font's size.
inline double textPadding(double fontSize) { return fontSize / 6.0; }

}  // namespace platform
}  // namespace VSTGUI
