// The Cairo back end of the drawing context and of font descriptions. A
// context draws with one cairo_t on the frame window's surface or on an
// offscreen image; the clip and the smoothing live on the cairo_t, colours,
// pen and font are applied per primitive. Coordinates follow the first
// back end: whole pixels are addressed by their top-left corner, so strokes
// go through pixel centres and fills cover exactly the pixels inside.
// Faces are matched through fontconfig by name ("Courier New" resolves to
// Liberation Mono, "Verdana" to DejaVu Sans where those are what is
// installed). GUI thread.
#include <cairo/cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/platform/cairobackend.h"
#include "vstgui/platform/drawbackend.h"

namespace VSTGUI {

// The clip reaches Cairo as soon as it is set, so nothing waits here.
void CDrawContext::applyClip() { clipPending = false; }

using namespace platform;

bool swapMouseButtons = false;

namespace platform {

bool validUtf8(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int extra;
        uint32_t code;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = code << 6 | (*p & 0x3F);
        }
        // Overlong forms, surrogates and values beyond the last plane.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
    }
    return true;
}

}  // namespace platform

namespace {

// Larger faces than this are refused, as an unusable request.
constexpr double kLargestFontSize = 4096;

// The free faces with the same metrics that stand in for the faces the
// screen names, where those are not installed; fontconfig prefers the
// named face and takes the stand-in before its own defaults.
struct StandIn {
    const char* face;
    const char* standIn;
};
constexpr StandIn kStandIns[] = {
    {"courier new", "Liberation Mono"},
    {"verdana", "DejaVu Sans"},
    {"arial", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
};

bool sameFace(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

void setSource(cairo_t* cr, const CRgbaColour& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Strokes of an odd whole width run through pixel centres.
double strokeShift(double width) {
    long w = std::lround(width < 1 ? 1 : width);
    return w % 2 ? 0.5 : 0.0;
}

}  // namespace

// --- Back-end lifetime: Cairo needs no start ---

GDIPlusGlobals::GDIPlusGlobals() {
    (void)token;
    startStatus = 0;
}

// The library's fonts give their faces back with the last user, so nothing
// of the back end outlives the last frame or image.
GDIPlusGlobals::~GDIPlusGlobals() {
    for (CFontDesc* font : {kFontSystem, kFontVeryBig, kFontBig, kFontNormal, kFontSmall,
                            kFontSmaller, kFontVerySmall, kFontSymbol})
        font->dropPlatformFont();
}

// --- Font descriptions ---

namespace {

// Faces made once per name and style for the whole process. Cairo keeps the
// sized fonts and glyphs it makes of a face, keyed by the face, in caches of
// its own; a new face for every editor that opens would fill those caches
// anew each time (megabytes over a few hundred opens). The table holds one
// reference on each face and is bounded: beyond it a face is made for its
// description alone. Any GUI thread.
struct SharedFace {
    std::string name;  // lower case
    bool bold;
    bool italic;
    cairo_font_face_t* face;
};
constexpr size_t kMaxSharedFaces = 64;
std::mutex sharedFaceLock;
// The table's references go with the library's static data.
struct SharedFaces : std::vector<SharedFace> {
    void release() {
        for (SharedFace& f : *this) cairo_font_face_destroy(f.face);
        clear();
    }
    ~SharedFaces() { release(); }
};
SharedFaces& sharedFaces() {
    static SharedFaces faces;
    return faces;
}

std::string lowerCase(const char* text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

cairo_font_face_t* makeFace(const char* face, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    for (const StandIn& s : kStandIns)
        if (sameFace(face, s.face))
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(s.standIn));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Cairo resolves the pattern through fontconfig's configuration when
    // it first sizes the face.
    cairo_font_face_t* made = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    return made;
}

// A reference of the caller's own on the face for the name and style.
cairo_font_face_t* sharedFace(const char* face, bool bold, bool italic) {
    const std::string name = lowerCase(face);
    std::lock_guard<std::mutex> hold(sharedFaceLock);
    SharedFaces& faces = sharedFaces();
    for (const SharedFace& f : faces)
        if (f.bold == bold && f.italic == italic && f.name == name)
            return cairo_font_face_reference(f.face);
    cairo_font_face_t* made = makeFace(face, bold, italic);
    if (made && cairo_font_face_status(made) == CAIRO_STATUS_SUCCESS &&
        faces.size() < kMaxSharedFaces)
        faces.push_back({name, bold, italic, cairo_font_face_reference(made)});
    return made;
}

}  // namespace

void platform::releaseSharedFaces() {
    std::lock_guard<std::mutex> hold(sharedFaceLock);
    sharedFaces().release();
}

Gdiplus::GpFont* CFontDesc::platformFont() {
    if (fontMade) return font.handle;
    fontMade = true;
    font.handle = nullptr;
    if (!faceName || !(size > 0 && size <= kLargestFontSize)) return nullptr;
    char face[kMaxPlatformFaceName];
    std::strncpy(face, faceName, sizeof face - 1);
    face[sizeof face - 1] = '\0';
    if (!validUtf8(face)) return nullptr;
    // Underlined text is plain weight on the first back end as well; the
    // line itself is not drawn here.
    bool italic = (style & kStyleItalic) && !(style & kStyleUnderline);
    bool bold = (style & kStyleBold) && !(style & (kStyleItalic | kStyleUnderline));
    cairo_font_face_t* made = sharedFace(face, bold, italic);
    if (!made) return nullptr;
    if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
        font.note(static_cast<int32_t>(cairo_font_face_status(made)));
        cairo_font_face_destroy(made);
        return nullptr;
    }
    font.handle = fontSlot(made);
    return font.handle;
}

void CFontDesc::dropPlatformFont() {
    if (font.handle) cairo_font_face_destroy(faceOf(font.handle));
    font.handle = nullptr;
    fontMade = false;
    (void)fontRun;
}

// --- Drawing context ---

namespace {

// The clip Cairo draws with, as the pixels it lets through: known only
// for a rectangle of whole pixels (a fractional edge lets part of a pixel
// through, and texts are then drawn without the cache).
void noteClip(PixelBox& clip, bool& set, bool& known, double left, double top, double width,
              double height) {
    set = true;
    known = std::floor(left) == left && std::floor(top) == top && std::floor(width) == width &&
            std::floor(height) == height && std::fabs(left) < 1e9 && std::fabs(top) < 1e9 &&
            std::fabs(width) < 1e9 && std::fabs(height) < 1e9;
    clip = PixelBox();
    if (!known) return;
    const int32_t l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
    const int32_t w = width > 0 ? static_cast<int32_t>(width) : 0;
    const int32_t h = height > 0 ? static_cast<int32_t>(height) : 0;
    clip = PixelBox(l, t, l + w, t + h);
    if (clip.empty()) clip = PixelBox();
}

}  // namespace

CDrawContext::CDrawContext(CFrame* frame, HDC__* deviceContext, HWND__* window)
    : deviceContext(deviceContext), window(window), frame(frame) {
    clipRect = defaultClip(frame);
    (void)ownsDeviceContext;
    if (window && frame) {
        if (cairo_surface_t* surface = frameWindowSurface(frame)) {
            cairo_t* cr = cairo_create(surface);
            cairo_surface_destroy(surface);
            adoptGraphics(graphicsSlot(cr), cairo_status(cr));
        }
    }
    setStartState(*this);
}

CDrawContext::~CDrawContext() {
    if (font) font->release();
    if (graphics.handle) cairo_destroy(cairoOf(graphics.handle));
    graphics.handle = nullptr;
}

void CDrawContext::adoptGraphics(Gdiplus::GpGraphics* g, int32_t status) {
    graphics.handle = g;
    graphics.note(status);
    if (!g) return;
    cairo_t* cr = cairoOf(g);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_antialias(cr, drawMode == kDrawAntiAliased ? CAIRO_ANTIALIAS_DEFAULT
                                                         : CAIRO_ANTIALIAS_NONE);
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.width(), clipRect.height());
    cairo_clip(cr);
    noteClip(platformClip, platformClipSet, platformClipKnown, clipRect.left, clipRect.top,
             clipRect.width(), clipRect.height());
}

void CDrawContext::setPenColour(const CRgbaColour& colour) { lineColour = colour; }
void CDrawContext::setFillColour(const CRgbaColour& colour) { fillColour = colour; }
void CDrawContext::setTextColour(const CRgbaColour& colour) { fontColour = colour; }
void CDrawContext::setPenWidth(double width) { lineWidth = width; }
void CDrawContext::setPenPattern(int32_t style) { lineStyle = style; }

void CDrawContext::setSmoothing(int32_t mode) {
    if (mode == drawMode) return;
    drawMode = mode;
    if (graphics.handle)
        cairo_set_antialias(cairoOf(graphics.handle), mode == kDrawAntiAliased
                                                          ? CAIRO_ANTIALIAS_DEFAULT
                                                          : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::setClipArea(const CRectangle& rect) {
    CRectangle device = rect;
    device.offset(drawingOffset.x, drawingOffset.y);
    if (device == clipRect) return;
    clipRect = device;
    if (!graphics.handle) return;
    cairo_t* cr = cairoOf(graphics.handle);
    cairo_reset_clip(cr);
    // Whole pixels, as the first back end clips.
    double left = toInt(device.left), top = toInt(device.top);
    double width = toInt(device.width()), height = toInt(device.height());
    cairo_rectangle(cr, left, top, width > 0 ? width : 0, height > 0 ? height : 0);
    cairo_clip(cr);
    noteClip(platformClip, platformClipSet, platformClipKnown, left, top, width > 0 ? width : 0,
             height > 0 ? height : 0);
}

namespace {

// The pen as a stroke: colour, width and dots.
void applyPen(cairo_t* cr, const CRgbaColour& colour, double width, int32_t lineStyle) {
    setSource(cr, colour);
    double w = width > 0 ? width : 1;
    cairo_set_line_width(cr, w);
    if (lineStyle == kLineDotted) {
        const double dots[] = {w, w};
        cairo_set_dash(cr, dots, 2, 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

}  // namespace

void CDrawContext::drawLineTo(const CPosition& p) {
    CPosition to(p.x + drawingOffset.x, p.y + drawingOffset.y);
    if (graphics.handle) {
        cairo_t* cr = cairoOf(graphics.handle);
        double s = strokeShift(lineWidth);
        cairo_save(cr);
        applyPen(cr, lineColour, lineWidth, lineStyle);
        cairo_move_to(cr, toInt(penPosition.x) + s, toInt(penPosition.y) + s);
        cairo_line_to(cr, toInt(to.x) + s, toInt(to.y) + s);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    penPosition = to;
}

void CDrawContext::drawPolygonPoints(const CPosition* points, int32_t count, CShapeStyle style,
                                     bool closed) {
    if (!graphics.handle || !points || count <= 0) return;
    cairo_t* cr = cairoOf(graphics.handle);
    cairo_save(cr);
    auto path = [&](double shift) {
        cairo_new_path(cr);
        for (int32_t i = 0; i < count; ++i)
            cairo_line_to(cr, points[i].x + drawingOffset.x + shift,
                          points[i].y + drawingOffset.y + shift);
    };
    if (style == kShapeFilled || style == kShapeFilledAndStroked) {
        path(0);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setSource(cr, fillColour);
        cairo_fill(cr);
    }
    if (style == kShapeStroked || style == kShapeFilledAndStroked) {
        path(strokeShift(lineWidth));
        if (closed) cairo_close_path(cr);
        applyPen(cr, lineColour, lineWidth, lineStyle);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void CDrawContext::drawRectangle(const CRectangle& rect, CShapeStyle style) {
    if (!graphics.handle) return;
    CRectangle device = rect;
    device.offset(drawingOffset.x, drawingOffset.y);
    drawRectangleAt(device, style);
}

void CDrawContext::drawRectangleAt(const CRectangle& r, CShapeStyle style) {
    cairo_t* cr = cairoOf(graphics.handle);
    double x = std::fmin(r.left, r.right), y = std::fmin(r.top, r.bottom);
    double w = std::fabs(r.right - r.left), h = std::fabs(r.bottom - r.top);
    cairo_save(cr);
    if (style == kShapeFilled || style == kShapeFilledAndStroked) {
        cairo_rectangle(cr, x, y, w, h);
        setSource(cr, fillColour);
        cairo_fill(cr);
    }
    // The outline runs along the first and last pixels inside.
    if (style == kShapeStroked || style == kShapeFilledAndStroked) {
        double s = strokeShift(lineWidth);
        cairo_rectangle(cr, x + s, y + s, w - 1, h - 1);
        applyPen(cr, lineColour, lineWidth, lineStyle);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

namespace {

void ellipsePath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_new_path(cr);
    if (!(w > 0) || !(h > 0)) return;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

}  // namespace

void CDrawContext::drawEllipseIn(const CRectangle& rect, CShapeStyle style) {
    if (!graphics.handle) return;
    cairo_t* cr = cairoOf(graphics.handle);
    double l = rect.left + drawingOffset.x, r = rect.right + drawingOffset.x;
    double t = rect.top + drawingOffset.y, b = rect.bottom + drawingOffset.y;
    double x = toInt(std::fmin(l, r)), y = toInt(std::fmin(t, b));
    double w = toInt(std::fabs(r - l)) - 1, h = toInt(std::fabs(b - t)) - 1;
    cairo_save(cr);
    if (style == kShapeFilled || style == kShapeFilledAndStroked) {
        ellipsePath(cr, x + 0.5, y + 0.5, w, h);
        setSource(cr, fillColour);
        cairo_fill(cr);
    }
    if (style == kShapeStroked || style == kShapeFilledAndStroked) {
        double s = strokeShift(lineWidth);
        ellipsePath(cr, x + s, y + s, w, h);
        applyPen(cr, lineColour, lineWidth, lineStyle);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void CDrawContext::drawArcIn(const CRectangle& rect, float startAngle, float endAngle,
                             CShapeStyle style) {
    if (!graphics.handle) return;
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
    if (endAngle < startAngle) endAngle += 360.0f;
    double sweep = std::fabs(double(endAngle) - startAngle);
    double w = rect.width(), h = rect.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    cairo_t* cr = cairoOf(graphics.handle);
    // Angles go clockwise from the right, in degrees, on the ellipse in
    // the rectangle; a sweep past a full turn draws the whole ellipse.
    auto path = [&](double shift) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, rect.left + drawingOffset.x + w / 2 + shift,
                        rect.top + drawingOffset.y + h / 2 + shift);
        cairo_scale(cr, w / 2, h / 2);
        double from = startAngle * M_PI / 180.0;
        cairo_arc(cr, 0, 0, 1, from, from + std::fmin(sweep, 360.0) * M_PI / 180.0);
        cairo_restore(cr);
    };
    cairo_save(cr);
    if (style == kShapeFilled || style == kShapeFilledAndStroked) {
        path(0);
        cairo_close_path(cr);
        setSource(cr, fillColour);
        cairo_fill(cr);
    }
    if (style == kShapeStroked || style == kShapeFilledAndStroked) {
        path(strokeShift(lineWidth));
        applyPen(cr, lineColour, lineWidth, lineStyle);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

namespace {

// Selects the description's face on the context; false when it has none.
bool selectFont(cairo_t* cr, CFontDesc* font) {
    cairo_font_face_t* face = faceOf(font->platformFont());
    if (!face) return false;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, font->getSize());
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

double CDrawContext::measureText(const char* text) {
    if (!text || !font || !graphics.handle) return -1;
    if (!validUtf8(text)) return 0;
    const TextFontKey key{font->getFaceName(), font->getSize(), font->getStyle()};
    double width = 0;
    if (textCache && textCache->findWidth(text, key, 0, width)) return width;
    cairo_t* cr = cairoOf(graphics.handle);
    cairo_save(cr);
    bool measured = false;
    if (selectFont(cr, font)) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        width = extents.x_advance + 2 * textPadding(font->getSize());
        measured = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    }
    cairo_restore(cr);
    if (measured && textCache) textCache->keepWidth(text, key, 0, width);
    return width;
}

namespace {

// The rendering settings of the two kinds of text, made once: a context
// copies them when they are set, and a warm pass takes no memory.
const cairo_font_options_t* textOptions(bool antialias) {
    static cairo_font_options_t* const options[2] = {
        [] {
            cairo_font_options_t* o = cairo_font_options_create();
            cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_DEFAULT);
            return o;
        }(),
        [] {
            cairo_font_options_t* o = cairo_font_options_create();
            cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
            return o;
        }()};
    return options[antialias ? 1 : 0];
}

// Keys of a font's line height and ascent among the widths: settings no
// text is measured under.
int32_t heightKey(bool antialias) { return antialias ? -101 : -100; }
int32_t ascentKey(bool antialias) { return antialias ? -103 : -102; }

}  // namespace

// Texts on a surface with a cache are laid out once per text, font,
// colour, rendering setting, position and clip: the first drawing is kept
// as a stamp of the pixels around it, and drawn again over the same pixels
// the stamp is copied in its place (see textcache.h).
void CDrawContext::drawTextAt(const char* text, const CPosition& p, bool antialias) {
    if (!text || !font || !graphics.handle || !validUtf8(text)) return;
    cairo_t* cr = cairoOf(graphics.handle);
    const TextFontKey fontKey{font->getFaceName(), font->getSize(), font->getStyle()};
    double height = 0, ascent = 0;
    bool known = textCache && textCache->findWidth("", fontKey, heightKey(antialias), height) &&
                 textCache->findWidth("", fontKey, ascentKey(antialias), ascent);
    if (!known) {
        cairo_save(cr);
        if (!selectFont(cr, font)) {
            cairo_restore(cr);
            return;
        }
        cairo_set_font_options(cr, textOptions(antialias));
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        cairo_restore(cr);
        height = extents.height;
        ascent = extents.ascent;
        if (textCache) {
            textCache->keepWidth("", fontKey, heightKey(antialias), height);
            textCache->keepWidth("", fontKey, ascentKey(antialias), ascent);
        }
    }
    // The point is the text's bottom line: the line's top is a line height
    // above it, plus one, and the baseline an ascent below that.
    const double left = p.x + drawingOffset.x;
    const double top = p.y + drawingOffset.y + 1 - height;
    const double x = left + textPadding(font->getSize()), y = top + ascent;
    auto draw = [&] {
        cairo_save(cr);
        if (selectFont(cr, font)) {
            cairo_set_font_options(cr, textOptions(antialias));
            setSource(cr, fontColour);
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, text);
        }
        cairo_restore(cr);
    };

    PixelBox clip;
    const bool cached = textCache && platformClipSet && platformClipKnown &&
                        std::fabs(left) < 1e6 && std::fabs(top) < 1e6 && height >= 0 &&
                        height < 1e4;
    if (!cached) {
        draw();
        return;
    }
    clip = textSurface.bounds().intersect(platformClip);
    if (clip.empty()) return;  // nothing of it can show
    const double width = measureText(text);
    if (!(width >= 0 && width < 1e6)) {
        draw();
        return;
    }
    const int32_t pad = 2;
    const int32_t margin = static_cast<int32_t>(std::ceil(height)) + 1;
    const PixelBox box = PixelBox(static_cast<int32_t>(std::floor(left)) - pad,
                                  static_cast<int32_t>(std::floor(top)) - pad,
                                  static_cast<int32_t>(std::ceil(left + width)) + pad,
                                  static_cast<int32_t>(std::ceil(top + height)) + pad)
                             .intersect(clip);
    if (box.empty()) {
        draw();
        return;
    }
    TextStampKey key;
    key.text = text;
    key.font = fontKey;
    key.colour = fontColour.argb();
    key.hint = antialias ? 1 : 0;
    key.smoothing = drawMode;
    key.x = x;
    key.y = y;
    key.clip = clip;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    if (textCache->applyStamp(key, box, textSurface)) {
        cairo_surface_mark_dirty_rectangle(target, box.left, box.top, box.width(), box.height());
        return;
    }
    const PixelBox area = PixelBox(box.left - margin, box.top - margin, box.right + margin,
                                   box.bottom + margin)
                              .intersect(clip);
    const bool watched = textCache->beginStamp(area, textSurface);
    draw();
    if (watched) {
        cairo_surface_flush(target);
        textCache->keepStamp(key, box, textSurface);
    }
}

bool CDrawContext::mousePosition(CPosition& p) const {
    return frame && framePointer(frame, p);
}

// Double presses come with the press itself (kButtonDouble), from the
// frame's event handling.
bool CDrawContext::isDoubleClick() const { return false; }

// --- Offscreen context ---

COffscreenContext::COffscreenContext(CFrame* frame, int32_t width, int32_t height)
    : CDrawContext(frame, nullptr, nullptr), height(height), width(width) {
    setStoredClip(offscreenClip(width, height));
    ownsImage = true;
    image = new CBitmap(static_cast<double>(width), static_cast<double>(height));
    if (cairo_surface_t* surface = bitmapSurface(image)) {
        cairo_t* cr = cairo_create(surface);
        adoptGraphics(graphicsSlot(cr), cairo_status(cr));
    }
}

COffscreenContext::~COffscreenContext() {
    // The cairo_t draws into the image, so it goes before it.
    if (graphics.handle) cairo_destroy(cairoOf(graphics.handle));
    graphics.handle = nullptr;
    if (ownsImage && image) image->release();
    image = nullptr;
}

}  // namespace VSTGUI
