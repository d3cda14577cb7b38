// The Cairo back end of the toolkit's image: images live as 32-bit image
// surfaces with premultiplied alpha. A shared object carries no module
// resources, so a resource bitmap stays empty; image files are PNG. GUI
// thread (image files: any one thread).
#include <cstdio>

#include "vstgui/cbitmap.h"
#include "vstgui/platform/cairobackend.h"

namespace VSTGUI {

using namespace platform;

namespace {

// A new surface of the size, or null when Cairo cannot make one.
cairo_surface_t* newSurface(double width, double height) {
    if (!(width >= 1 && height >= 1 && width <= kLargestImageSide && height <= kLargestImageSide))
        return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, toInt(width), toInt(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// An independent 32-bit copy of the source, or null.
cairo_surface_t* copyOf(cairo_surface_t* source) {
    if (!source || cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_t* copy = newSurface(cairo_image_surface_get_width(source),
                                       cairo_image_surface_get_height(source));
    if (!copy) return nullptr;
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

}  // namespace

CBitmap::CBitmap(const CResourceRef& ref) : resource(ref) {
    enterGdiplus();
    readResourceImage(ref);
}

CBitmap::CBitmap(double width, double height) : width(width), height(height) {
    enterGdiplus();
    image.handle = imageSlot(newSurface(width, height));
    // No image, no size: callers judge a bitmap by its size.
    if (!image.handle) this->width = this->height = 0;
}

CBitmap::CBitmap(Gdiplus::GpBitmap* source) {
    enterGdiplus();
    image.handle = imageSlot(copyOf(surfaceOf(source)));
    takeImageSize();
}

CBitmap::~CBitmap() {
    disposeImage();
    leaveGdiplus();
}

void CBitmap::takeImageSize() {
    width = height = 0;
    if (!image.handle) return;
    width = cairo_image_surface_get_width(surfaceOf(image.handle));
    height = cairo_image_surface_get_height(surfaceOf(image.handle));
}

bool CBitmap::readResourceImage(const CResourceRef& ref) {
    disposeImage();
    resource = ref;
    return true;
}

bool CBitmap::readImageFile(const char* path) {
    disposeImage();
    if (!path || !*path) return false;
    // Read through stdio so that a path Cairo cannot open is no error of
    // Cairo's, and the file is closed however decoding ends.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            return std::fread(data, 1, length, static_cast<std::FILE*>(closure)) == length
                       ? CAIRO_STATUS_SUCCESS
                       : CAIRO_STATUS_READ_ERROR;
        },
        file);
    std::fclose(file);
    image.handle = imageSlot(copyOf(decoded));
    cairo_surface_destroy(decoded);
    takeImageSize();
    return image.handle != nullptr;
}

Gdiplus::GpBitmap* CBitmap::platformImage() { return image.handle; }

void CBitmap::disposeImage() {
    if (image.handle) cairo_surface_destroy(surfaceOf(image.handle));
    image.handle = nullptr;
    pixelBits = nullptr;
    bitmapHandle = secondBitmapHandle = nullptr;
    ignoreAlpha = false;
    width = height = 0;
}

void CBitmap::drawBitmapAlpha(CDrawContext* context, const CRectangle& destination,
                              const CPosition& sourceOffset, uint8_t alpha) {
    cairo_surface_t* source = surfaceOf(image.handle);
    if (!source || !context || !context->getGraphics()) return;
    cairo_t* cr = cairoOf(context->getGraphics());
    int32_t x = toInt(context->drawingOffset.x) + toInt(destination.left);
    int32_t y = toInt(context->drawingOffset.y) + toInt(destination.top);
    int32_t w = toInt(destination.width()), h = toInt(destination.height());
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, source, double(x) - toInt(sourceOffset.x),
                             double(y) - toInt(sourceOffset.y));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha == 255)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha / 255.0);
    cairo_restore(cr);
}

}  // namespace VSTGUI
