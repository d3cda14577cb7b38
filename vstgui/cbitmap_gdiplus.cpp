// The GDI+ back end of the toolkit's image: images live as GDI+ bitmaps,
// loaded from the plug-in module's resources. GUI thread.
#include "platform/module.h"
#include "vstgui/cbitmap.h"
#include "vstgui/platform/gdiplusapi.h"
#include "vstgui/platform/resourcestream.h"

namespace VSTGUI {

using namespace platform;

CBitmap::CBitmap(const CResourceRef& ref) : resource(ref) {
    // Each constructor pairs enterGdiplus with the leaveGdiplus in the destructor.
    enterGdiplus();
    readResourceImage(ref);
}

CBitmap::CBitmap(double width, double height) : width(width), height(height) {
    enterGdiplus();
    // A stride of 0 and null pixels let GDI+ allocate the memory itself.
    image.note(GdipCreateBitmapFromScan0(toInt(width), toInt(height), 0, PixelFormat32bppARGB,
                                         nullptr, &image.handle));
    // No image, no size: callers judge a bitmap by its size.
    if (!image.handle) this->width = this->height = 0;
}

CBitmap::CBitmap(GpBitmap* source) {
    enterGdiplus();
    // A null source leaves the bitmap empty, with size 0.
    if (!source) return;
    UINT w = 0, h = 0;
    image.note(GdipGetImageHeight(source, &h));
    image.note(GdipGetImageWidth(source, &w));
    // The clone is made in 32bppARGB, so the copy's format does not depend on the source's.
    image.note(GdipCloneBitmapAreaI(0, 0, static_cast<INT>(w), static_cast<INT>(h),
                                    PixelFormat32bppARGB, source, &image.handle));
    takeImageSize();
}

CBitmap::~CBitmap() {
    disposeImage();
    leaveGdiplus();
}

void CBitmap::takeImageSize() {
    // The size is zeroed first, so any failure leaves the bitmap reading as not loaded.
    width = height = 0;
    if (!image.handle) return;
    UINT w = 0, h = 0;
    if (image.note(GdipGetImageWidth(image.handle, &w)) &&
        image.note(GdipGetImageHeight(image.handle, &h))) {
        width = w;
        height = h;
    }
}

bool CBitmap::readResourceImage(const CResourceRef& ref) {
    // Disposing first clears any earlier image and its size.
    disposeImage();
    resource = ref;
    // kNone leaves the bitmap empty. The answer is true in every case, so callers judge loading by
    // the size.
    if (ref.kind != CResourceRef::kNumericId && ref.kind != CResourceRef::kName) return true;
    HMODULE module = static_cast<HMODULE>(platformModuleHandle());
    // A numeric id is passed as an integer resource name.
    LPCSTR name = ref.kind == CResourceRef::kNumericId ? MAKEINTRESOURCEA(ref.id) : ref.name;

    ResourceStream* stream = new ResourceStream();
    // A resource of type "DATA" holding an encoded image is tried first.
    if (HRSRC found = FindResourceA(module, name, "DATA")) {
        DWORD byteCount = SizeofResource(module, found);
        if (HGLOBAL loaded = LoadResource(module, found)) {
            // Locked resource memory belongs to the module, so the stream only refers to it.
            stream->attach(LockResource(loaded), byteCount);
            image.note(GdipCreateBitmapFromStreamICM(stream, &image.handle));
        }
    }
    stream->Release();

    // If no DATA resource decoded, GDI+'s own bitmap-resource loader is tried with the same id or
    // name.
    if (!image.handle) {
        if (ref.kind == CResourceRef::kNumericId) {
            image.note(GdipCreateBitmapFromResource(module, MAKEINTRESOURCEW(ref.id), &image.handle));
        } else {
            // The name is widened because this GDI+ call takes wide strings.
            std::wstring wideName = widen(ref.name);
            image.note(GdipCreateBitmapFromResource(module, wideName.c_str(), &image.handle));
        }
    }
    takeImageSize();
    return true;
}

namespace {

// UTF-8 where the bytes are valid UTF-8, else the system's code page, so a
// path made by either kind of program names the file it spells.
std::wstring widePath(const char* path) {
    std::wstring wide = widen(path);
    // Return the UTF-8 result if widen produced one, or the empty result if there was no path to
    // convert.
    if (!wide.empty() || !path || !*path) return wide;
    int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    // n counts the terminator, so 1 or less means nothing was converted.
    if (n <= 1) return std::wstring();
    wide.assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    // The terminator is dropped: "ab" gives n of 3 and a length of 2.
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

}  // namespace

bool CBitmap::readImageFile(const char* path) {
    disposeImage();
    std::wstring wide = widePath(path);
    if (wide.empty()) return false;
    GpBitmap* decoded = nullptr;
    // The decoded image is cloned and then disposed, so the bitmap does not stay tied to the file
    // it came from.
    if (GdipCreateBitmapFromFile(wide.c_str(), &decoded) == Ok && decoded) {
        UINT w = 0, h = 0;
        image.note(GdipGetImageHeight(decoded, &h));
        image.note(GdipGetImageWidth(decoded, &w));
        image.note(GdipCloneBitmapAreaI(0, 0, static_cast<INT>(w), static_cast<INT>(h),
                                        PixelFormat32bppARGB, decoded, &image.handle));
    }
    if (decoded) GdipDisposeImage(decoded);
    takeImageSize();
    return image.handle != nullptr;
}

GpBitmap* CBitmap::platformImage() {
    // The GDI+ image is created on first use from whichever GDI source is held.
    if (image.handle) return image.handle;
    if (!bitmapHandle) return nullptr;
    // pixelBits are wrapped as premultiplied ARGB rows, width * 4 bytes each. GDI+ uses that
    // buffer rather than copying it.
    if (pixelBits)
        image.note(GdipCreateBitmapFromScan0(toInt(width), toInt(height), toInt(width) * 4,
                                             PixelFormat32bppPARGB,
                                             static_cast<BYTE*>(pixelBits), &image.handle));
    else
        image.note(GdipCreateBitmapFromHBITMAP(bitmapHandle, nullptr, &image.handle));
    return image.handle;
}

void CBitmap::disposeImage() {
    if (image.handle) GdipDisposeImage(image.handle);
    image.handle = nullptr;
    pixelBits = nullptr;
    // Both GDI bitmaps are deleted, and the alpha flag and size are reset with them.
    if (bitmapHandle) DeleteObject(bitmapHandle);
    if (secondBitmapHandle) DeleteObject(secondBitmapHandle);
    bitmapHandle = secondBitmapHandle = nullptr;
    ignoreAlpha = false;
    width = height = 0;
}

void CBitmap::drawBitmapAlpha(CDrawContext* context, const CRectangle& destination,
                              const CPosition& sourceOffset, uint8_t alpha) {
    GpBitmap* source = platformImage();
    // Drawing needs a source image and a graphics object on the context; otherwise nothing is
    // drawn.
    if (!source || !context || !context->getGraphics()) return;
    GpGraphics* target = context->getGraphics();
    INT x = toInt(context->drawingOffset.x) + toInt(destination.left);
    INT y = toInt(context->drawingOffset.y) + toInt(destination.top);
    INT w = toInt(destination.width()), h = toInt(destination.height());
    INT sx = toInt(sourceOffset.x), sy = toInt(sourceOffset.y);

    // At full opacity the source region is drawn straight to the target.
    if (alpha == 255) {
        image.note(GdipDrawImageRectRectI(target, source, x, y, w, h, sx, sy, w, h, UnitPixel,
                                          nullptr, nullptr, nullptr));
        return;
    }

    // The colour matrix scales only alpha. The source region goes through a
    // temporary image first so the attributes apply to exactly that region.
    GpImageAttributes* attributes = nullptr;
    image.note(GdipCreateImageAttributes(&attributes));
    if (!attributes) return;
    ColorMatrix matrix = {};
    matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = 1.0f;
    // For alpha 128 the source alpha is scaled by about 0.502.
    matrix.m[3][3] = alpha / 255.0f;
    image.note(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix,
                                                 nullptr, ColorMatrixFlagsDefault));
    GpBitmap* temporary = nullptr;
    image.note(GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &temporary));
    if (temporary) {
        GpGraphics* temporaryGraphics = nullptr;
        image.note(GdipGetImageGraphicsContext(temporary, &temporaryGraphics));
        if (temporaryGraphics) {
            // The source region is copied to the temporary at its origin, and then drawn with the
            // alpha attributes.
            image.note(GdipDrawImageRectRectI(temporaryGraphics, source, 0, 0, w, h, sx, sy, w, h,
                                              UnitPixel, nullptr, nullptr, nullptr));
            image.note(GdipDrawImageRectRectI(target, temporary, x, y, w, h, 0, 0, w, h, UnitPixel,
                                              attributes, nullptr, nullptr));
            GdipDeleteGraphics(temporaryGraphics);
        }
        GdipDisposeImage(temporary);
    }
    GdipDisposeImageAttributes(attributes);
}

}  // namespace VSTGUI
