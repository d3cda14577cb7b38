// The image seam of the shell's flat client interface: the images an
// editor loads, as the shell sees them, and the bitmap slots through which
// the client holds and draws them. Without installed editor services image
// loads answer 0 (vesteditorlink.h).
#pragma once

#include <cstdint>

class CVeST;

// A colour as the drawing functions pass it on: red in the lowest byte,
// then green, blue and alpha (255 opaque).
typedef uint32_t VeSTColour;

// Packs four components, each contributing only its low 8 bits (callers
// limit them to 0 to 255 themselves; 300 becomes 44).
constexpr VeSTColour VeSTPackColour(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
           (static_cast<uint32_t>(blue) & 0xFFu) << 16 | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
}

// A loaded image, reference counted by its maker. A bitmap slot holds one
// reference.
class VeSTImage {
public:
    virtual void release() = 0;
    virtual double width() = 0;
    virtual double height() = 0;
    virtual VeSTColour keyColour() = 0;
    virtual void setKeyColour(VeSTColour colour) = 0;
    virtual bool ignoresAlpha() = 0;
    virtual void setIgnoreAlpha(bool ignore) = 0;

protected:
    ~VeSTImage() = default;
};

// Holds one image reference or none. The client owns the slot.
struct BitmapSlot {
    VeSTImage* image = nullptr;
};

// Bitmap slots. A null slot, or a slot without an image where one is
// needed, answers 0. Loading always drops the slot's previous image first,
// even when the new load fails. Any thread, except the draw functions,
// which run during a paint like the drawing functions above.
BitmapSlot* VeSTBitmapNew();
int32_t VeSTBitmapFree(BitmapSlot* slot);
int32_t VeSTBitmapLoadFile(BitmapSlot* slot, const char* path);
int32_t VeSTBitmapLoadResourceName(BitmapSlot* slot, const char* name);
int32_t VeSTBitmapLoadResourceId(BitmapSlot* slot, int32_t id);
double VeSTBitmapWidth(BitmapSlot* slot);
double VeSTBitmapHeight(BitmapSlot* slot);
int32_t VeSTBitmapGetKeyColour(BitmapSlot* slot, int32_t* red, int32_t* green, int32_t* blue,
                               int32_t* alpha);
int32_t VeSTBitmapSetKeyColour(BitmapSlot* slot, int32_t red, int32_t green, int32_t blue,
                               int32_t alpha);
int32_t VeSTBitmapGetIgnoreAlpha(BitmapSlot* slot);
int32_t VeSTBitmapSetIgnoreAlpha(BitmapSlot* slot, int32_t value);
int32_t VeSTBitmapDraw(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                       double bottom, double sourceX, double sourceY);
int32_t VeSTBitmapDrawAlpha(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                            double bottom, double sourceX, double sourceY, uint8_t alpha);
int32_t VeSTBitmapDrawTransparent(BitmapSlot* slot, CVeST* shell, double left, double top,
                                  double right, double bottom, double sourceX, double sourceY);
