// The headless back end of the toolkit's image: a bitmap made to a size
// keeps that size but holds no pixels, and there are no module resources
// to load from, so a resource bitmap stays empty. GUI thread.
#include "vstgui/cbitmap.h"

namespace VSTGUI {

CBitmap::CBitmap(const CResourceRef& ref) : resource(ref) {
    enterGdiplus();
    readResourceImage(ref);
}

CBitmap::CBitmap(double width, double height) : width(width), height(height) {
    enterGdiplus();
    // A size the platform could not make an image of leaves it empty, as
    // on screen: callers judge a bitmap by its size.
    if (!(width >= 1 && height >= 1)) this->width = this->height = 0;
}

CBitmap::CBitmap(Gdiplus::GpBitmap* source) {
    (void)source;  // never anything here: there are no platform images
    enterGdiplus();
}

CBitmap::~CBitmap() {
    disposeImage();
    leaveGdiplus();
}

bool CBitmap::readResourceImage(const CResourceRef& ref) {
    disposeImage();
    resource = ref;
    return true;
}

// No decoders without a window system.
bool CBitmap::readImageFile(const char* path) {
    (void)path;
    disposeImage();
    return false;
}

Gdiplus::GpBitmap* CBitmap::platformImage() { return nullptr; }

void CBitmap::disposeImage() {
    image.handle = nullptr;
    pixelBits = nullptr;
    bitmapHandle = secondBitmapHandle = nullptr;
    ignoreAlpha = false;
    width = height = 0;
}

void CBitmap::drawBitmapAlpha(CDrawContext*, const CRectangle&, const CPosition&, uint8_t) {}

}  // namespace VSTGUI
