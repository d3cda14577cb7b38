// The text cache on plain memory: widths and stamps found only under their
// whole key, stamps applied only over the pixels they were taken over and
// kept only when drawing stayed inside their box, and memory fixed at
// creation however many texts come and go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vstgui/textcache.h"

namespace {

using VSTGUI::PixelBox;
using VSTGUI::PixelView;
using VSTGUI::TextCache;
using VSTGUI::TextFontKey;
using VSTGUI::TextStampKey;

// A 3-byte-per-pixel surface with padded rows, like the editor's image.
struct Surface {
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
    Surface(int32_t w, int32_t h, uint8_t fill = 0)
        : width(w), height(h), stride((w * 3 + 3) & ~3), bytes(size_t(stride) * size_t(h), fill) {}
    PixelView view() {
        PixelView v;
        v.bits = bytes.data();
        v.stride = stride;
        v.width = width;
        v.height = height;
        v.bytesPerPixel = 3;
        return v;
    }
    uint8_t* at(int32_t x, int32_t y) { return bytes.data() + y * stride + x * 3; }
    void fill(const PixelBox& b, uint8_t value) {
        for (int32_t y = b.top; y < b.bottom; ++y) std::memset(at(b.left, y), value, size_t(b.width()) * 3);
    }
};

TextStampKey stampKey(const char* text, double x = 10, double y = 20) {
    TextStampKey k;
    k.text = text;
    k.font = TextFontKey{"Arial", 11, 0};
    k.colour = 0xff00ff00u;
    k.hint = 5;
    k.smoothing = 2;
    k.x = x;
    k.y = y;
    k.clip = PixelBox(0, 0, 64, 48);
    return k;
}

// Takes a stamp the way the drawing context does: the area is copied, the
// "text" (the box filled with `ink`) drawn, the stamp kept.
bool takeStamp(TextCache& cache, Surface& s, const TextStampKey& key, const PixelBox& box,
               uint8_t ink, const PixelBox& inked) {
    PixelBox area(box.left - 4, box.top - 4, box.right + 4, box.bottom + 4);
    area = area.intersect(s.view().bounds());
    EXPECT_TRUE(cache.beginStamp(area, s.view()));
    s.fill(inked, ink);
    return cache.keepStamp(key, box, s.view());
}

TEST(TextCache, WidthsAreFoundUnderTheirWholeKeyOnly) {
    TextCache cache(64 << 10, 16 << 10, 64);
    ASSERT_TRUE(cache.valid());
    const TextFontKey arial{"Arial", 11, 0};
    cache.keepWidth("48000.00", arial, 5, 52.5);
    double w = 0;
    ASSERT_TRUE(cache.findWidth("48000.00", arial, 5, w));
    EXPECT_EQ(w, 52.5);
    struct Case {
        const char* text;
        TextFontKey font;
        int32_t hint;
    } others[] = {
        {"48000.0", arial, 5},  {"48000.000", arial, 5},          {"", arial, 5},
        {"48000.00", {"arial", 11, 0}, 5},  {"48000.00", {"Arial", 12, 0}, 5},
        {"48000.00", {"Arial", 11, 1}, 5},  {"48000.00", arial, 0},
    };
    for (const Case& c : others)
        EXPECT_FALSE(cache.findWidth(c.text, c.font, c.hint, w))
            << c.text << " " << c.font.face << " " << c.font.size << " " << c.font.style << " " << c.hint;
    cache.keepWidth("48000.00", arial, 5, 60);
    ASSERT_TRUE(cache.findWidth("48000.00", arial, 5, w));
    EXPECT_EQ(w, 60);
}

TEST(TextCache, AStampAppliesOnlyOverThePixelsItWasTakenOver) {
    TextCache cache(64 << 10, 16 << 10, 64);
    Surface s(64, 48);
    const PixelBox box(8, 10, 30, 24), inked(10, 12, 28, 22);
    const TextStampKey key = stampKey("ext ");
    ASSERT_TRUE(takeStamp(cache, s, key, box, 0x7f, inked));
    const std::vector<uint8_t> drawn = s.bytes;

    // Same key over the same background: the drawn pixels come back.
    s.fill(s.view().bounds(), 0);
    EXPECT_TRUE(cache.applyStamp(key, box, s.view()));
    EXPECT_EQ(s.bytes, drawn);

    // One pixel under the box differs: nothing is written.
    s.fill(s.view().bounds(), 0);
    s.at(29, 23)[2] = 1;
    const std::vector<uint8_t> before = s.bytes;
    EXPECT_FALSE(cache.applyStamp(key, box, s.view()));
    EXPECT_EQ(s.bytes, before);

    // Any other part of the key, or another box, finds nothing.
    s.fill(s.view().bounds(), 0);
    TextStampKey moved = key, recoloured = key, clipped = key, otherText = key, hinted = key;
    moved.x += 0.25;
    recoloured.colour = 0xf20000f2u;
    clipped.clip = PixelBox(0, 0, 63, 48);
    otherText.text = "int ";
    hinted.smoothing = 0;
    for (const TextStampKey& k : {moved, recoloured, clipped, otherText, hinted})
        EXPECT_FALSE(cache.applyStamp(k, box, s.view()));
    EXPECT_FALSE(cache.applyStamp(key, PixelBox(8, 10, 31, 24), s.view()));
    EXPECT_EQ(cache.hits(), 1u);
}

TEST(TextCache, AStampIsKeptOnlyWhenDrawingStayedInsideItsBox) {
    TextCache cache(64 << 10, 16 << 10, 64);
    Surface s(64, 48);
    const PixelBox box(8, 10, 30, 24);
    const TextStampKey key = stampKey("ext ");
    EXPECT_FALSE(takeStamp(cache, s, key, box, 0x7f, PixelBox(8, 10, 31, 24)));  // one column out
    s.fill(s.view().bounds(), 0);
    EXPECT_FALSE(cache.applyStamp(key, box, s.view()));
    // An area beyond the scratch memory or the surface takes no stamp.
    TextCache small(64 << 10, 100, 64);
    EXPECT_FALSE(small.beginStamp(PixelBox(0, 0, 10, 10), s.view()));
    EXPECT_FALSE(cache.beginStamp(PixelBox(60, 0, 70, 10), s.view()));
    EXPECT_FALSE(cache.keepStamp(key, box, s.view()));  // no area taken before
}

TEST(TextCache, ItsMemoryIsFixedHoweverManyTextsComeAndGo) {
    TextCache cache(32 << 10, 16 << 10, 32);
    ASSERT_TRUE(cache.valid());
    const size_t reserved = cache.bytesReserved();
    Surface s(64, 48);
    const PixelBox box(8, 10, 30, 24), inked(10, 12, 28, 22);
    // An hour of passes at 30 a second, each with a changing number and its
    // width, is far more than the cache holds.
    for (int pass = 0; pass < 108000; pass += 7) {
        const std::string text = std::to_string(pass);
        cache.keepWidth(text.c_str(), TextFontKey{"Arial", 11, 0}, 5, pass);
        if (pass % 5 == 0) {
            s.fill(s.view().bounds(), 0);
            takeStamp(cache, s, stampKey(text.c_str()), box, uint8_t(pass), inked);
        }
        ASSERT_LE(cache.entryCount(), 32u);
        ASSERT_LE(cache.arenaBytesUsed(), size_t(32 << 10));
    }
    EXPECT_EQ(cache.bytesReserved(), reserved);
    EXPECT_GT(cache.restarts(), 100u);
    // What was kept last is still found after all that.
    double w = 0;
    EXPECT_TRUE(cache.findWidth("107996", TextFontKey{"Arial", 11, 0}, 5, w));
    EXPECT_EQ(w, 107996);
    // A key too long for the cache is simply not kept.
    const std::string huge(TextCache::kMaxKeyBytes, 'x');
    cache.keepWidth(huge.c_str(), TextFontKey{"Arial", 11, 0}, 5, 1);
    EXPECT_FALSE(cache.findWidth(huge.c_str(), TextFontKey{"Arial", 11, 0}, 5, w));
}

}  // namespace
