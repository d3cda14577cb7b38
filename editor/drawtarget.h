// What the client draws on during one paint: the shell's drawing functions
// reach the frame's draw context through this adapter, which the script
// view makes on its stack for the length of onDraw. The font cache and the
// images the bitmap slots hold live here as well. Editor window thread,
// except image loading and the images' own properties (any one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/vestdrawing.h"
#include "shell/vestimages.h"
#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

namespace editor {

// The font descriptions VeSTSetFont selects, newest last. Each entry holds
// one reference, given back when the cache (the editor) goes.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    // The description for the face (compared ignoring case) at the size and
    // style; made and kept on first use. Null only when memory runs out.
    VSTGUI::CFontDesc* find(const char* face, int32_t size, int32_t style);
    size_t size() const { return fonts.size(); }

    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

private:
    std::vector<VSTGUI::CFontDesc*> fonts;
};

// A toolkit bitmap behind the shell's image interface; holds one bitmap
// reference.
class Image final : public VeSTImage {
public:
    // Takes over the caller's reference.
    explicit Image(VSTGUI::CBitmap* bitmap) : bitmap(bitmap) {}
    void release() override;
    double width() override;
    double height() override;
    VeSTColour keyColour() override;
    void setKeyColour(VeSTColour colour) override;
    bool ignoresAlpha() override;
    void setIgnoreAlpha(bool ignore) override;
    VSTGUI::CBitmap* getBitmap() const { return bitmap; }

private:
    ~Image();
    VSTGUI::CBitmap* bitmap;
};

// Loads an image file (UTF-8 path, or the system code page where it is not
// valid UTF-8); null when it cannot be opened or decoded.
VeSTImage* loadImageFile(const char* path);
VeSTImage* loadImageResource(const VSTGUI::CResourceRef& resource);

class DrawTarget final : public VeSTDrawTarget {
public:
    // Neither is owned; both outlive the target.
    DrawTarget(VSTGUI::CDrawContext& context, FontCache* fonts) : context(context), fonts(fonts) {}

    void setSmoothing(int32_t mode) override;
    void setTextColour(VeSTColour colour) override;
    void setFillColour(VeSTColour colour) override;
    void setPenColour(VeSTColour colour) override;
    double measureText(const char* text) override;
    int32_t fontSize() override;
    void movePenTo(double x, double y) override;
    void drawLineTo(double x, double y) override;
    void drawArc(double left, double top, double right, double bottom, float startAngle,
                 float endAngle, int32_t style) override;
    void drawRectangle(double left, double top, double right, double bottom,
                       int32_t style) override;
    void drawEllipse(double left, double top, double right, double bottom,
                     int32_t style) override;
    void drawTextInBox(const char* text, double left, double top, double right, double bottom,
                       int32_t alignment) override;
    void drawTextAt(const char* text, double x, double y, bool antiAlias) override;
    void drawTextAligned(const char* text, double left, double top, double right, double bottom,
                         int32_t alignment, bool antiAlias) override;
    void drawPixel(double x, double y, VeSTColour colour) override;
    VeSTColour readPixel(double x, double y) override;
    void setFont(const char* face, int32_t size, int32_t style) override;
    void drawImage(VeSTImage& image, double left, double top, double right, double bottom,
                   double sourceX, double sourceY, ImageMode mode, uint8_t alpha) override;

private:
    VSTGUI::CDrawContext& context;
    FontCache* fonts;
};

}  // namespace editor
