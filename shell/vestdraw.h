// The drawing side of the shell's flat client interface, and the one seam
// through which the shell reaches an editor without knowing its toolkit.
//
// The shell knows only these small interfaces. A build with an editor (the
// DLL) installs its services once per process before the first effect is
// created; a build without one (the portable core and its tests) installs
// none, so no editor is created and image loads answer 0. The drawing
// functions forward to the draw target the editor's view sets for the length
// of one paint; outside a paint they do nothing and answer 0.
#pragma once

#include <cstdint>

class CVeST;

// A colour as the drawing functions pass it on: red in the lowest byte,
// then green, blue and alpha (255 opaque).
typedef uint32_t VeSTColour;

// Packs four components, each contributing only its low 8 bits (callers
// limit them to 0 to 255 themselves; 300 becomes 44).
constexpr VeSTColour VeSTPackColour(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
           (static_cast<uint32_t>(blue) & 0xFFu) << 16 | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
}

// A loaded image, reference counted by its maker. A bitmap slot holds one
// reference.
class VeSTImage {
public:
    virtual void release() = 0;
    virtual double width() = 0;
    virtual double height() = 0;
    virtual VeSTColour keyColour() = 0;
    virtual void setKeyColour(VeSTColour colour) = 0;
    virtual bool ignoresAlpha() = 0;
    virtual void setIgnoreAlpha(bool ignore) = 0;

protected:
    ~VeSTImage() = default;
};

// What the client draws on during one paint. Editor window thread only; the
// pointer is valid only while the shell's drawContext holds it.
class VeSTDrawTarget {
public:
    enum ImageMode : int32_t { kImagePlain = 0, kImageAlpha = 1, kImageTransparent = 2 };

    virtual void setSmoothing(int32_t mode) = 0;
    virtual void setTextColour(VeSTColour colour) = 0;
    virtual void setFillColour(VeSTColour colour) = 0;
    virtual void setPenColour(VeSTColour colour) = 0;
    virtual double measureText(const char* text) = 0;
    // The current font's size, truncated toward zero.
    virtual int32_t fontSize() = 0;
    virtual void movePenTo(double x, double y) = 0;
    virtual void drawLineTo(double x, double y) = 0;
    virtual void drawArc(double left, double top, double right, double bottom, float startAngle,
                         float endAngle, int32_t style) = 0;
    virtual void drawRectangle(double left, double top, double right, double bottom,
                               int32_t style) = 0;
    virtual void drawEllipse(double left, double top, double right, double bottom,
                             int32_t style) = 0;
    // Aligned in the box and clipped to it, always anti-aliased.
    virtual void drawTextInBox(const char* text, double left, double top, double right,
                               double bottom, int32_t alignment) = 0;
    virtual void drawTextAt(const char* text, double x, double y, bool antiAlias) = 0;
    virtual void drawTextAligned(const char* text, double left, double top, double right,
                                 double bottom, int32_t alignment, bool antiAlias) = 0;
    virtual void drawPixel(double x, double y, VeSTColour colour) = 0;
    virtual VeSTColour readPixel(double x, double y) = 0;
    // Selects a face from the editor's font cache (case-insensitive names,
    // created on first use) at the given size and style.
    virtual void setFont(const char* face, int32_t size, int32_t style) = 0;
    virtual void drawImage(VeSTImage& image, double left, double top, double right,
                           double bottom, double sourceX, double sourceY, ImageMode mode,
                           uint8_t alpha) = 0;

protected:
    ~VeSTDrawTarget() = default;
};

// What the shell asks of its editor once one exists. The editor object is
// owned by the effect base (as its AEffEditor); this is a second face of the
// same object, valid as long as the shell's editor is.
class VeSTEditorLink {
public:
    // Editor window thread: invalidates the script view; false when there
    // is no open view to invalidate.
    virtual bool redrawView() = 0;
    virtual void editorSize(int32_t& width, int32_t& height) = 0;

protected:
    ~VeSTEditorLink() = default;
};

// The services a build with an editor installs once per process, before
// any effect exists. Every entry may be null.
struct VeSTEditorServices {
    // Creates the shell's editor of the given size, makes it the shell's
    // editor (setEditor) and answers its link; null when it cannot.
    VeSTEditorLink* (*createEditor)(CVeST* shell, int32_t width, int32_t height);
    // Image loads answer an image holding one reference, or null.
    VeSTImage* (*loadImageFile)(const char* path);
    VeSTImage* (*loadImageResourceId)(int32_t id);
    VeSTImage* (*loadImageResourceName)(const char* name);
};

// Process-wide, set by the library's load hook; null uninstalls.
void VeSTInstallEditorServices(const VeSTEditorServices* services);
const VeSTEditorServices* VeSTInstalledEditorServices();

// Holds one image reference or none. The client owns the slot.
struct BitmapSlot {
    VeSTImage* image = nullptr;
};

// Drawing functions: editor window thread, during a paint (the display
// section). With a null shell or no current draw target they do nothing and
// answer 0 (0.0 for double results); otherwise they draw and answer 1 or the
// value named.
int32_t VeSTGetEditorSize(CVeST* shell, int32_t* width, int32_t* height);
int32_t VeSTSetSmoothing(CVeST* shell, int32_t mode);
int32_t VeSTSetTextColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha);
int32_t VeSTSetFillColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha);
int32_t VeSTSetPenColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha);
double VeSTMeasureText(CVeST* shell, const char* text);
int32_t VeSTGetFontSize(CVeST* shell);
int32_t VeSTMovePenTo(CVeST* shell, double x, double y);
int32_t VeSTDrawLineTo(CVeST* shell, double x, double y);
int32_t VeSTDrawArc(CVeST* shell, double left, double top, double right, double bottom,
                    double startAngle, double endAngle, int32_t style);
int32_t VeSTDrawRectangle(CVeST* shell, double left, double top, double right, double bottom,
                          int32_t style);
int32_t VeSTDrawEllipse(CVeST* shell, double left, double top, double right, double bottom,
                        int32_t style);
int32_t VeSTDrawTextInRect(CVeST* shell, const char* text, double left, double top, double right,
                           double bottom, uint8_t opaque, int32_t alignment);
int32_t VeSTDrawTextAt(CVeST* shell, const char* text, double x, double y, uint8_t antiAlias);
int32_t VeSTDrawTextAligned(CVeST* shell, const char* text, double left, double top, double right,
                            double bottom, int32_t alignment, uint8_t antiAlias);
int32_t VeSTDrawPixel(CVeST* shell, double x, double y, int32_t red, int32_t green, int32_t blue,
                      int32_t alpha);
int32_t VeSTReadPixel(CVeST* shell, double x, double y, int32_t* red, int32_t* green,
                      int32_t* blue, int32_t* alpha);
int32_t VeSTSetFont(CVeST* shell, const char* face, int32_t size, int32_t style);

// Bitmap slots. A null slot, or a slot without an image where one is
// needed, answers 0. Loading always drops the slot's previous image first,
// even when the new load fails. Any thread, except the draw functions,
// which run during a paint like the drawing functions above.
BitmapSlot* VeSTBitmapNew();
int32_t VeSTBitmapFree(BitmapSlot* slot);
int32_t VeSTBitmapLoadFile(BitmapSlot* slot, const char* path);
int32_t VeSTBitmapLoadResourceName(BitmapSlot* slot, const char* name);
int32_t VeSTBitmapLoadResourceId(BitmapSlot* slot, int32_t id);
double VeSTBitmapWidth(BitmapSlot* slot);
double VeSTBitmapHeight(BitmapSlot* slot);
int32_t VeSTBitmapGetKeyColour(BitmapSlot* slot, int32_t* red, int32_t* green, int32_t* blue,
                               int32_t* alpha);
int32_t VeSTBitmapSetKeyColour(BitmapSlot* slot, int32_t red, int32_t green, int32_t blue,
                               int32_t alpha);
int32_t VeSTBitmapGetIgnoreAlpha(BitmapSlot* slot);
int32_t VeSTBitmapSetIgnoreAlpha(BitmapSlot* slot, int32_t value);
int32_t VeSTBitmapDraw(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                       double bottom, double sourceX, double sourceY);
int32_t VeSTBitmapDrawAlpha(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                            double bottom, double sourceX, double sourceY, uint8_t alpha);
int32_t VeSTBitmapDrawTransparent(BitmapSlot* slot, CVeST* shell, double left, double top,
                                  double right, double bottom, double sourceX, double sourceY);
