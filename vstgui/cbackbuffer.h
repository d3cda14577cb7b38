// The frame window's back buffer: an image in memory drawn on exactly as
// the window itself is drawn on (a device context like the window's, 24-bit
// colour), so that the views paint into it and the window is given a copy
// of the pixels they would have drawn directly. It lives as long as the
// window keeps its size, and with it the text cache of what it drew. Only
// what changed since the last copy needs to reach the window. GUI thread.
#pragma once

#include <cstdint>

#include "vstgui/cdrawcontext.h"
#include "vstgui/textcache.h"

struct HBITMAP__;
struct HRGN__;

namespace VSTGUI {

class CBackBufferContext : public CDrawContext {
public:
    // Null when the system gives no memory surface. `window` may be null (a
    // surface like the screen's).
    static CBackBufferContext* make(CFrame* frame, HWND__* window, int32_t width, int32_t height);
    ~CBackBufferContext() override;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    PixelView pixels() const { return surface; }
    TextCache& cache() { return textCacheStore; }
    // Texts through the cache or drawn each time (for comparisons).
    void setTextCaching(bool on);

    // Before each paint: the state of a new context on the window, so the
    // views draw as they would on one.
    void startPaint();
    // Copies the area of the image to the same place of the device context.
    void copyTo(HDC__* target, const PixelBox& area);
    // The smallest box around what differs in `area` between the image and
    // what copyTo last gave the window (the whole area before the first
    // copy); empty when nothing does.
    PixelBox changedSinceCopy(const PixelBox& area) const;

    // The window's own requests to be painted are told here as they are
    // made. Whatever else asked for a paint (the system, when the window's
    // pixels were lost) is not known to be in the image's last copy:
    // takeOutsideDamage answers the box around such parts of a paint's
    // update region and forgets the requests.
    void noteInvalidation(HWND__* window, const PixelBox& rect);
    PixelBox takeOutsideDamage(HRGN__* update);

private:
    CBackBufferContext(CFrame* frame, HDC__* memory, HWND__* window, HBITMAP__* image,
                       void* oldImage, uint8_t* bits, uint8_t* shown, int32_t width,
                       int32_t height, int32_t stride);

    HDC__* memory;
    HBITMAP__* image;
    void* oldImage;
    // What the window was last given, row for row like the image.
    uint8_t* shown;
    HRGN__* requested;
    HRGN__* outside;
    HRGN__* scratch;
    bool shownValid = false;
    int32_t width, height;
    PixelView surface;
    TextCache textCacheStore;
};

}  // namespace VSTGUI
