// The headless back end of the drawing context, for builds without a
// window system: a context keeps its state (colours, pen, clip, font)
// exactly as on screen but has no surface, so primitives draw nothing,
// text measures as on a context without graphics and there is no pointer.
// GUI thread.
#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/platform/drawbackend.h"

namespace VSTGUI {

// --- Back-end lifetime: nothing to start ---

GDIPlusGlobals::GDIPlusGlobals() {
    (void)token;  // no start, so no token to end it with
    startStatus = 0;
}
GDIPlusGlobals::~GDIPlusGlobals() = default;

// No pointer and no keyboard: nothing is ever held.
CInputState currentButtons() { return 0; }

// --- Font descriptions: no platform fonts ---

Gdiplus::GpFont* CFontDesc::platformFont() { return nullptr; }

void CFontDesc::dropPlatformFont() {
    font.handle = nullptr;
    fontMade = false;
}

// --- Drawing context ---

CDrawContext::CDrawContext(CFrame* frame, HDC__* deviceContext, HWND__* window)
    : deviceContext(deviceContext), window(window), frame(frame) {
    clipRect = defaultClip(frame);
    setStartState(*this);
}

CDrawContext::~CDrawContext() {
    if (font) font->release();
}

void CDrawContext::setPenColour(const CRgbaColour& colour) { lineColour = colour; }
void CDrawContext::setFillColour(const CRgbaColour& colour) { fillColour = colour; }
void CDrawContext::setTextColour(const CRgbaColour& colour) { fontColour = colour; }
void CDrawContext::setPenWidth(double width) { lineWidth = width; }
void CDrawContext::setPenPattern(int32_t style) { lineStyle = style; }
void CDrawContext::setSmoothing(int32_t mode) { drawMode = mode; }

void CDrawContext::setClipArea(const CRectangle& rect) {
    clipRect = rect;
    clipRect.offset(drawingOffset.x, drawingOffset.y);
}

void CDrawContext::applyClip() { clipPending = false; }

void CDrawContext::drawLineTo(const CPosition& p) {
    penPosition = CPosition(p.x + drawingOffset.x, p.y + drawingOffset.y);
}

void CDrawContext::drawPolygonPoints(const CPosition*, int32_t, CShapeStyle, bool) {}
void CDrawContext::drawRectangle(const CRectangle&, CShapeStyle) {}
void CDrawContext::drawEllipseIn(const CRectangle&, CShapeStyle) {}
void CDrawContext::drawArcIn(const CRectangle&, float, float, CShapeStyle) {}
void CDrawContext::drawTextAt(const char*, const CPosition&, bool) {}

double CDrawContext::measureText(const char*) { return -1; }

bool CDrawContext::mousePosition(CPosition&) const { return false; }
bool CDrawContext::isDoubleClick() const { return false; }

// --- Offscreen context ---

COffscreenContext::COffscreenContext(CFrame* frame, int32_t width, int32_t height)
    : CDrawContext(frame, nullptr, nullptr), height(height), width(width) {
    setStoredClip(offscreenClip(width, height));
    ownsImage = true;
    image = new CBitmap(static_cast<double>(width), static_cast<double>(height));
}

COffscreenContext::~COffscreenContext() {
    if (ownsImage && image) image->release();
    image = nullptr;
}

}  // namespace VSTGUI
