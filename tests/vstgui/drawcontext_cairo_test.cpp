// The Cairo back end's drawing read back from offscreen images: shapes
// land on the pixels the first back end covers, clips hold, text appears
// in its colour where the first back end puts it, through the faces
// fontconfig matches, and images round-trip through PNG files.
#include <unistd.h>

#include <cmath>
#include <string>

#include "cairo_pixels.h"

namespace toolkit_test {
namespace {

const CRgbaColour kRed(255, 0, 0);
const CRgbaColour kGreen(0, 255, 0);
const CRgbaColour kBlue(0, 0, 255);

using CairoDrawTest = GdiplusSession;

// The pen starts at (2, 5) plus the offset (10, 20), which is (22 - 10, 5 + 20) = (12, 25), and
// the end point (12, 5) becomes (22, 25); the pen is left at that shifted end point.
TEST_F(CairoDrawTest, LineRunsBetweenPenPositionsShiftedByTheOffset) {
    COffscreenContext c(nullptr, 40, 40);
    c.setPenColour(kRed);
    c.drawingOffset = CPosition(10, 20);
    c.movePenTo(CPosition(2, 5));
    c.drawLineTo(CPosition(12, 5));
    EXPECT_EQ(c.getPenPosition(), CPosition(22, 25));
    // Ten pixels, x 12 through 21, are red: the start pixel is covered and the end pixel 22 is
    // not, and rows 24 and 26 above and below stay empty.
    for (int x = 12; x <= 21; ++x) EXPECT_EQ(colourAt(c, x, 25), kRed) << x;
    EXPECT_FALSE(inked(c, 17, 24));
    EXPECT_FALSE(inked(c, 17, 26));
    EXPECT_FALSE(inked(c, 5, 5));  // where it would be without the offset
}

// The rectangle is left, top, right, bottom; the fill covers x 2..9 and y 3..7, so right and
// bottom are exclusive, and the stroked outline runs along those outermost columns and rows.
TEST_F(CairoDrawTest, FillCoversTheRectangleAndTheOutlineIsOnePixelSmaller) {
    COffscreenContext fill(nullptr, 20, 20), outline(nullptr, 20, 20);
    fill.setFillColour(kBlue);
    fill.fillRectangle(CRectangle(2, 3, 10, 8));
    outline.setPenColour(kRed);
    outline.drawRectangle(CRectangle(2, 3, 10, 8), kShapeStroked);

    EXPECT_EQ(colourAt(fill, 2, 3), kBlue);
    EXPECT_EQ(colourAt(fill, 9, 7), kBlue);
    EXPECT_FALSE(inked(fill, 10, 5));
    EXPECT_FALSE(inked(fill, 5, 8));
    EXPECT_FALSE(inked(fill, 1, 5));

    // The four corners plus one point on the top edge and one on the left edge.
    for (auto [x, y] : {std::pair{2, 3}, {9, 3}, {9, 7}, {2, 7}, {5, 3}, {2, 5}})
        EXPECT_EQ(colourAt(outline, x, y), kRed) << x << "," << y;
    EXPECT_FALSE(inked(outline, 10, 3));
    EXPECT_FALSE(inked(outline, 2, 8));
    EXPECT_FALSE(inked(outline, 5, 5));  // hollow
}

// Blue at alpha 128 over opaque black blends to blue about 255 * 128 / 255 = 128 while the pixel
// stays fully opaque and red stays 0; the tolerance of 2 absorbs rounding.
TEST_F(CairoDrawTest, HalfAlphaFillBlendsOverWhatIsThere) {
    COffscreenContext c(nullptr, 10, 10);
    c.setFillColour(CRgbaColour(0, 0, 0, 255));
    c.fillRectangle(CRectangle(0, 0, 10, 10));
    c.setFillColour(CRgbaColour(0, 0, 255, 128));
    c.fillRectangle(CRectangle(0, 0, 10, 10));
    CRgbaColour p = colourAt(c, 4, 4);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_NEAR(p.blue, 128, 2);
    EXPECT_EQ(p.red, 0);
}

// The ellipse box (5, 5)-(25, 25) has its centre at (15, 15); the box corner (6, 6) lies outside
// the curve.
TEST_F(CairoDrawTest, EllipsesAndArcsStayInsideTheirRectangle) {
    COffscreenContext filled(nullptr, 30, 30), arc(nullptr, 40, 40);
    filled.setFillColour(kGreen);
    filled.fillEllipseIn(CRectangle(5, 5, 25, 25));
    EXPECT_EQ(colourAt(filled, 15, 15), kGreen);
    EXPECT_FALSE(inked(filled, 6, 6));  // outside the curve, inside the box
    InkBox box = inkBox(filled);
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 25);

    // From 350 to 10 degrees: twenty degrees around the right.
    arc.setPenColour(kRed);
    arc.drawArcIn(CRectangle(0, 0, 30, 40), 350, 10, kShapeStroked);
    // The 30 by 40 box puts the centre at (15, 20) with horizontal radius 15 and vertical radius
    // 20; at plus or minus 10 degrees x is about 15 + 14.8 = 29.8 and y about 20 plus or minus
    // 3.5, so the ink sits near x 30 and is centred on y 20.
    InkBox a = inkBox(arc);
    // With no ink the box bounds mean nothing, so the test stops here rather than checking them.
    ASSERT_GT(a.count, 0);
    EXPECT_GE(a.left, 26);
    EXPECT_LE(a.right, 32);
    EXPECT_NEAR((a.top + a.bottom) / 2.0, 20, 2);
}

// The 5 by 5 clip lets a full-canvas fill ink exactly 25 pixels; with left 5 and right 10 for five
// columns, the box's right bound is one past the last inked column.
TEST_F(CairoDrawTest, ClipLimitsDrawingUntilReset) {
    COffscreenContext c(nullptr, 20, 20);
    c.setClipArea(CRectangle(5, 5, 10, 10));
    CRectangle kept;
    c.getClipArea(kept);
    EXPECT_EQ(kept, CRectangle(5, 5, 10, 10));
    c.setFillColour(kRed);
    c.fillRectangle(CRectangle(0, 0, 20, 20));
    EXPECT_EQ(inkBox(c).left, 5);
    EXPECT_EQ(inkBox(c).right, 10);
    EXPECT_EQ(inkBox(c).count, 25);

    // A clip as large as the canvas takes the place of the earlier one rather than narrowing it,
    // so all 20 * 20 = 400 pixels end up inked.
    c.setClipArea(CRectangle(0, 0, 20, 20));
    c.fillRectangle(CRectangle(0, 0, 20, 20));
    EXPECT_EQ(inkBox(c).count, 400);
}

TEST_F(CairoDrawTest, PixelAndDottedLines) {
    COffscreenContext c(nullptr, 20, 20);
    c.drawPixel(CPosition(3, 4), kBlue);
    EXPECT_EQ(colourAt(c, 3, 4), kBlue);
    // A count of 1 shows the pixel inks its own square and no neighbours.
    EXPECT_EQ(inkBox(c).count, 1);

    COffscreenContext dots(nullptr, 20, 20);
    dots.setPenPattern(kLineDotted);
    dots.setPenColour(kRed);
    dots.movePenTo(CPosition(0, 2));
    dots.drawLineTo(CPosition(20, 2));
    int on = 0;
    for (int x = 0; x < 20; ++x) on += inked(dots, x, 2);
    // The dot pattern leaves exactly half of the twenty columns on row 2 inked.
    EXPECT_EQ(on, 10);
}

class CairoTextTest : public GdiplusSession {
protected:
    // Each text test gets a fresh Courier New description at 11 pixels, created after the session
    // is up and released in TearDown before the session ends.
    void SetUp() override {
        GdiplusSession::SetUp();
        courier = new CFontDesc("Courier New", 11);
    }
    void TearDown() override {
        courier->release();
        GdiplusSession::TearDown();
    }
    CFontDesc* courier = nullptr;
};

// Widths as the first back end measures Courier New at 11 pixels, padding
// included: the metric-compatible face that fontconfig matches gives the
// same advances.
TEST_F(CairoTextTest, CourierNewMeasuresAsOnWindowsAndIsMonospaced) {
    COffscreenContext c(nullptr, 10, 10);
    c.setTextFont(courier, 0, -1);
    // 45.67 for six characters is about 7.6 per advance; measureText gives -1 for a null string,
    // unlike any real width, and the empty string measures only the small padding.
    EXPECT_NEAR(c.measureText("test30"), 45.67, 1.5);
    EXPECT_DOUBLE_EQ(c.measureText("iiii"), c.measureText("WWWW"));
    EXPECT_EQ(c.measureText(nullptr), -1);
    EXPECT_LT(c.measureText(""), 5);

    CFontDesc* verdana = new CFontDesc("Verdana", 11);
    c.setTextFont(verdana, 0, -1);
    // A proportional face, whatever fontconfig matched.
    EXPECT_LT(c.measureText("iiii"), c.measureText("WWWW"));
    verdana->release();
}

// Asks fontconfig for fonts whose family matches the name, returning only the family field;
// listing does no substitution, so true means that family itself is installed. The set may come
// back null, so it is checked before use and destruction.
bool installed(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, fields);
    bool any = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    return any;
}

// Where the named faces are not installed, their stand-ins draw them.
TEST_F(CairoTextTest, AbsentFacesAreDrawnWithTheirStandIns) {
    struct Case {
        const char* face;
        const char* standIn;
    } cases[] = {{"Courier New", "Liberation Mono"}, {"verdana", "DejaVu Sans"}};
    COffscreenContext c(nullptr, 10, 10);
    const char* text = "Wide iiii 0123 test";
    for (const Case& k : cases) {
        if (installed(k.face) || !installed(k.standIn)) continue;
        CFontDesc* named = new CFontDesc(k.face, 13);
        CFontDesc* standIn = new CFontDesc(k.standIn, 13);
        c.setTextFont(named, 0, -1);
        double namedWidth = c.measureText(text);
        c.setTextFont(standIn, 0, -1);
        EXPECT_GT(namedWidth, 0) << k.face;
        EXPECT_DOUBLE_EQ(namedWidth, c.measureText(text)) << k.face;
        named->release();
        standIn->release();
    }
}

TEST_F(CairoTextTest, TextSitsOnItsBottomLineInTheTextColour) {
    COffscreenContext c(nullptr, 80, 40);
    c.setTextFont(courier, 0, -1);
    c.setTextColour(kGreen);
    // The position is the text's bottom-left: ink starts about 2 pixels to its right, and an
    // 11-pixel face reaches up to about y 22.
    c.drawTextAt("test30", CPosition(10, 30), false);
    InkBox box = inkBox(c);
    ASSERT_GT(box.count, 20);
    EXPECT_NEAR(box.left, 12, 3);
    EXPECT_NEAR(box.bottom, 30, 3);  // "test30" has no descenders
    EXPECT_NEAR(box.top, 22, 3);
    EXPECT_NEAR(box.right - box.left, 40, 6);
    // Only pixels more than half opaque are checked for colour, so faint anti-aliased edge pixels
    // do not fail the test; each of those checked must be strongly green with little red or blue.
    int green = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            CRgbaColour p = colourAt(c, x, y);
            if (p.alpha > 128) {
                EXPECT_GT(p.green, 200);
                EXPECT_LT(p.red + p.blue, 60);
                ++green;
            }
        }
    EXPECT_GT(green, 20);

    COffscreenContext shifted(nullptr, 80, 40);
    shifted.setTextFont(courier, 0, -1);
    // The offset (20, -10) moves the ink by exactly that, 20 right and 10 up, with no rounding
    // difference.
    shifted.drawingOffset = CPosition(20, -10);
    shifted.drawTextAt("test30", CPosition(10, 30), false);
    InkBox moved = inkBox(shifted);
    EXPECT_EQ(moved.left, box.left + 20);
    EXPECT_EQ(moved.bottom, box.bottom - 10);
}

// Cairo stops drawing for good on a context handed bad UTF-8; such text is
// refused before it reaches Cairo, and the context goes on drawing.
TEST_F(CairoTextTest, InvalidUtf8DrawsNothingAndLeavesTheContextWorking) {
    COffscreenContext c(nullptr, 80, 40);
    c.setTextFont(courier, 0, -1);
    // Each of these strings is malformed UTF-8; each measures 0 rather than the -1 a null string
    // gives.
    for (const char* bad : {"te\xff\xfest", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"}) {
        c.drawTextAt(bad, CPosition(10, 30), false);
        EXPECT_EQ(c.measureText(bad), 0) << bad;
    }
    // The canvas stays empty after all four, and the valid string that follows, which holds a
    // multi-byte character, still draws, so the earlier refusals left the context working.
    EXPECT_EQ(inkBox(c).count, 0);
    c.drawTextAt("ok \xc3\xa9", CPosition(10, 30), false);
    EXPECT_GT(inkBox(c).count, 10);
}

TEST_F(CairoTextTest, UnusableFacesAndSizesDrawNothing) {
    COffscreenContext c(nullptr, 80, 40);
    // Zero, negative, NaN and a billion-pixel size each draw nothing and measure 0.
    for (double size : {0.0, -3.0, std::nan(""), 1e9}) {
        CFontDesc* odd = new CFontDesc("Courier New", size);
        c.setTextFont(odd, 0, -1);
        c.drawTextAt("test", CPosition(10, 30), false);
        EXPECT_EQ(c.measureText("test"), 0) << size;
        odd->release();
    }
    EXPECT_EQ(inkBox(c).count, 0);
}

TEST_F(CairoTextTest, TextInRectangleIsClippedToIt) {
    COffscreenContext c(nullptr, 200, 40);
    c.setTextFont(courier, 0, -1);
    // Unclipped, this string would run far past x 60, so ink bounded by 10 and 60 shows the
    // rectangle clips it.
    c.drawTextIn("a long line of text that does not fit", CRectangle(10, 0, 60, 40), kAlignLeft,
                 true);
    InkBox box = inkBox(c);
    ASSERT_GT(box.count, 0);
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 60);
}

using CairoImageTest = GdiplusSession;

TEST_F(CairoImageTest, OffscreenImagesDrawWithAlphaAndSourceOffset) {
    COffscreenContext source(nullptr, 8, 8);
    source.setFillColour(kRed);
    // The source is red over x 0..3 and green over x 4..7.
    source.fillRectangle(CRectangle(0, 0, 4, 8));
    source.setFillColour(kGreen);
    source.fillRectangle(CRectangle(4, 0, 8, 8));

    COffscreenContext target(nullptr, 20, 20);
    target.setFillColour(kBlue);
    target.fillRectangle(CRectangle(0, 0, 20, 20));
    // The right half only, at (10, 10).
    source.getBitmap()->drawBitmap(&target, CRectangle(10, 10, 14, 18), CPosition(4, 0));
    EXPECT_EQ(colourAt(target, 10, 10), kGreen);
    EXPECT_EQ(colourAt(target, 13, 17), kGreen);
    EXPECT_EQ(colourAt(target, 14, 10), kBlue);
    EXPECT_EQ(colourAt(target, 9, 10), kBlue);

    // Red at alpha 128 over blue gives red about 255 * 128 / 255 = 128 and blue about 255 - 128 =
    // 127.
    source.getBitmap()->drawBitmapAlpha(&target, CRectangle(0, 0, 4, 4), CPosition(), 128);
    CRgbaColour mixed = colourAt(target, 1, 1);
    EXPECT_NEAR(mixed.red, 128, 2);
    EXPECT_NEAR(mixed.blue, 127, 2);
}

TEST_F(CairoImageTest, UnusableSizesMakeEmptyImages) {
    // A zero width, a negative height, a NaN width and a million-pixel width each leave the image
    // with width 0 and no platform image.
    for (auto [w, h] : {std::pair{0.0, 5.0}, {5.0, -1.0}, {std::nan(""), 5.0}, {1e6, 5.0}}) {
        CBitmap b(w, h);
        EXPECT_EQ(b.bitmapWidth(), 0) << w << "x" << h;
        EXPECT_EQ(b.platformImage(), nullptr);
    }
    CBitmap fine(6, 4);
    EXPECT_EQ(fine.bitmapWidth(), 6);
    EXPECT_EQ(colourAt(&fine, 5, 3).alpha, 0);  // fully transparent
}

TEST_F(CairoImageTest, PngFilesLoadAndBadOnesLeaveTheImageEmpty) {
    std::string dir = ::testing::TempDir();
    std::string png = dir + "/velmarch_cairo_test.png", junk = dir + "/velmarch_cairo_junk.png";
    {
        // The context lives in its own scope, so it is gone before the file is read back.
        COffscreenContext c(nullptr, 7, 5);
        c.setFillColour(kRed);
        c.fillRectangle(CRectangle(0, 0, 7, 5));
        ASSERT_EQ(cairo_surface_write_to_png(platform::bitmapSurface(c.getBitmap()), png.c_str()),
                  CAIRO_STATUS_SUCCESS);
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a png", f);
        std::fclose(f);
    }
    // The image starts from an empty resource reference and gets its pixels only from the file.
    CBitmap image(CResourceRef{});
    ASSERT_TRUE(image.readImageFile(png.c_str()));
    EXPECT_EQ(image.bitmapWidth(), 7);
    EXPECT_EQ(image.bitmapHeight(), 5);
    EXPECT_EQ(colourAt(&image, 6, 4), kRed);

    // A failed load empties the image, so width falls from 7 to 0; a missing file, an empty path
    // and a null path all return false too.
    EXPECT_FALSE(image.readImageFile(junk.c_str()));
    EXPECT_EQ(image.bitmapWidth(), 0);
    EXPECT_FALSE(image.readImageFile((dir + "/no such file.png").c_str()));
    EXPECT_FALSE(image.readImageFile(""));
    EXPECT_FALSE(image.readImageFile(nullptr));
    unlink(png.c_str());
    unlink(junk.c_str());
}

}  // namespace
}  // namespace toolkit_test
