/*
 * Adapts the shell's drawing interface to a toolkit draw context, caches font descriptions and
 * wraps toolkit bitmaps as the shell's images. setFont asks the cache for a description matching
 * face, size and style, makes one on a miss, and hands it to the context. Loaded bitmaps pass
 * through keep, which drops empty ones. drawImage draws only images made here.
 */
#include "editor/drawtarget.h"

#include <new>

namespace editor {

using VSTGUI::CPosition;
using VSTGUI::CRectangle;
using VSTGUI::CRgbaColour;

namespace {

// Face names compare as the system compares them, ignoring the case of
// ASCII letters.
bool sameFace(const char* a, const char* b) {
    // Runs byte by byte until a mismatch or a shared terminator: "Arial" and "ARIAL" match, while
    // "Arial" against "Arial Bold" fails where the terminator meets the space.
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

// The size and style a description is kept with: what the context would
// make of the request (sizes below 1 and style -1 keep the description's).
double keptSize(int32_t size) { return size < 1 ? 0.0 : static_cast<double>(size); }
// Style -1 is stored as 0, and keptSize stores sizes 0 and -5 alike as 0.0, so such requests share
// one cache entry.
int32_t keptStyle(int32_t style) { return style == -1 ? 0 : style; }

// NaN fails v == v and gives 0. Values past the int32 range saturate, so 3e9 gives INT32_MAX.
// Otherwise the cast drops the fraction toward zero, so 12.7 gives 12 and -12.7 gives -12.
int32_t truncated(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Takes over the bitmap reference passed in: it is released when the bitmap has no area or the
// wrapper cannot be allocated, otherwise the Image holds it.
VeSTImage* keep(VSTGUI::CBitmap* bitmap) {
    if (!bitmap) return nullptr;
    // Testing > 0 under a negation also rejects NaN sizes.
    if (!(bitmap->bitmapWidth() > 0) || !(bitmap->bitmapHeight() > 0)) {
        bitmap->release();
        return nullptr;
    }
    Image* image = new (std::nothrow) Image(bitmap);
    if (!image) bitmap->release();
    return image;
}

}  // namespace

// --- fonts ---

FontCache::~FontCache() {
    for (VSTGUI::CFontDesc* font : fonts) font->release();
}

VSTGUI::CFontDesc* FontCache::find(const char* face, int32_t size, int32_t style) {
    const double wantedSize = keptSize(size);
    const int32_t wantedStyle = keptStyle(style);
    // Scans newest first, comparing face, kept size and kept style. Each distinct combination adds
    // one entry, so a miss costs one comparison per entry.
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
        VSTGUI::CFontDesc* font = *it;
        if (sameFace(font->getFaceName(), face) && font->getSize() == wantedSize &&
            font->getStyle() == wantedStyle)
            return font;
    }
    auto* font = new (std::nothrow) VSTGUI::CFontDesc(face, wantedSize, wantedStyle);
    if (!font) return nullptr;
    // If the vector cannot grow, the new description is released and null answered. No reference
    // is lost, and setFont then leaves the context's font unchanged.
    try {
        fonts.push_back(font);
    } catch (...) {
        font->release();
        return nullptr;
    }
    return font;
}

// --- images ---

Image::~Image() {
    if (bitmap) bitmap->release();
}

// The destructor is private, so release is the only way to delete an image. The bitmap reference
// goes with it.
void Image::release() { delete this; }
double Image::width() { return bitmap->bitmapWidth(); }
double Image::height() { return bitmap->bitmapHeight(); }
VeSTColour Image::keyColour() { return bitmap->getKeyColour().packed(); }
void Image::setKeyColour(VeSTColour colour) {
    bitmap->setKeyColour(CRgbaColour::fromPacked(colour));
}
bool Image::ignoresAlpha() { return bitmap->ignoresAlpha(); }
void Image::setIgnoreAlpha(bool ignore) { bitmap->setIgnoreAlpha(ignore); }

VeSTImage* loadImageFile(const char* path) {
    // A null or empty path answers null without creating a bitmap.
    if (!path || !*path) return nullptr;
    // The bitmap starts with an empty resource reference and is filled from the file. keep rejects
    // it if it is still without area.
    auto* bitmap = new (std::nothrow) VSTGUI::CBitmap(VSTGUI::CResourceRef());
    if (!bitmap) return nullptr;
    bitmap->readImageFile(path);
    return keep(bitmap);
}

VeSTImage* loadImageResource(const VSTGUI::CResourceRef& resource) {
    // A failed allocation hands null to keep, which answers null.
    return keep(new (std::nothrow) VSTGUI::CBitmap(resource));
}

// --- drawing ---

void DrawTarget::setSmoothing(int32_t mode) { context.setSmoothing(mode); }

void DrawTarget::setTextColour(VeSTColour colour) {
    context.setTextColour(CRgbaColour::fromPacked(colour));
}

void DrawTarget::setFillColour(VeSTColour colour) {
    context.setFillColour(CRgbaColour::fromPacked(colour));
}

void DrawTarget::setPenColour(VeSTColour colour) {
    context.setPenColour(CRgbaColour::fromPacked(colour));
}

double DrawTarget::measureText(const char* text) { return context.measureText(text); }

int32_t DrawTarget::fontSize() {
    VSTGUI::CFontDesc* font = context.getFont();
    // With no font on the context the size is 0. A fractional size is truncated, so 12.5 reports
    // 12.
    return font ? truncated(font->getSize()) : 0;
}

void DrawTarget::movePenTo(double x, double y) { context.movePenTo(CPosition(x, y)); }

void DrawTarget::drawLineTo(double x, double y) { context.drawLineTo(CPosition(x, y)); }

void DrawTarget::drawArc(double left, double top, double right, double bottom, float startAngle,
                         float endAngle, int32_t style) {
    context.drawArcIn(CRectangle(left, top, right, bottom), startAngle, endAngle, style);
}

void DrawTarget::drawRectangle(double left, double top, double right, double bottom,
                               int32_t style) {
    context.drawRectangle(CRectangle(left, top, right, bottom), style);
}

void DrawTarget::drawEllipse(double left, double top, double right, double bottom,
                             int32_t style) {
    context.drawEllipseIn(CRectangle(left, top, right, bottom), style);
}

void DrawTarget::drawTextInBox(const char* text, double left, double top, double right,
                               double bottom, int32_t alignment) {
    context.drawTextInBox(text, CRectangle(left, top, right, bottom), false, alignment);
}

void DrawTarget::drawTextAt(const char* text, double x, double y, bool antiAlias) {
    context.drawTextAt(text, CPosition(x, y), antiAlias);
}

void DrawTarget::drawTextAligned(const char* text, double left, double top, double right,
                                 double bottom, int32_t alignment, bool antiAlias) {
    context.drawTextIn(text, CRectangle(left, top, right, bottom), alignment, antiAlias);
}

void DrawTarget::drawPixel(double x, double y, VeSTColour colour) {
    context.drawPixel(CPosition(x, y), CRgbaColour::fromPacked(colour));
}

VeSTColour DrawTarget::readPixel(double x, double y) {
    return context.readPixel(CPosition(x, y)).packed();
}

void DrawTarget::setFont(const char* face, int32_t size, int32_t style) {
    if (!fonts) return;
    // A null face is looked up as the empty name. The context receives the size and style as
    // requested, not the kept values. When the cache answers null, the current font stays.
    if (VSTGUI::CFontDesc* font = fonts->find(face ? face : "", size, style))
        context.setTextFont(font, size, style);
}

void DrawTarget::drawImage(VeSTImage& image, double left, double top, double right, double bottom,
                           double sourceX, double sourceY, ImageMode mode, uint8_t alpha) {
    // Only images this editor loaded can be drawn with the toolkit.
    auto* own = dynamic_cast<Image*>(&image);
    // Any other image is ignored silently.
    if (!own) return;
    VSTGUI::CBitmap* bitmap = own->getBitmap();
    CRectangle destination(left, top, right, bottom);
    CPosition source(sourceX, sourceY);
    // Only the alpha mode uses the alpha argument. Transparent and unknown modes ignore it, and
    // unknown modes draw as a plain bitmap.
    switch (mode) {
        case kImageAlpha:
            bitmap->drawBitmapAlpha(&context, destination, source, alpha);
            break;
        case kImageTransparent:
            bitmap->drawBitmapTransparent(&context, destination, source);
            break;
        default:
            bitmap->drawBitmap(&context, destination, source);
            break;
    }
}

}  // namespace editor
