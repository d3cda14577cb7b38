/*
 * Keeps measured text widths and pixel stamps in one fixed arena and finds them through an
 * open-addressed hash table. Each lookup first serialises its key into keyBuffer, hashes those
 * bytes and probes the table. Each entry stores a copy of its key in the arena, so a probe
 * compares whole keys and not only hashes. A stamp is taken in two calls: beginStamp copies the
 * surrounding area into scratch, the caller draws, and keepStamp checks that only the box changed
 * before storing the box's before and after pixels. applyStamp writes the after pixels only while
 * the surface still matches the before pixels, and running out of entries or arena makes add
 * restart the whole cache.
 */
#include "vstgui/textcache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VSTGUI {

namespace {

// The leading tag byte of every encoded key, so a width key and a stamp key never compare equal
// byte for byte, whatever their other fields hold.
enum : uint8_t { kWidthKey = 1, kStampKey = 2 };

// Each byte is xored into the running value, which is then multiplied by a fixed odd constant, so
// every byte affects all later bits; find and add use only the low bits, through tableMask, to
// pick the first slot.
uint64_t hashBytes(const uint8_t* bytes, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Rounds up to a multiple of 8 so every key and pixel block in the arena starts 8-byte aligned: 13
// becomes (13 + 7) & ~7 = 16, and 16 stays 16.
size_t alignUp(size_t n) { return (n + 7u) & ~size_t(7u); }

// Writes into a fixed buffer; a key that does not fit is not cached.
struct KeyWriter {
    uint8_t* out;
    size_t capacity;
    size_t length = 0;
    // Once false it stays false: later writes are skipped, and the encoder returns length 0, which
    // callers treat as not cacheable.
    bool fits = true;

    void bytes(const void* p, size_t n) {
        // Written as n > capacity - length, which cannot wrap because length never exceeds
        // capacity. With capacity 1024 and length 1020, a 5-byte write fails and a 4-byte write
        // fills the buffer.
        if (!fits || n > capacity - length) {
            fits = false;
            return;
        }
        std::memcpy(out + length, p, n);
        length += n;
    }
    // Writes the raw bytes of v, so two keys match only when those bytes are equal; for doubles
    // this means +0.0 and -0.0 give different keys.
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    // A null string is written like an empty one, and the terminating zero is included so a string
    // ends itself inside the key: "ab" adds 3 bytes.
    void text(const char* s) {
        const char* t = s ? s : "";
        bytes(t, std::strlen(t) + 1);
    }
    void font(const TextFontKey& f) {
        text(f.face);
        value(f.size);
        value(f.style);
    }
};

}  // namespace

// Any empty overlap comes back as the all-zero box, so results compare cleanly with ==; the stamp
// calls rely on box.intersect(bounds) == box meaning the box lies wholly on the surface.
PixelBox PixelBox::intersect(const PixelBox& o) const {
    PixelBox r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom));
    if (r.empty()) return PixelBox();
    return r;
}

// keyOffset and keyLength locate the key copy in the arena. pixelOffset is the aligned position
// just after the key, where a stamp keeps its before block and then its after block; width entries
// get no pixel room.
struct TextCache::Entry {
    uint64_t hash;
    size_t keyOffset;
    size_t keyLength;
    double width;
    PixelBox box;
    int32_t bytesPerPixel;
    size_t pixelOffset;  // before, then after, each box-sized
};

// The table is the smallest power of two that is at least 16 and at least twice the entry limit: a
// limit of 1024 gives 2048 slots and tableMask 2047. When an allocation fails, valid() is false
// and the sizes stay zero, so every public call does nothing.
TextCache::TextCache(size_t arenaBytes, size_t scratchBytes, size_t limit) {
    size_t tableSize = 16;
    while (tableSize < 2 * limit) tableSize *= 2;
    arena = new (std::nothrow) uint8_t[arenaBytes];
    scratch = new (std::nothrow) uint8_t[scratchBytes];
    entries = new (std::nothrow) Entry[limit];
    table = new (std::nothrow) uint32_t[tableSize];
    keyBuffer = new (std::nothrow) uint8_t[kMaxKeyBytes];
    if (!valid()) return;
    arenaSize = arenaBytes;
    scratchSize = scratchBytes;
    entryLimit = limit;
    tableMask = tableSize - 1;
    reserved = arenaBytes + scratchBytes + limit * sizeof(Entry) + tableSize * sizeof(uint32_t) +
               kMaxKeyBytes;
    // A slot value of 0 means empty; entry i is stored as i + 1.
    std::memset(table, 0, tableSize * sizeof(uint32_t));
}

TextCache::~TextCache() {
    delete[] arena;
    delete[] scratch;
    delete[] entries;
    delete[] table;
    delete[] keyBuffer;
}

// Drops every entry at once by clearing the table and rewinding both counters. Entry contents and
// arena bytes are left as they are and get overwritten by later adds.
void TextCache::restart() {
    if (!valid()) return;
    std::memset(table, 0, (tableMask + 1) * sizeof(uint32_t));
    used = 0;
    arenaUsed = 0;
    ++restartCount;
}

// Returns 0 when the key exceeds kMaxKeyBytes; callers then skip the cache, so such a text is
// measured every time.
size_t TextCache::encodeWidthKey(const char* text, const TextFontKey& font, int32_t hint) {
    KeyWriter w{keyBuffer, kMaxKeyBytes};
    w.value(uint8_t(kWidthKey));
    w.font(font);
    w.value(hint);
    w.text(text);
    return w.fits ? w.length : 0;
}

// Every field that changes the drawn pixels is part of the key, including the exact position as
// raw doubles and the clip box.
size_t TextCache::encodeStampKey(const TextStampKey& key) {
    KeyWriter w{keyBuffer, kMaxKeyBytes};
    w.value(uint8_t(kStampKey));
    w.font(key.font);
    w.value(key.colour);
    w.value(key.hint);
    w.value(key.smoothing);
    w.value(key.x);
    w.value(key.y);
    w.value(key.clip);
    w.text(key.text);
    return w.fits ? w.length : 0;
}

// Probes linearly from hash & tableMask until it reaches an empty slot. An entry matches only when
// its hash, its length and its key bytes in the arena all equal the key now in keyBuffer. The loop
// ends because the table has at least twice as many slots as there can be entries.
TextCache::Entry* TextCache::find(uint64_t hash, size_t keyLength) {
    for (size_t slot = hash & tableMask;; slot = (slot + 1) & tableMask) {
        uint32_t index = table[slot];
        if (!index) return nullptr;
        Entry& e = entries[index - 1];
        if (e.hash == hash && e.keyLength == keyLength &&
            std::memcmp(arena + e.keyOffset, keyBuffer, keyLength) == 0)
            return &e;
    }
}

// Lays out the key and then extra bytes, each rounded to 8: a 45-byte key with 200 pixel bytes
// takes 48 + 200 = 248 bytes, with the pixels 48 bytes after keyOffset. A request larger than the
// whole arena returns null without restarting.
TextCache::Entry* TextCache::add(uint64_t hash, size_t keyLength, size_t extra) {
    const size_t need = alignUp(keyLength) + alignUp(extra);
    if (need > arenaSize) return nullptr;
    // A restart here can discard an entry that a caller just found, so callers use only the
    // pointer add returns.
    if (used == entryLimit || need > arenaSize - arenaUsed) restart();
    // The table records used after the increment, which keeps 0 free to mark empty slots.
    Entry& e = entries[used++];
    e.hash = hash;
    e.keyOffset = arenaUsed;
    e.keyLength = keyLength;
    e.width = 0;
    e.box = PixelBox();
    e.bytesPerPixel = 0;
    e.pixelOffset = arenaUsed + alignUp(keyLength);
    std::memcpy(arena + arenaUsed, keyBuffer, keyLength);
    arenaUsed += need;
    // The table has twice as many slots as there are entries, so a free
    // slot is always found.
    size_t slot = hash & tableMask;
    while (table[slot]) slot = (slot + 1) & tableMask;
    table[slot] = static_cast<uint32_t>(used);
    return &e;
}

// Any failure, including an invalid cache or an oversized key, reads as a miss and leaves width
// untouched.
bool TextCache::findWidth(const char* text, const TextFontKey& font, int32_t hint, double& width) {
    if (!valid()) return false;
    size_t n = encodeWidthKey(text, font, hint);
    if (!n) return false;
    Entry* e = find(hashBytes(keyBuffer, n), n);
    if (!e) return false;
    width = e->width;
    return true;
}

// An existing entry is updated in place; otherwise an entry with no pixel room is added.
void TextCache::keepWidth(const char* text, const TextFontKey& font, int32_t hint, double width) {
    if (!valid()) return;
    size_t n = encodeWidthKey(text, font, hint);
    if (!n) return;
    uint64_t hash = hashBytes(keyBuffer, n);
    Entry* e = find(hash, n);
    if (!e) e = add(hash, n, 0);
    if (e) e->width = width;
}

namespace {

// An empty box gives 0, since its width() is 0.
size_t rowBytes(const PixelBox& box, int32_t bytesPerPixel) {
    return static_cast<size_t>(box.width()) * static_cast<size_t>(bytesPerPixel);
}

// y * stride is computed as ptrdiff_t, because stride is ptrdiff_t, so the row offset does not
// overflow int32 on tall surfaces.
const uint8_t* rowAt(const PixelView& v, int32_t x, int32_t y) {
    return v.bits + y * v.stride + static_cast<ptrdiff_t>(x) * v.bytesPerPixel;
}

// Whether the box on the surface holds the packed rows.
bool sameRows(const PixelView& v, const PixelBox& box, const uint8_t* packed) {
    // packed holds the box row after row with no gaps, n bytes each, while surface rows are
    // reached through the stride.
    const size_t n = rowBytes(box, v.bytesPerPixel);
    for (int32_t y = box.top; y < box.bottom; ++y, packed += n)
        if (std::memcmp(rowAt(v, box.left, y), packed, n) != 0) return false;
    return true;
}

// Copies the box off the surface into the gapless layout that sameRows and unpackRows read.
void packRows(const PixelView& v, const PixelBox& box, uint8_t* packed) {
    const size_t n = rowBytes(box, v.bytesPerPixel);
    for (int32_t y = box.top; y < box.bottom; ++y, packed += n)
        std::memcpy(packed, rowAt(v, box.left, y), n);
}

// The reverse of packRows: writes the packed rows back into the box on the surface.
void unpackRows(const PixelView& v, const PixelBox& box, const uint8_t* packed) {
    const size_t n = rowBytes(box, v.bytesPerPixel);
    for (int32_t y = box.top; y < box.bottom; ++y, packed += n)
        std::memcpy(const_cast<uint8_t*>(rowAt(v, box.left, y)), packed, n);
}

}  // namespace

// Checks run from cheapest to dearest: box tests, then the key lookup, then box and pixel-size
// match, then a full compare of the before pixels. A stamp applies only to the box it was taken
// with, since its blocks have that box's size.
bool TextCache::applyStamp(const TextStampKey& key, const PixelBox& box,
                           const PixelView& surface) {
    if (!valid() || !surface.valid() || box.empty() || !(box.intersect(surface.bounds()) == box))
        return false;
    size_t n = encodeStampKey(key);
    Entry* e = n ? find(hashBytes(keyBuffer, n), n) : nullptr;
    if (!e || !(e->box == box) || e->bytesPerPixel != surface.bytesPerPixel) {
        ++missCount;
        return false;
    }
    // The after block follows the before block boxBytes further on: a 10x4 box at 4 bytes a pixel
    // gives boxBytes 160.
    const size_t boxBytes = rowBytes(box, surface.bytesPerPixel) * static_cast<size_t>(box.height());
    if (!sameRows(surface, box, arena + e->pixelOffset)) {
        ++missCount;
        return false;
    }
    unpackRows(surface, box, arena + e->pixelOffset + boxBytes);
    ++hitCount;
    return true;
}

// scratchArea is cleared first so a failed begin leaves keepStamp nothing to use. An area of
// 100x20 pixels at 4 bytes a pixel needs 8000 bytes of scratch.
bool TextCache::beginStamp(const PixelBox& area, const PixelView& surface) {
    scratchArea = PixelBox();
    if (!valid() || !surface.valid() || area.empty() ||
        !(area.intersect(surface.bounds()) == area))
        return false;
    const size_t bytes = rowBytes(area, surface.bytesPerPixel) * static_cast<size_t>(area.height());
    if (bytes > scratchSize) return false;
    packRows(surface, area, scratch);
    scratchArea = area;
    scratchPixelBytes = surface.bytesPerPixel;
    return true;
}

// scratchArea is cleared before any check, so each beginStamp allows at most one keepStamp.
bool TextCache::keepStamp(const TextStampKey& key, const PixelBox& box, const PixelView& surface) {
    const PixelBox area = scratchArea;
    scratchArea = PixelBox();
    if (!valid() || !surface.valid() || area.empty() || box.empty() ||
        scratchPixelBytes != surface.bytesPerPixel || !(box.intersect(area) == box))
        return false;
    const int32_t bpp = surface.bytesPerPixel;
    const size_t areaRow = rowBytes(area, bpp);
    // Outside the box, drawing must have left every pixel as it was.
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* was = scratch + static_cast<size_t>(y - area.top) * areaRow;
        const uint8_t* now = rowAt(surface, area.left, y);
        // Rows outside the box are compared whole; inside the box's rows only the parts left and
        // right of the box are compared.
        if (y < box.top || y >= box.bottom) {
            if (std::memcmp(was, now, areaRow) != 0) return false;
            continue;
        }
        // With area left 10, box left 14, box right 30 and 4 bytes a pixel, leftBytes is 16 and
        // rightStart is 80.
        size_t leftBytes = static_cast<size_t>(box.left - area.left) * bpp;
        size_t rightStart = static_cast<size_t>(box.right - area.left) * bpp;
        if (std::memcmp(was, now, leftBytes) != 0 ||
            std::memcmp(was + rightStart, now + rightStart, areaRow - rightStart) != 0)
            return false;
    }

    size_t n = encodeStampKey(key);
    if (!n) return false;
    const uint64_t hash = hashBytes(keyBuffer, n);
    const size_t boxRow = rowBytes(box, bpp);
    const size_t boxBytes = boxRow * static_cast<size_t>(box.height());
    Entry* e = find(hash, n);
    // The same key gives the same box; a stamp taken over other pixels
    // replaces the one kept.
    if (!e || !(e->box == box) || e->bytesPerPixel != bpp) e = add(hash, n, 2 * boxBytes);
    if (!e) return false;
    e->box = box;
    e->bytesPerPixel = bpp;
    uint8_t* before = arena + e->pixelOffset;
    // The before pixels are cut out of the scratch copy row by row, skipping the margin left of
    // the box; scratch rows are areaRow bytes apart.
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint8_t* was = scratch + static_cast<size_t>(y - area.top) * areaRow +
                             static_cast<size_t>(box.left - area.left) * bpp;
        std::memcpy(before + static_cast<size_t>(y - box.top) * boxRow, was, boxRow);
    }
    // The after pixels come straight from the surface, which now holds the drawn text.
    packRows(surface, box, before + boxBytes);
    return true;
}

}  // namespace VSTGUI
