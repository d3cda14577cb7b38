// The drawing seam of the shell's flat client interface: what the client
// draws on during one paint, and the drawing functions that forward to it.
// The editor's view sets the draw target for the length of one paint;
// outside a paint the functions do nothing and answer 0.
#pragma once

#include <cstdint>

#include "shell/vestimages.h"

class CVeST;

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
