// The GDI+ back end of the drawing context and of font descriptions, and
// the process-wide GDI+ lifetime. GUI thread.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/platform/drawbackend.h"
#include "vstgui/platform/gdiplusapi.h"

namespace VSTGUI {

using namespace platform;

namespace {

// Each start of GDI+ begins a new run; objects made in an ended run died
// with it and must not be handed back to GDI+. Written under the holder's
// lock, read by fonts on any GUI thread.
std::atomic<uint32_t> gdiplusRun{0};
std::atomic<bool> gdiplusRunning{false};
// The shared fonts are made and dropped by editors on several GUI threads.
std::mutex platformFontLock;

}  // namespace

bool swapMouseButtons = false;

namespace platform {

std::wstring widen(const char* text) {
    if (!text || !*text) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], n) != n)
        return std::wstring();
    wide.resize(static_cast<size_t>(n - 1));  // the terminator
    return wide;
}

}  // namespace platform

// --- GDI+ lifetime ---

GDIPlusGlobals::GDIPlusGlobals() {
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    ULONG_PTR t = 0;
    startStatus = GdiplusStartup(&t, &input, nullptr);
    token = t;
    if (startStatus == 0) {
        ++gdiplusRun;
        gdiplusRunning = true;
    }
}

GDIPlusGlobals::~GDIPlusGlobals() {
    for (CFontDesc* font : {kFontSystem, kFontVeryBig, kFontBig, kFontNormal, kFontSmall,
                            kFontSmaller, kFontVerySmall, kFontSymbol})
        font->dropPlatformFont();
    if (startStatus == 0) {
        GdiplusShutdown(token);
        gdiplusRunning = false;
    }
}

CInputState currentButtons() {
    auto down = [](int key) { return GetAsyncKeyState(key) < 0; };
    CInputState state = 0;
    if (down(VK_LBUTTON)) state |= swapMouseButtons ? kButtonRight : kButtonLeft;
    if (down(VK_RBUTTON)) state |= swapMouseButtons ? kButtonLeft : kButtonRight;
    if (down(VK_MBUTTON)) state |= kButtonMiddle;
    if (down(VK_SHIFT)) state |= kModShift;
    if (down(VK_CONTROL)) state |= kModControl;
    if (down(VK_MENU)) state |= kModAlt;
    return state;
}

// --- Font descriptions ---

Gdiplus::GpFont* CFontDesc::platformFont() {
    std::lock_guard<std::mutex> hold(platformFontLock);
    if (fontMade && fontRun == gdiplusRun && gdiplusRunning) return font.handle;
    // A font of an ended GDI+ run is gone; asking before GDI+ runs caches
    // nothing, so the font is made once GDI+ is there.
    font.handle = nullptr;
    fontMade = false;
    if (!gdiplusRunning) return nullptr;
    fontMade = true;
    fontRun = gdiplusRun;

    std::wstring face = widen(faceName);
    if (face.size() >= size_t(kMaxPlatformFaceName)) face.resize(kMaxPlatformFaceName - 1);
    GpFontFamily* family = nullptr;
    font.note(GdipCreateFontFamilyFromName(face.c_str(), nullptr, &family));
    if (family) {
        INT gdiStyle = (style & kStyleUnderline)  ? FontStyleUnderline
                       : (style & kStyleItalic) ? FontStyleItalic
                                                : (style & kStyleBold);
        font.note(GdipCreateFont(family, static_cast<REAL>(size), gdiStyle, UnitPixel, &font.handle));
        GdipDeleteFontFamily(family);
    }
    return font.handle;
}

void CFontDesc::dropPlatformFont() {
    std::lock_guard<std::mutex> hold(platformFontLock);
    if (font.handle && fontRun == gdiplusRun && gdiplusRunning) GdipDeleteFont(font.handle);
    font.handle = nullptr;
    fontMade = false;
}

// --- Drawing context ---

CDrawContext::CDrawContext(CFrame* frame, HDC__* deviceContext, HWND__* window)
    : deviceContext(deviceContext), window(window), frame(frame) {
    clipRect = defaultClip(frame);
    if (!deviceContext && window) {
        this->deviceContext = GetDC(window);
        ownsDeviceContext = this->deviceContext != nullptr;
    }
    if (this->deviceContext) {
        GpGraphics* g = nullptr;
        int32_t status = GdipCreateFromHDC(this->deviceContext, &g);
        adoptGraphics(g, status);
        if (g) graphics.note(GdipSetPixelOffsetMode(g, PixelOffsetModeNone));
    }
    pen.note(GdipCreatePen1(0xff000000, 1.0f, UnitWorld, &pen.handle));
    fillBrush.note(GdipCreateSolidFill(0xff000000, &fillBrush.handle));
    fontBrush.note(GdipCreateSolidFill(0xff000000, &fontBrush.handle));
    RECT r;
    if (window && GetWindowRect(window, &r)) windowOrigin = CPosition(r.left, r.top);

    setStartState(*this);
}

CDrawContext::~CDrawContext() {
    if (font) font->release();
    if (fontBrush.handle) GdipDeleteBrush(fontBrush.handle);
    if (fillBrush.handle) GdipDeleteBrush(fillBrush.handle);
    if (pen.handle) GdipDeletePen(pen.handle);
    if (graphics.handle) GdipDeleteGraphics(graphics.handle);
    // Graphics first: they draw through the device context until deleted.
    if (ownsDeviceContext) ReleaseDC(window, deviceContext);
}

void CDrawContext::adoptGraphics(Gdiplus::GpGraphics* g, int32_t status) {
    graphics.handle = g;
    platformClipSet = false;
    clipPending = false;
    textHint = -1;
    graphics.note(status);
    if (!g) return;
    graphics.note(GdipSetInterpolationMode(g, InterpolationModeLowQuality));
    graphics.note(GdipSetPageUnit(g, UnitPixel));
}

void CDrawContext::setPenColour(const CRgbaColour& colour) {
    if (colour == lineColour) return;
    lineColour = colour;
    if (pen.handle) pen.note(GdipSetPenColor(pen.handle, colour.argb()));
}

void CDrawContext::setFillColour(const CRgbaColour& colour) {
    if (colour == fillColour) return;
    fillColour = colour;
    if (fillBrush.handle) fillBrush.note(GdipSetSolidFillColor(fillBrush.handle, colour.argb()));
}

void CDrawContext::setTextColour(const CRgbaColour& colour) {
    fontColour = colour;
    if (fontBrush.handle) fontBrush.note(GdipSetSolidFillColor(fontBrush.handle, colour.argb()));
}

void CDrawContext::setPenWidth(double width) {
    lineWidth = width;
    if (pen.handle) pen.note(GdipSetPenWidth(pen.handle, static_cast<REAL>(width)));
}

void CDrawContext::setPenPattern(int32_t style) {
    if (style == lineStyle) return;
    lineStyle = style;
    if (pen.handle)
        pen.note(GdipSetPenDashStyle(pen.handle, style == kLineDotted ? DashStyleDot : DashStyleSolid));
}

void CDrawContext::setSmoothing(int32_t mode) {
    if (mode == drawMode) return;
    drawMode = mode;
    if (graphics.handle)
        graphics.note(GdipSetSmoothingMode(
            graphics.handle, mode == kDrawAntiAliased ? SmoothingModeAntiAlias : SmoothingModeNone));
}

void CDrawContext::setClipArea(const CRectangle& rect) {
    CRectangle device = rect;
    device.offset(drawingOffset.x, drawingOffset.y);
    if (device == clipRect) return;
    clipRect = device;
    if (!graphics.handle) return;
    pendingClip = device;
    clipPending = true;
}

namespace {

// Null for a rectangle without area: what GDI+ makes of one is not assumed.
bool clipBox(const CRectangle& device, PixelBox& box) {
    const INT x = toInt(device.left), y = toInt(device.top);
    const INT w = toInt(device.width()), h = toInt(device.height());
    box = w > 0 && h > 0 ? PixelBox(x, y, x + w, y + h) : PixelBox();
    return w > 0 && h > 0;
}

}  // namespace

void CDrawContext::applyClip() {
    if (!clipPending || !graphics.handle) return;
    clipPending = false;
    const CRectangle& device = pendingClip;
    if (graphics.note(GdipSetClipRectI(graphics.handle, toInt(device.left), toInt(device.top),
                                       toInt(device.width()), toInt(device.height()),
                                       CombineModeReplace))) {
        platformClipSet = true;
        platformClipKnown = clipBox(device, platformClip);
    } else {
        // The back end's clip is not known any more: texts are drawn
        // without the cache from now on.
        platformClip = PixelBox();
        platformClipSet = false;
        textHint = -2;
    }
}

// The clip the back end draws with once the pending one is applied; the
// whole (unbounded) surface when none was ever set. False when it is not
// known (a clip without area): the caller then draws without the cache.
bool CDrawContext::clipForDrawing(PixelBox& clip) const {
    if (clipPending) return clipBox(pendingClip, clip);
    if (platformClipSet) {
        clip = platformClip;
        return platformClipKnown;
    }
    if (textHint == -2) return false;
    clip = PixelBox(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
    return true;
}

void CDrawContext::drawLineTo(const CPosition& p) {
    CPosition to(p.x + drawingOffset.x, p.y + drawingOffset.y);
    if (graphics.handle && pen.handle) {
        const INT x0 = toInt(penPosition.x), y0 = toInt(penPosition.y);
        const INT x1 = toInt(to.x), y1 = toInt(to.y);
        if (!(textCache && textHint >= 0 && drawLineCached(x0, y0, x1, y1))) {
            applyClip();
            graphics.note(GdipDrawLineI(graphics.handle, pen.handle, x0, y0, x1, y1));
        }
    }
    penPosition = to;
}

// Horizontal and vertical lines of some length (a border, a rule) are kept
// as stamps like texts: under a key text that spells out the line and its
// pen, with the pen's colour, the smoothing and the clip. A box holding the
// line with a pen's width and two pixels to spare; a margin of four pixels
// watched the first time. Pixels, short and slanted lines (plots) are
// drawn: they would only crowd the texts out of the cache.
bool CDrawContext::drawLineCached(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!(lineWidth >= 0 && lineWidth <= 64)) return false;
    if ((x0 != x1 && y0 != y1) || std::abs(int64_t(x1) - x0) + std::abs(int64_t(y1) - y0) < 16)
        return false;
    PixelBox clip;
    if (!clipForDrawing(clip)) return false;
    clip = textSurface.bounds().intersect(clip);
    const int32_t pad = static_cast<int32_t>(std::ceil(lineWidth)) + 2;
    const PixelBox box = PixelBox(std::min(x0, x1) - pad, std::min(y0, y1) - pad,
                                  std::max(x0, x1) + pad + 1, std::max(y0, y1) + pad + 1)
                             .intersect(clip);
    // Long slanted lines would take most of the cache; they are drawn.
    if (box.empty() || int64_t(box.width()) * box.height() > 16384) return false;
    char spelled[160];
    std::snprintf(spelled, sizeof spelled, "line %d %d %d %d %.17g %d", int(x0), int(y0), int(x1),
                  int(y1), lineWidth, int(lineStyle));
    TextStampKey key;
    key.text = spelled;
    key.font = TextFontKey{"", 0, 0};
    key.colour = lineColour.argb();
    key.hint = -50;  // no text is drawn with it
    key.smoothing = drawMode;
    key.clip = clip;
    GdiFlush();
    if (textCache->applyStamp(key, box, textSurface)) return true;
    const PixelBox area =
        PixelBox(box.left - 4, box.top - 4, box.right + 4, box.bottom + 4).intersect(clip);
    applyClip();
    if (textHint < 0) return false;
    const bool watched = textCache->beginStamp(area, textSurface);
    graphics.note(GdipDrawLineI(graphics.handle, pen.handle, x0, y0, x1, y1));
    if (watched) {
        GdipFlush(graphics.handle, FlushIntentionSync);
        GdiFlush();
        textCache->keepStamp(key, box, textSurface);
    }
    return true;
}

void CDrawContext::drawPolygonPoints(const CPosition* points, int32_t count, CShapeStyle style,
                                     bool closed) {
    applyClip();
    if (!graphics.handle || !points || count <= 0) return;
    enum { kFixedPoints = 30 };
    GpPointF fixed[kFixedPoints];
    std::vector<GpPointF> heap;
    GpPointF* converted = fixed;
    if (count > kFixedPoints) {
        heap.resize(static_cast<size_t>(count));
        converted = heap.data();
    }
    for (int32_t i = 0; i < count; ++i)
        converted[i] = GpPointF(static_cast<REAL>(points[i].x + drawingOffset.x),
                                static_cast<REAL>(points[i].y + drawingOffset.y));
    if ((style == kShapeFilled || style == kShapeFilledAndStroked) && fillBrush.handle)
        graphics.note(GdipFillPolygon(graphics.handle, fillBrush.handle, converted, count,
                                      FillModeAlternate));
    if ((style == kShapeStroked || style == kShapeFilledAndStroked) && pen.handle) {
        if (closed)
            graphics.note(GdipDrawPolygon(graphics.handle, pen.handle, converted, count));
        else
            graphics.note(GdipDrawLines(graphics.handle, pen.handle, converted, count));
    }
}

void CDrawContext::drawRectangle(const CRectangle& rect, CShapeStyle style) {
    if (!graphics.handle) return;
    CRectangle device = rect;
    device.offset(drawingOffset.x, drawingOffset.y);
    drawRectangleAt(device, style);
}

void CDrawContext::drawRectangleAt(const CRectangle& r, CShapeStyle style) {
    applyClip();
    REAL x = static_cast<REAL>(std::fmin(r.left, r.right));
    REAL y = static_cast<REAL>(std::fmin(r.top, r.bottom));
    REAL w = static_cast<REAL>(std::fabs(r.right - r.left));
    REAL h = static_cast<REAL>(std::fabs(r.bottom - r.top));
    if ((style == kShapeFilled || style == kShapeFilledAndStroked) && fillBrush.handle)
        graphics.note(GdipFillRectangle(graphics.handle, fillBrush.handle, x, y, w, h));
    if ((style == kShapeStroked || style == kShapeFilledAndStroked) && pen.handle)
        graphics.note(GdipDrawRectangle(graphics.handle, pen.handle, x, y, w - 1, h - 1));
}

void CDrawContext::drawEllipseIn(const CRectangle& rect, CShapeStyle style) {
    applyClip();
    if (!graphics.handle) return;
    double l = rect.left + drawingOffset.x, r = rect.right + drawingOffset.x;
    double t = rect.top + drawingOffset.y, b = rect.bottom + drawingOffset.y;
    INT x = toInt(std::fmin(l, r)), y = toInt(std::fmin(t, b));
    INT w = toInt(std::fabs(r - l)), h = toInt(std::fabs(b - t));
    if ((style == kShapeFilled || style == kShapeFilledAndStroked) && fillBrush.handle)
        graphics.note(GdipFillEllipseI(graphics.handle, fillBrush.handle, x, y, w - 1, h - 1));
    if ((style == kShapeStroked || style == kShapeFilledAndStroked) && pen.handle)
        graphics.note(GdipDrawEllipseI(graphics.handle, pen.handle, x, y, w - 1, h - 1));
}

void CDrawContext::drawArcIn(const CRectangle& rect, float startAngle, float endAngle,
                             CShapeStyle style) {
    applyClip();
    if (!graphics.handle) return;
    if (endAngle < startAngle) endAngle += 360.0f;
    float sweep = std::fabs(endAngle - startAngle);
    GpPath* path = nullptr;
    graphics.note(GdipCreatePath(FillModeAlternate, &path));
    if (!path) return;
    graphics.note(GdipAddPathArc(path, static_cast<REAL>(rect.left + drawingOffset.x),
                                 static_cast<REAL>(rect.top + drawingOffset.y),
                                 static_cast<REAL>(rect.width()), static_cast<REAL>(rect.height()),
                                 startAngle, sweep));
    if ((style == kShapeFilled || style == kShapeFilledAndStroked) && fillBrush.handle)
        graphics.note(GdipFillPath(graphics.handle, fillBrush.handle, path));
    if ((style == kShapeStroked || style == kShapeFilledAndStroked) && pen.handle)
        graphics.note(GdipDrawPath(graphics.handle, pen.handle, path));
    GdipDeletePath(path);
}

double CDrawContext::measureTextDirect(const char* text, bool& measured) {
    measured = false;
    GpFont* platformFont = font->platformFont();
    if (!platformFont) return 0;
    std::wstring wide = widen(text);
    RectF layout(0, 0, 0, 0), box(0, 0, 0, 0);
    if (!graphics.note(GdipMeasureString(graphics.handle, wide.c_str(), static_cast<INT>(wide.size()),
                                         platformFont, &layout, nullptr, &box, nullptr, nullptr)))
        return 0;
    measured = true;
    return box.Width;
}

double CDrawContext::measureText(const char* text) {
    if (!text || !font || !graphics.handle) return -1;
    if (!font->platformFont()) return 0;
    // The width depends on the text rendering setting in force, so it is
    // part of the key.
    const TextFontKey key{font->getFaceName(), font->getSize(), font->getStyle()};
    double width = 0;
    if (textCache && textHint >= 0 && textCache->findWidth(text, key, textHint, width)) return width;
    bool measured = false;
    width = measureTextDirect(text, measured);
    if (measured && textCache && textHint >= 0) textCache->keepWidth(text, key, textHint, width);
    return width;
}

void CDrawContext::drawTextAt(const char* text, const CPosition& p, bool antialias) {
    if (!text || !font || !graphics.handle || !fontBrush.handle) return;
    GpFont* platformFont = font->platformFont();
    if (!platformFont) return;
    const int32_t hint = antialias ? TextRenderingHintClearTypeGridFit : TextRenderingHintSystemDefault;
    if (hint != textHint || !textCache) {
        const bool set = graphics.note(
            GdipSetTextRenderingHint(graphics.handle, static_cast<TextRenderingHint>(hint)));
        if (textHint != -2) textHint = set ? hint : -2;
    }
    // The line height of a font on this surface is kept beside the widths,
    // under a rendering setting no text is measured with.
    const TextFontKey fontKey{font->getFaceName(), font->getSize(), font->getStyle()};
    const int32_t kLineHeightKey = -100;
    const bool cacheHeight = textCache && textHint >= 0;
    double knownHeight = 0;
    REAL dpi = 96, fontHeight = 0;
    if (cacheHeight && textCache->findWidth("", fontKey, kLineHeightKey, knownHeight)) {
        fontHeight = static_cast<REAL>(knownHeight);
    } else {
        graphics.note(GdipGetDpiY(graphics.handle, &dpi));
        if (graphics.note(GdipGetFontHeightGivenDPI(platformFont, dpi, &fontHeight)) && cacheHeight)
            textCache->keepWidth("", fontKey, kLineHeightKey, fontHeight);
    }
    const double x = p.x + drawingOffset.x, y = p.y + drawingOffset.y + 1 - fontHeight;
    if (textCache && textHint >= 0 && drawTextCached(text, x, y, fontHeight)) return;
    applyClip();
    std::wstring wide = widen(text);
    RectF layout(static_cast<REAL>(x), static_cast<REAL>(y), 0, 0);
    graphics.note(GdipDrawString(graphics.handle, wide.c_str(), static_cast<INT>(wide.size()),
                                 platformFont, &layout, nullptr, fontBrush.handle));
}

// The text's box is its measured extent with two pixels to spare, within
// the clip; the first time a text is drawn there, a margin of a line's
// height around the box is watched as well, and the stamp is kept only if
// drawing left the margin alone.
bool CDrawContext::drawTextCached(const char* text, double x, double y, double fontHeight) {
    const double width = measureText(text);
    if (!(width >= 0 && width < 1e6) || !(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6) ||
        !(fontHeight >= 0 && fontHeight < 1e4))
        return false;
    PixelBox clip;
    if (!clipForDrawing(clip)) return false;
    clip = textSurface.bounds().intersect(clip);
    if (clip.empty()) return true;  // nothing of it can show
    const int32_t pad = 2;
    const int32_t margin = static_cast<int32_t>(std::ceil(fontHeight)) + 1;
    const PixelBox box = PixelBox(static_cast<int32_t>(std::floor(x)) - pad,
                                  static_cast<int32_t>(std::floor(y)) - pad,
                                  static_cast<int32_t>(std::ceil(x + width)) + pad,
                                  static_cast<int32_t>(std::ceil(y + fontHeight)) + pad)
                             .intersect(clip);
    if (box.empty()) return false;
    TextStampKey key;
    key.text = text;
    key.font = TextFontKey{font->getFaceName(), font->getSize(), font->getStyle()};
    key.colour = fontColour.argb();
    key.hint = textHint;
    key.smoothing = drawMode;
    key.x = x;
    key.y = y;
    key.clip = clip;
    // GDI may still hold drawing that has not reached the memory.
    GdiFlush();
    if (textCache->applyStamp(key, box, textSurface)) return true;
    const PixelBox area = PixelBox(box.left - margin, box.top - margin, box.right + margin,
                                   box.bottom + margin)
                              .intersect(clip);
    applyClip();
    if (textHint < 0) return false;  // the clip could not be set
    const bool watched = textCache->beginStamp(area, textSurface);
    std::wstring wide = widen(text);
    RectF layout(static_cast<REAL>(x), static_cast<REAL>(y), 0, 0);
    graphics.note(GdipDrawString(graphics.handle, wide.c_str(), static_cast<INT>(wide.size()),
                                 font->platformFont(), &layout, nullptr, fontBrush.handle));
    if (watched) {
        GdipFlush(graphics.handle, FlushIntentionSync);
        GdiFlush();
        textCache->keepStamp(key, box, textSurface);
    }
    return true;
}

bool CDrawContext::mousePosition(CPosition& p) const {
    POINT pt;
    if (!GetCursorPos(&pt)) return false;
    p = CPosition(pt.x - windowOrigin.x, pt.y - windowOrigin.y);
    return true;
}

bool CDrawContext::isDoubleClick() const {
    CPosition start;
    mousePosition(start);
    DWORD deadline = static_cast<DWORD>(GetMessageTime()) + GetDoubleClickTime();
    // Signed difference: the tick count wraps after 49 days.
    while (static_cast<LONG>(GetTickCount() - deadline) < 0) {
        CPosition now;
        mousePosition(now);
        if (!nearStart(start, now)) return false;
        MSG msg;
        if (PeekMessageW(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOYIELD | PM_REMOVE))
            return true;
    }
    return false;
}

// --- Offscreen context ---

COffscreenContext::COffscreenContext(CFrame* frame, int32_t width, int32_t height)
    : CDrawContext(frame, nullptr, nullptr), height(height), width(width) {
    setStoredClip(offscreenClip(width, height));
    ownsImage = true;
    image = new CBitmap(static_cast<double>(width), static_cast<double>(height));
    GpImage* surface = image->platformImage();
    if (surface) {
        GpGraphics* g = nullptr;
        int32_t status = GdipGetImageGraphicsContext(surface, &g);
        adoptGraphics(g, status);
    }
}

COffscreenContext::~COffscreenContext() {
    // The graphics draw into the image, so they go before it.
    if (graphics.handle) GdipDeleteGraphics(graphics.handle);
    graphics.handle = nullptr;
    if (ownsImage && image) image->release();
    image = nullptr;
}

}  // namespace VSTGUI
