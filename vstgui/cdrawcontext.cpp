// The portable part of the drawing context and of font descriptions: the
// state a context keeps, what is built from its primitives, and the count
// of users of the drawing back end. The back end itself is
// cdrawcontext_gdiplus.cpp on Windows and cdrawcontext_headless.cpp
// elsewhere. GUI thread.
#include "vstgui/cdrawcontext.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "vstgui/frameaccess.h"
#include "vstgui/platform/drawbackend.h"

namespace VSTGUI {

namespace {

// The start state's pen and text colour and its fill colour; readPixel also answers with the black
// one.
constexpr CRgbaColour kOpaqueWhite(255, 255, 255, 255);
constexpr CRgbaColour kOpaqueBlack(0, 0, 0, 255);
// The clip of a context without a frame: a 1000 by 1000 area at the origin.
const CRectangle kNoFrameClip(0, 0, 1000, 1000);

// Static descriptions whose addresses are published as the kFont pointers below; setStartState
// selects the system one, at size 12.
CFontDesc systemFont("Arial", 12);
CFontDesc veryBigFont("Arial", 18);
CFontDesc bigFont("Arial", 14);
CFontDesc normalFont("Arial", 12);
CFontDesc smallFont("Arial", 11);
CFontDesc smallerFont("Arial", 10);
CFontDesc verySmallFont("Arial", 9);
CFontDesc symbolFont("Symbol", 13);

}  // namespace

CFontDesc* const kFontSystem = &systemFont;
CFontDesc* const kFontVeryBig = &veryBigFont;
CFontDesc* const kFontBig = &bigFont;
CFontDesc* const kFontNormal = &normalFont;
CFontDesc* const kFontSmall = &smallFont;
CFontDesc* const kFontSmaller = &smallerFont;
CFontDesc* const kFontVerySmall = &verySmallFont;
CFontDesc* const kFontSymbol = &symbolFont;

GDIPlusGlobals* GdiplusHolder = nullptr;

namespace {
// Editors on two GUI threads enter and leave at once; the holder is made,
// counted and dropped under this lock.
std::mutex holderLock;
}  // namespace

// --- Shared with the back ends ---

CRectangle defaultClip(CFrame* frame) { return frame ? frameBounds(frame) : kNoFrameClip; }

// Size 0 and style -1 ask setTextFont to keep the font's own size and style, so the context
// retains kFontSystem itself rather than a copy of it.
void setStartState(CDrawContext& context) {
    context.setPenColour(kOpaqueWhite);
    context.setPenPattern(kLineSolid);
    if (context.getLineWidth() != 1) context.setPenWidth(1);
    context.setFillColour(kOpaqueBlack);
    context.setTextColour(kOpaqueWhite);
    context.setTextFont(kFontSystem, 0, -1);
    context.setSmoothing(0);
}

// fmin and fmax order the corners, so a negative size still gives a proper rectangle: width -5
// gives left -5 and right 0.
CRectangle offscreenClip(int32_t width, int32_t height) {
    CRectangle clip(0, 0, width, height);
    return CRectangle(std::fmin(clip.left, clip.right), std::fmin(clip.top, clip.bottom),
                      std::fmax(clip.left, clip.right), std::fmax(clip.top, clip.bottom));
}

// A half-open 4 by 4 box around the start: from start (10,10), an x of 8 up to just under 12 is
// near, and 12 counts as a drag.
bool nearStart(const CPosition& start, const CPosition& now) {
    return now.x >= start.x - 2 && now.x < start.x + 2 && now.y >= start.y - 2 &&
           now.y < start.y + 2;
}

// --- Back-end lifetime ---

void enterGdiplus() {
    std::lock_guard<std::mutex> hold(holderLock);
    if (GdiplusHolder)
        GdiplusHolder->retain();
    else
        GdiplusHolder = new GDIPlusGlobals();
}

// When the last reference goes, the global pointer is cleared before the release, so a later
// enterGdiplus makes a new holder instead of retaining a dying one. A leave with no holder does
// nothing.
void leaveGdiplus() {
    std::lock_guard<std::mutex> hold(holderLock);
    GDIPlusGlobals* holder = GdiplusHolder;
    if (!holder) return;
    if (holder->getNbReference() == 1) GdiplusHolder = nullptr;
    holder->release();
}

// --- Font descriptions ---

CFontDesc::CFontDesc(const char* faceName, double size, int32_t style)
    : size(size), style(style) {
    setFaceName(faceName);
}

CFontDesc::CFontDesc(const CFontDesc& other)
    : CBaseObject(), size(other.size), style(other.style) {
    setFaceName(other.faceName);
}

// The platform font is dropped even when setFaceName kept the cached one, because the size or
// style may have changed.
CFontDesc& CFontDesc::operator=(const CFontDesc& other) {
    if (this != &other) {
        setFaceName(other.faceName);
        size = other.size;
        style = other.style;
        dropPlatformFont();
    }
    return *this;
}

CFontDesc::~CFontDesc() {
    dropPlatformFont();
    delete[] faceName;
}

void CFontDesc::setFaceName(const char* name) {
    // An equal name, or the very same pointer, returns early. This keeps the cached font and
    // avoids freeing the text that is about to be copied. A null name leaves no face.
    if (name == faceName || (name && faceName && std::strcmp(name, faceName) == 0)) return;
    delete[] faceName;
    faceName = nullptr;
    if (name) {
        size_t n = std::strlen(name);
        faceName = new char[n + 1];
        std::memcpy(faceName, name, n + 1);
    }
    dropPlatformFont();
}

void CFontDesc::setFontSize(double newSize) {
    size = newSize;
    dropPlatformFont();
}

void CFontDesc::setFontStyle(int32_t newStyle) {
    style = newStyle;
    dropPlatformFont();
}

// Two descriptions without a face are equal in face; a null face never equals a named one.
bool CFontDesc::operator==(const CFontDesc& other) const {
    bool sameFace = faceName == other.faceName ||
                    (faceName && other.faceName && std::strcmp(faceName, other.faceName) == 0);
    return sameFace && size == other.size && style == other.style;
}

// --- Drawing context ---

void CDrawContext::attachTextCache(TextCache* cache, const PixelView& surface) {
    // The cache is kept only with a valid cache and a valid surface. Otherwise both are cleared,
    // so the text drawing never takes its cached path.
    textCache = cache && cache->valid() && surface.valid() ? cache : nullptr;
    textSurface = textCache ? surface : PixelView();
}

void CDrawContext::setPenWidthIfChanged(double width) {
    if (width != lineWidth) setPenWidth(width);
}

// The clip is stored in device coordinates (setClipArea adds drawingOffset), so it is shifted back
// into the caller's coordinates.
void CDrawContext::getClipArea(CRectangle& rect) const {
    rect = clipRect;
    rect.offset(-drawingOffset.x, -drawingOffset.y);
}

void CDrawContext::resetClipArea() {
    CRectangle rect = defaultClip(frame);
    setClipArea(rect);
    clipRect = rect;
}

void CDrawContext::movePenTo(const CPosition& p) {
    penPosition = CPosition(p.x + drawingOffset.x, p.y + drawingOffset.y);
}

void CDrawContext::drawLinePairs(const CPosition* points, int32_t pairCount) {
    if (!points) return;
    for (int32_t i = 0; i < pairCount; ++i) {
        movePenTo(points[2 * i]);
        drawLineTo(points[2 * i + 1]);
    }
}

// A pixel is a line one wide from p to one pixel right of it. The caller's pen colour and width
// are restored afterwards.
void CDrawContext::drawPixel(const CPosition& p, const CRgbaColour& colour) {
    CRgbaColour savedColour = lineColour;
    double savedWidth = lineWidth;
    if (lineWidth != 1) setPenWidth(1);
    setPenColour(colour);
    movePenTo(p);
    drawLineTo(CPosition(p.x + 1, p.y));
    setPenColour(savedColour);
    if (lineWidth != savedWidth) setPenWidth(savedWidth);
}

CRgbaColour CDrawContext::readPixel(const CPosition& p) const {
    (void)p;
    return kOpaqueBlack;
}

// A size below 1 or a style of -1 keeps the font's own value. When nothing differs, the given font
// is shared with a retain. Otherwise a new description is made; for example, kFontSystem with size
// 14 gives a new Arial 14 owned by the context.
void CDrawContext::setTextFont(CFontDesc* newFont, int32_t newSize, int32_t newStyle) {
    if (!newFont) return;
    CFontDesc* taken;
    if ((newSize < 1 || newSize == newFont->getSize()) &&
        (newStyle == -1 || newStyle == newFont->getStyle())) {
        newFont->retain();
        taken = newFont;
    } else {
        taken = new CFontDesc(newFont->getFaceName(), newSize < 1 ? newFont->getSize() : newSize,
                              newStyle == -1 ? newFont->getStyle() : newStyle);
    }
    // Taken before the old one goes: the old one may be the one given.
    CFontDesc* old = font;
    font = taken;
    if (old) old->release();
}

// Any alignment other than left or right centres the text: in a rectangle from 0 to 100 with text
// 40 wide, x is 30. With top 0, bottom 20 and font 12, y is 20 - (10 - 6 + 1), that is 15.
void CDrawContext::drawTextIn(const char* text, const CRectangle& rect, int32_t textAlignment,
                              bool antialias) {
    if (!text) return;
    double x = rect.left;
    if (textAlignment == kAlignRight)
        x = rect.right - measureText(text);
    else if (textAlignment != kAlignLeft)
        x = rect.left + rect.width() * 0.5 - 0.5 * measureText(text);
    double fontSize = font ? font->getSize() : 0;
    double y = rect.bottom - (rect.height() * 0.5 - fontSize * 0.5 + 1);

    // Drawing is limited to the rectangle within the current clip, and the old clip is set again
    // afterwards.
    CRectangle oldClip;
    getClipArea(oldClip);
    CRectangle clip = rect;
    clip.bound(oldClip);
    setClipArea(clip);
    drawTextAt(text, CPosition(x, y), antialias);
    setClipArea(oldClip);
}

void CDrawContext::drawTextInBox(const char* text, const CRectangle& rect, bool opaque,
                                 int32_t textAlignment) {
    (void)opaque;
    drawTextIn(text, rect, textAlignment, true);
}

// The method polls while the left button is held, forwarding idle time to the frame. It returns
// true once the pointer leaves the box around its start, and false on release or without a frame.
bool CDrawContext::waitForDrag() {
    if (!frame) return false;
    CPosition start;
    mousePosition(start);
    frameTickCount(frame);
    while (currentButtons() & kButtonLeft) {
        frameForwardIdle(frame);
        CPosition now;
        mousePosition(now);
        if (!nearStart(start, now)) return true;
    }
    return false;
}

void CDrawContext::fillPolygonPoints(const CPosition* points, int32_t count) {
    drawPolygonPoints(points, count, kShapeFilled, true);
}

void CDrawContext::fillRectangle(const CRectangle& rect) { drawRectangle(rect, kShapeFilled); }

void CDrawContext::fillEllipseIn(const CRectangle& rect) { drawEllipseIn(rect, kShapeFilled); }

}  // namespace VSTGUI
