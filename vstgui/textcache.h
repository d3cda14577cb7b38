// What a drawing surface remembers of the texts drawn on it, so that a
// text drawn again unchanged costs a copy instead of laying out and
// rendering glyphs: its measured width, and its stamp, the pixels of a box
// around the text as they were before and after the text was drawn there.
// A stamp is applied only where the text, font, colour, rendering settings,
// position, clip and every pixel under the box are what they were when the
// stamp was taken; the pixels it then writes are the ones drawing would
// write, since drawing the same text over the same pixels gives the same
// result. Everything lives in memory taken once, when the cache is made;
// when it is full the cache starts over empty, so it never grows. Portable
// (no system headers); GUI thread, like the surface it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VSTGUI {

// A rectangle of whole pixels, right and bottom excluded.
struct PixelBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    PixelBox() = default;
    PixelBox(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    bool empty() const { return right <= left || bottom <= top; }
    int32_t width() const { return empty() ? 0 : right - left; }
    int32_t height() const { return empty() ? 0 : bottom - top; }
    PixelBox intersect(const PixelBox& o) const;
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelBox& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The memory of a surface: rows of `stride` bytes, `bytesPerPixel` bytes a
// pixel, top row first.
struct PixelView {
    uint8_t* bits = nullptr;
    ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;

    bool valid() const { return bits && width > 0 && height > 0 && bytesPerPixel > 0; }
    PixelBox bounds() const { return PixelBox(0, 0, width, height); }
};

// The font a text is measured or drawn with, by what it is made from.
struct TextFontKey {
    const char* face = nullptr;
    double size = 0;
    int32_t style = 0;
};

// Everything besides the pixels under it that decides what drawing a text
// writes: `hint` and `smoothing` stand for the back end's rendering
// settings, `x` and `y` for the exact device position, `clip` for the
// clip the back end draws with.
struct TextStampKey {
    const char* text = nullptr;
    TextFontKey font;
    uint32_t colour = 0;
    int32_t hint = 0;
    int32_t smoothing = 0;
    double x = 0, y = 0;
    PixelBox clip;
};

class TextCache {
public:
    // Room for stamps and keys, and for the pixels around one text while it
    // is drawn for the first time.
    enum : size_t { kDefaultArenaBytes = 2u << 20, kDefaultScratchBytes = 512u << 10 };
    enum : size_t { kDefaultEntries = 1024, kMaxKeyBytes = 1024 };

    explicit TextCache(size_t arenaBytes = kDefaultArenaBytes,
                       size_t scratchBytes = kDefaultScratchBytes,
                       size_t entryLimit = kDefaultEntries);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False when the memory could not be had; such a cache keeps nothing.
    bool valid() const { return arena && scratch && entries && table && keyBuffer; }

    // The width measured for the text with the font under the rendering
    // setting `hint`.
    bool findWidth(const char* text, const TextFontKey& font, int32_t hint, double& width);
    void keepWidth(const char* text, const TextFontKey& font, int32_t hint, double width);

    // Applies the stamp of the key whose box is `box` if every pixel of the
    // box is what it was when the stamp was taken; returns whether it did.
    bool applyStamp(const TextStampKey& key, const PixelBox& box, const PixelView& surface);
    // Taking a stamp: `area` (the box with a margin, within the clip and
    // the surface) is copied before the text is drawn. False when it does
    // not fit the scratch memory; the text is then drawn without a stamp.
    bool beginStamp(const PixelBox& area, const PixelView& surface);
    // After the text was drawn: keeps the stamp unless drawing changed a
    // pixel of the area outside the box, which the box would then not hold.
    // Returns whether a stamp was kept.
    bool keepStamp(const TextStampKey& key, const PixelBox& box, const PixelView& surface);

    // Bytes taken when the cache was made; fixed for its life.
    size_t bytesReserved() const { return reserved; }
    size_t entryCount() const { return used; }
    size_t arenaBytesUsed() const { return arenaUsed; }
    uint64_t hits() const { return hitCount; }
    uint64_t misses() const { return missCount; }
    uint64_t restarts() const { return restartCount; }

private:
    struct Entry;
    // The key in one run of bytes in keyBuffer; 0 when it does not fit.
    size_t encodeWidthKey(const char* text, const TextFontKey& font, int32_t hint);
    size_t encodeStampKey(const TextStampKey& key);
    Entry* find(uint64_t hash, size_t keyLength);
    // Room for a new entry with `extra` bytes after its key, starting over
    // when full; null when it could never fit.
    Entry* add(uint64_t hash, size_t keyLength, size_t extra);
    void restart();

    uint8_t* arena = nullptr;
    size_t arenaSize = 0;
    size_t arenaUsed = 0;
    uint8_t* scratch = nullptr;
    size_t scratchSize = 0;
    PixelBox scratchArea;
    int32_t scratchPixelBytes = 0;
    Entry* entries = nullptr;
    size_t entryLimit = 0;
    size_t used = 0;
    uint32_t* table = nullptr;
    size_t tableMask = 0;
    uint8_t* keyBuffer = nullptr;
    size_t reserved = 0;
    uint64_t hitCount = 0, missCount = 0, restartCount = 0;
};

}  // namespace VSTGUI
