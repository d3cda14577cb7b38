// The portable part of the toolkit's image. The image itself is held by
// the drawing back end: cbitmap_gdiplus.cpp on Windows, cbitmap_cairo.cpp
// on Linux, cbitmap_headless.cpp elsewhere. GUI thread.
#include "vstgui/cbitmap.h"

namespace VSTGUI {

void CBitmap::drawBitmap(CDrawContext* context, const CRectangle& destination,
                         const CPosition& sourceOffset) {
    drawBitmapAlpha(context, destination, sourceOffset, 255);
}

void CBitmap::drawBitmapTransparent(CDrawContext* context, const CRectangle& destination,
                                    const CPosition& sourceOffset) {
    drawBitmapAlpha(context, destination, sourceOffset, 255);
}

}  // namespace VSTGUI
