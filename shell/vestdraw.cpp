/*
 * Holds the process-wide editor services pointer and implements the drawing and bitmap functions.
 * Every drawing call goes through onTarget, which fetches the shell's current drawContext and runs
 * a small lambda on it, so outside a paint nothing is drawn and 0 comes back. Bitmap slots own at
 * most one image reference: loadInto empties the slot, asks the installed loader that a selector
 * lambda picks, and keeps the result only when it has positive width and height. The bitmap draw
 * functions need an image in the slot first, then a current target.
 */
#include "vestdrawing.h"
#include "vesteditorlink.h"
#include "vestimages.h"

#include <atomic>
#include <new>

#include "cvest.h"
#include "floatrange.h"

namespace {

// Written once by the load hook before any effect exists; read by every
// instance afterwards.
std::atomic<const VeSTEditorServices*> installedServices{nullptr};

// Null without a shell as well as outside a paint; the target is fetched afresh on every call
// because it is valid only for the paint that set it.
VeSTDrawTarget* targetOf(CVeST* shell) { return shell ? shell->drawContext : nullptr; }

// Runs one drawing action on the shell's current target: 1 when drawn, 0
// without a shell or outside a paint.
template <typename Action>
int32_t onTarget(CVeST* shell, Action action) {
    VeSTDrawTarget* target = targetOf(shell);
    if (!target) return 0;
    // The action runs synchronously and captures by reference, so arguments and out pointers need
    // no copies; the answer is 1 whether or not the action did anything.
    action(*target);
    return 1;
}

VeSTImage* imageOf(BitmapSlot* slot) { return slot ? slot->image : nullptr; }

void emptySlot(BitmapSlot& slot) {
    // Releases the slot's single reference and clears the pointer, so emptying twice or freeing
    // after a failed load releases nothing more.
    if (slot.image) slot.image->release();
    slot.image = nullptr;
}

template <typename Load, typename Arg>
int32_t loadInto(BitmapSlot* slot, Load load, Arg arg) {
    if (!slot) return 0;
    emptySlot(*slot);
    const VeSTEditorServices* services = VeSTInstalledEditorServices();
    // Load picks one loader entry from the services; a missing table or a null entry answers 0
    // with the slot already emptied.
    auto loader = services ? load(*services) : nullptr;
    VeSTImage* image = loader ? loader(arg) : nullptr;
    if (!image) return 0;
    // An image without area is as good as none.
    if (!(image->width() > 0.0) || !(image->height() > 0.0)) {
        // The loader handed over one reference that the slot will not keep, so it is given back
        // here; a NaN size also fails the positive tests and ends up here.
        image->release();
        return 0;
    }
    slot->image = image;
    return 1;
}

int32_t drawSlot(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                 double bottom, double sourceX, double sourceY, VeSTDrawTarget::ImageMode mode,
                 uint8_t alpha) {
    VeSTImage* image = imageOf(slot);
    // The slot is checked before the target, so a slot without an image answers 0 even during a
    // paint and nothing reaches drawImage.
    if (!image) return 0;
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        t.drawImage(*image, left, top, right, bottom, sourceX, sourceY, mode, alpha);
    });
}

}  // namespace

void VeSTInstallEditorServices(const VeSTEditorServices* services) {
    // This release store pairs with the acquire load below, so an instance on another thread sees
    // the whole services table as it was filled in before installation.
    installedServices.store(services, std::memory_order_release);
}

const VeSTEditorServices* VeSTInstalledEditorServices() {
    return installedServices.load(std::memory_order_acquire);
}

int32_t VeSTGetEditorSize(CVeST* shell, int32_t* width, int32_t* height) {
    // Unlike the drawing functions this needs no paint, only an editor link; on 0 the out
    // arguments are left untouched.
    if (!shell || !shell->editorLink) return 0;
    int32_t w = 0, h = 0;
    shell->editorLink->editorSize(w, h);
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int32_t VeSTSetSmoothing(CVeST* shell, int32_t mode) {
    return onTarget(shell, [&](VeSTDrawTarget& t) { t.setSmoothing(mode); });
}

int32_t VeSTSetTextColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        t.setTextColour(VeSTPackColour(red, green, blue, alpha));
    });
}

int32_t VeSTSetFillColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        t.setFillColour(VeSTPackColour(red, green, blue, alpha));
    });
}

int32_t VeSTSetPenColour(CVeST* shell, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        t.setPenColour(VeSTPackColour(red, green, blue, alpha));
    });
}

double VeSTMeasureText(CVeST* shell, const char* text) {
    VeSTDrawTarget* target = targetOf(shell);
    // A null text answers 0.0, like the no-paint case, so the caller cannot tell either apart from
    // text that measures zero.
    return target && text ? target->measureText(text) : 0.0;
}

int32_t VeSTGetFontSize(CVeST* shell) {
    VeSTDrawTarget* target = targetOf(shell);
    return target ? target->fontSize() : 0;
}

int32_t VeSTMovePenTo(CVeST* shell, double x, double y) {
    return onTarget(shell, [&](VeSTDrawTarget& t) { t.movePenTo(x, y); });
}

int32_t VeSTDrawLineTo(CVeST* shell, double x, double y) {
    return onTarget(shell, [&](VeSTDrawTarget& t) { t.drawLineTo(x, y); });
}

int32_t VeSTDrawArc(CVeST* shell, double left, double top, double right, double bottom,
                    double startAngle, double endAngle, int32_t style) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        // Only the angles are narrowed to float by saturatedFloat, as drawArc takes them; the box
        // stays double.
        t.drawArc(left, top, right, bottom, saturatedFloat(startAngle),
                  saturatedFloat(endAngle), style);
    });
}

int32_t VeSTDrawRectangle(CVeST* shell, double left, double top, double right, double bottom,
                          int32_t style) {
    return onTarget(shell,
                    [&](VeSTDrawTarget& t) { t.drawRectangle(left, top, right, bottom, style); });
}

int32_t VeSTDrawEllipse(CVeST* shell, double left, double top, double right, double bottom,
                        int32_t style) {
    return onTarget(shell,
                    [&](VeSTDrawTarget& t) { t.drawEllipse(left, top, right, bottom, style); });
}

// A null text draws nothing but still counts as a drawing request made
// during a paint.
int32_t VeSTDrawTextInRect(CVeST* shell, const char* text, double left, double top, double right,
                           double bottom, uint8_t opaque, int32_t alignment) {
    (void)opaque;  // the box is never filled behind the text
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        if (text) t.drawTextInBox(text, left, top, right, bottom, alignment);
    });
}

int32_t VeSTDrawTextAt(CVeST* shell, const char* text, double x, double y, uint8_t antiAlias) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        // Any nonzero byte turns anti-aliasing on, so 2 counts the same as 1.
        if (text) t.drawTextAt(text, x, y, antiAlias != 0);
    });
}

int32_t VeSTDrawTextAligned(CVeST* shell, const char* text, double left, double top, double right,
                            double bottom, int32_t alignment, uint8_t antiAlias) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        if (text) t.drawTextAligned(text, left, top, right, bottom, alignment, antiAlias != 0);
    });
}

int32_t VeSTDrawPixel(CVeST* shell, double x, double y, int32_t red, int32_t green, int32_t blue,
                      int32_t alpha) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        t.drawPixel(x, y, VeSTPackColour(red, green, blue, alpha));
    });
}

int32_t VeSTReadPixel(CVeST* shell, double x, double y, int32_t* red, int32_t* green,
                      int32_t* blue, int32_t* alpha) {
    return onTarget(shell, [&](VeSTDrawTarget& t) {
        VeSTColour colour = t.readPixel(x, y);
        // Unpacks in the reverse order of VeSTPackColour: a colour of 0x80FF0010 gives red 16,
        // green 0, blue 255 and alpha 128. Null out arguments are skipped and the answer is still
        // 1.
        if (red) *red = static_cast<int32_t>(colour & 0xFFu);
        if (green) *green = static_cast<int32_t>(colour >> 8 & 0xFFu);
        if (blue) *blue = static_cast<int32_t>(colour >> 16 & 0xFFu);
        if (alpha) *alpha = static_cast<int32_t>(colour >> 24 & 0xFFu);
    });
}

int32_t VeSTSetFont(CVeST* shell, const char* face, int32_t size, int32_t style) {
    // A null face is passed on as an empty string, so setFont always receives a readable name.
    return onTarget(shell, [&](VeSTDrawTarget& t) { t.setFont(face ? face : "", size, style); });
}

// With nothrow, an allocation failure answers null instead of throwing out of the flat interface.
BitmapSlot* VeSTBitmapNew() { return new (std::nothrow) BitmapSlot; }

int32_t VeSTBitmapFree(BitmapSlot* slot) {
    if (!slot) return 0;
    // The image reference is given back before the slot itself is deleted.
    emptySlot(*slot);
    delete slot;
    return 1;
}

int32_t VeSTBitmapLoadFile(BitmapSlot* slot, const char* path) {
    return loadInto(
        slot, [](const VeSTEditorServices& s) { return s.loadImageFile; }, path ? path : "");
}

int32_t VeSTBitmapLoadResourceName(BitmapSlot* slot, const char* name) {
    return loadInto(
        slot, [](const VeSTEditorServices& s) { return s.loadImageResourceName; },
        name ? name : "");
}

int32_t VeSTBitmapLoadResourceId(BitmapSlot* slot, int32_t id) {
    return loadInto(
        slot, [](const VeSTEditorServices& s) { return s.loadImageResourceId; }, id);
}

// Sizes are whole pixels; a fractional size from the image is cut.
double VeSTBitmapWidth(BitmapSlot* slot) {
    VeSTImage* image = imageOf(slot);
    // Converting through int64_t truncates toward zero, so a width of 99.7 answers 99.0.
    return image ? static_cast<double>(static_cast<int64_t>(image->width())) : 0.0;
}

double VeSTBitmapHeight(BitmapSlot* slot) {
    VeSTImage* image = imageOf(slot);
    return image ? static_cast<double>(static_cast<int64_t>(image->height())) : 0.0;
}

int32_t VeSTBitmapGetKeyColour(BitmapSlot* slot, int32_t* red, int32_t* green, int32_t* blue,
                               int32_t* alpha) {
    VeSTImage* image = imageOf(slot);
    if (!image) return 0;
    VeSTColour colour = image->keyColour();
    // Same byte order as VeSTReadPixel; the answer is 1 whenever the slot has an image, even if
    // every out argument is null.
    if (red) *red = static_cast<int32_t>(colour & 0xFFu);
    if (green) *green = static_cast<int32_t>(colour >> 8 & 0xFFu);
    if (blue) *blue = static_cast<int32_t>(colour >> 16 & 0xFFu);
    if (alpha) *alpha = static_cast<int32_t>(colour >> 24 & 0xFFu);
    return 1;
}

int32_t VeSTBitmapSetKeyColour(BitmapSlot* slot, int32_t red, int32_t green, int32_t blue,
                               int32_t alpha) {
    VeSTImage* image = imageOf(slot);
    if (!image) return 0;
    image->setKeyColour(VeSTPackColour(red, green, blue, alpha));
    return 1;
}

int32_t VeSTBitmapGetIgnoreAlpha(BitmapSlot* slot) {
    VeSTImage* image = imageOf(slot);
    return image && image->ignoresAlpha() ? 1 : 0;
}

int32_t VeSTBitmapSetIgnoreAlpha(BitmapSlot* slot, int32_t value) {
    VeSTImage* image = imageOf(slot);
    if (!image) return 0;
    // Only the low byte of value counts: 1 sets the flag, while 256 masks to 0 and clears it.
    image->setIgnoreAlpha((value & 0xFF) != 0);
    return 1;
}

int32_t VeSTBitmapDraw(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                       double bottom, double sourceX, double sourceY) {
    // Plain mode with full alpha 255; the alpha variant differs only in its mode and the caller's
    // alpha, and the transparent one only in its mode.
    return drawSlot(slot, shell, left, top, right, bottom, sourceX, sourceY,
                    VeSTDrawTarget::kImagePlain, 255);
}

int32_t VeSTBitmapDrawAlpha(BitmapSlot* slot, CVeST* shell, double left, double top, double right,
                            double bottom, double sourceX, double sourceY, uint8_t alpha) {
    return drawSlot(slot, shell, left, top, right, bottom, sourceX, sourceY,
                    VeSTDrawTarget::kImageAlpha, alpha);
}

int32_t VeSTBitmapDrawTransparent(BitmapSlot* slot, CVeST* shell, double left, double top,
                                  double right, double bottom, double sourceX, double sourceY) {
    return drawSlot(slot, shell, left, top, right, bottom, sourceX, sourceY,
                    VeSTDrawTarget::kImageTransparent, 255);
}
