// The GDI side of the back buffer: a memory device context holding a 24-bit
// top-down DIB section. The system draws on such a context as on a window's
// (GDI+ draws through the device context, not on an image of its own, as
// it would on a 32-bit section), and its memory can be read and written
// directly between drawing calls. GUI thread.
#include "vstgui/cbackbuffer.h"

#include <cstring>
#include <new>

#include "vstgui/platform/drawbackend.h"
#include "vstgui/platform/gdiplusapi.h"

namespace VSTGUI {

using namespace platform;

CBackBufferContext* CBackBufferContext::make(CFrame* frame, HWND__* window, int32_t width,
                                             int32_t height) {
    // Sides are limited to 1 to 16384, so the stride (at most 49152) and the buffer size stay far
    // inside int32_t and size_t.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    // With a null window GetDC gives the screen's context, so a compatible memory context still
    // results. The reference is only needed for its format and is released at once.
    HDC reference = GetDC(window);
    HDC memory = CreateCompatibleDC(reference);
    if (reference) ReleaseDC(window, reference);
    if (!memory) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // DIB rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const int32_t stride = (width * 3 + 3) & ~3;
    // shown has exactly the image's row layout, so copyTo and changedSinceCopy can use the same
    // byte offsets in both.
    uint8_t* shown = image && bits ? new (std::nothrow) uint8_t[size_t(stride) * size_t(height)]
                                   : nullptr;
    // Any failure so far undoes what was made, in reverse order, and answers null.
    if (!shown) {
        if (image) DeleteObject(image);
        DeleteDC(memory);
        return nullptr;
    }
    // The previous object is kept so the destructor can select it back, because GDI cannot delete
    // a bitmap while it is selected into a context.
    HGDIOBJ old = SelectObject(memory, image);
    auto* context = new (std::nothrow) CBackBufferContext(
        frame, memory, window, image, old, static_cast<uint8_t*>(bits), shown, width, height, stride);
    // A failed allocation returns null after the same cleanup as the destructor.
    if (!context) {
        SelectObject(memory, old);
        DeleteObject(image);
        DeleteDC(memory);
        delete[] shown;
    }
    return context;
}

CBackBufferContext::CBackBufferContext(CFrame* frame, HDC__* memory, HWND__* window,
                                       HBITMAP__* image, void* oldImage, uint8_t* bits,
                                       uint8_t* shown, int32_t width, int32_t height,
                                       int32_t stride)
    : CDrawContext(frame, memory, window),
      memory(memory),
      image(image),
      oldImage(oldImage),
      shown(shown),
      requested(CreateRectRgn(0, 0, 0, 0)),
      outside(CreateRectRgn(0, 0, 0, 0)),
      scratch(CreateRectRgn(0, 0, 0, 0)),
      width(width),
      height(height) {
    surface.bits = bits;
    surface.stride = stride;
    surface.width = width;
    surface.height = height;
    surface.bytesPerPixel = 3;
    // Text caching starts switched on.
    setTextCaching(true);
}

CBackBufferContext::~CBackBufferContext() {
    // The graphics draw through the device context, so they go first.
    if (graphics.handle) GdipDeleteGraphics(graphics.handle);
    graphics.handle = nullptr;
    // The image is deselected first; it can only be deleted once no context holds it.
    SelectObject(memory, static_cast<HGDIOBJ>(oldImage));
    DeleteObject(image);
    DeleteDC(memory);
    delete[] shown;
    for (HRGN r : {requested, outside, scratch})
        if (r) DeleteObject(r);
}

void CBackBufferContext::noteInvalidation(HWND__* target, const PixelBox& rect) {
    // Without its regions or a window, the context cannot trust its last copy. Clearing shownValid
    // makes changedSinceCopy answer the whole area.
    if (!requested || !outside || !scratch || !target) {
        shownValid = false;
        return;
    }
    // A region pending before this request that the window did not ask for
    // came from elsewhere.
    if (GetUpdateRgn(target, scratch, FALSE) > NULLREGION) {
        // The pending region minus this window's own earlier requests is added to outside.
        CombineRgn(scratch, scratch, requested, RGN_DIFF);
        CombineRgn(outside, outside, scratch, RGN_OR);
    }
    // The new request is then added to requested, so a later update region can tell it apart from
    // outside damage.
    SetRectRgn(scratch, rect.left, rect.top, rect.right, rect.bottom);
    CombineRgn(requested, requested, scratch, RGN_OR);
}

PixelBox CBackBufferContext::takeOutsideDamage(HRGN__* update) {
    // When any region is missing, the whole surface is answered as damaged.
    PixelBox box = surface.bounds();
    if (requested && outside && scratch && update) {
        // The update region minus the window's own requests, plus what noteInvalidation already
        // saw arrive from elsewhere.
        CombineRgn(scratch, update, requested, RGN_DIFF);
        CombineRgn(scratch, scratch, outside, RGN_OR);
        RECT r;
        // An empty update leaves GetRgnBox at NULLREGION or below, which gives an empty box.
        box = GetRgnBox(scratch, &r) > NULLREGION ? PixelBox(r.left, r.top, r.right, r.bottom)
                                                   : PixelBox();
        // Both regions are emptied, so the next paint starts from nothing.
        SetRectRgn(requested, 0, 0, 0, 0);
        SetRectRgn(outside, 0, 0, 0, 0);
    }
    return box;
}

void CBackBufferContext::setTextCaching(bool on) {
    // A null cache switches caching off, so every text is drawn each time.
    attachTextCache(on ? &textCacheStore : nullptr, surface);
}

void CBackBufferContext::startPaint() {
    drawingOffset = CPosition();
    penPosition = CPosition();
    RECT r;
    // windowOrigin is the window's top-left corner in screen coordinates, or zero without a
    // window.
    windowOrigin = window && GetWindowRect(window, &r) ? CPosition(r.left, r.top) : CPosition();
    if (graphics.handle) {
        // A new context's graphics clip nothing and use the default text
        // rendering; its stored clip is the frame's bounds.
        graphics.note(GdipResetClip(graphics.handle));
        graphics.note(GdipSetTextRenderingHint(graphics.handle, TextRenderingHintSystemDefault));
    }
    platformClipSet = false;
    clipPending = false;
    // -1 records that no graphics exist to carry a hint.
    textHint = graphics.handle ? int32_t(TextRenderingHintSystemDefault) : -1;
    clipRect = defaultClip(frame);
    setStartState(*this);
}

void CBackBufferContext::copyTo(HDC__* target, const PixelBox& wanted) {
    // The requested area is clipped to the image first, so the row loop below never leaves the
    // buffer.
    const PixelBox area = wanted.intersect(surface.bounds());
    if (area.empty() || !target) return;
    // GDI may batch drawing, so GdiFlush is called before the DIB memory is blitted or read
    // directly.
    GdiFlush();
    BitBlt(target, area.left, area.top, area.width(), area.height(), memory, area.left, area.top,
           SRCCOPY);
    const size_t rowBytes = size_t(area.width()) * 3;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // For y 2, stride 16 and left 1, the offset is 2 * 16 + 1 * 3 = 35.
        const size_t at = size_t(y) * size_t(surface.stride) + size_t(area.left) * 3;
        std::memcpy(shown + at, surface.bits + at, rowBytes);
    }
    // Only a copy of the whole surface makes shown a full record; partial copies before that leave
    // changedSinceCopy answering whole areas.
    if (area == surface.bounds()) shownValid = true;
}

PixelBox CBackBufferContext::changedSinceCopy(const PixelBox& wanted) const {
    const PixelBox area = wanted.intersect(surface.bounds());
    // Before the first full copy the whole clipped area counts as changed.
    if (area.empty() || !shownValid) return area;
    GdiFlush();
    // The bounds start inverted, so the first differing row and column set them.
    int32_t top = area.bottom, bottom = area.top, left = area.right, right = area.left;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const size_t row = size_t(y) * size_t(surface.stride);
        const uint8_t* now = surface.bits + row;
        const uint8_t* was = shown + row;
        const size_t from = size_t(area.left) * 3, to = size_t(area.right) * 3;
        if (std::memcmp(now + from, was + from, to - from) == 0) continue;
        if (y < top) top = y;
        bottom = y + 1;
        // Within a differing row, equal bytes are trimmed from both ends to find the changed span.
        size_t first = from, last = to;
        while (first < last && now[first] == was[first]) ++first;
        while (last > first && now[last - 1] == was[last - 1]) --last;
        // Bytes become pixels: first byte 7 gives pixel 2, and an exclusive last of 10 gives (10 +
        // 2) / 3 = 4, so pixel 3 (bytes 9 to 11) is covered.
        const int32_t l = int32_t(first / 3), r = int32_t((last + 2) / 3);
        if (l < left) left = l;
        if (r > right) right = r;
    }
    // When no row differs, the bounds stay inverted, which is the empty answer the header
    // promises.
    return PixelBox(left, top, right, bottom).intersect(area);
}

}  // namespace VSTGUI
