// The runtime's graphics state: font selection with its fallback request,
// image slots released with the object, and the locale-free number text the
// display draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "draw_targets.h"
#include "scripts.h"
#include "shell/vestimages.h"

using namespace testing_runtime;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PlainScript : TKelvrix {
    PlainScript() { registerLiteral(10000, "Courier New"); }
};

// Font requests as setFont makes them, answered as told.
struct FontRequest {
    std::string face;
    int32_t size;
    int32_t flags;
};
std::vector<FontRequest> fontRequests;
int32_t fontAnswer = 0;
int32_t recordFont(CVeST*, const char* face, int32_t size, int32_t flags) {
    fontRequests.push_back({face, size, flags});
    return fontAnswer;
}

TEST(SetFont, DuringAPaintTheFaceIsAskedForOnceAtTheWholeSize) {
    Instance in;
    CVeST* shell = in.script->shell;
    RecordingTarget target;
    in.script->registerLiteral(10000, "Courier New");
    {
        Painting paint(shell, target);
        in.script->setFont(0, 10000, 0.85 * 13.0, 0);
    }
    EXPECT_EQ(target.calls, std::vector<std::string>{"font Courier New 11 0"});
    EXPECT_EQ(in.script->fontHeight, 0.85 * 13.0 / 0.85);  // 12.999999999999998
    EXPECT_NEAR(in.script->fontHeight, 13.0, 1e-12);
    const CKelvrixFont& font = in.script->fonts.at(0);
    EXPECT_EQ(font.face, "Courier New");
    EXPECT_EQ(font.size, 0.85 * 13.0);
    EXPECT_EQ(font.flags, 0);

    // A face the platform may lack is still taken: no fallback.
    in.script->registerLiteral(7, "No Such Face");
    target.clear();
    {
        Painting paint(shell, target);
        in.script->setFont(2, 7, 20.0, 3);
    }
    EXPECT_EQ(target.calls, std::vector<std::string>{"font No Such Face 20 3"});
}

struct SizeCase {
    double size;
    double recorded;  // the slot's size
    int32_t asked;    // the size asked of the draw context
    double height;    // fontHeight
};

TEST(SetFont, SizesBelowOneAreRaisedAfterTheLineHeightIsTaken) {
    PlainScript s;
    s.selectFont = recordFont;
    fontAnswer = 1;
    const SizeCase cases[] = {
        {0.5, 1.0, 1, 0.5 / 0.85},
        {1.6, 1.6, 1, 1.6 / 0.85},
        {12.99996, 12.99996, 13, 12.99996 / 0.85},  // toInt, not truncation
        {-4.0, 1.0, 1, -4.0 / 0.85},
        {kNaN, 1.0, 1, 0.0},
        {kInf, 0.0, 0, 0.0},
    };
    for (const SizeCase& c : cases) {
        fontRequests.clear();
        s.setFont(1, 10000, c.size, 0);
        ASSERT_EQ(fontRequests.size(), 1u) << c.size;
        EXPECT_EQ(fontRequests[0].size, c.asked) << c.size;
        EXPECT_EQ(s.fonts.at(1).size, c.recorded) << c.size;
        EXPECT_EQ(s.fontHeight, c.height) << c.size;
    }
}

TEST(SetFont, ARefusedRequestIsRepeatedForVerdanaAndTheSlotIsStillRecorded) {
    PlainScript s;
    s.selectFont = recordFont;
    fontAnswer = 0;
    fontRequests.clear();
    s.setFont(4, 10000, 0.85 * 13.0, 2);
    ASSERT_EQ(fontRequests.size(), 2u);
    EXPECT_EQ(fontRequests[0].face, "Courier New");
    EXPECT_EQ(fontRequests[1].face, "verdana");
    EXPECT_EQ(fontRequests[1].size, 11);
    EXPECT_EQ(fontRequests[1].flags, 2);
    EXPECT_EQ(s.fonts.at(4).face, "Courier New");
    EXPECT_NEAR(s.fontHeight, 13.0, 1e-12);

    // An id without a text asks for an empty face.
    fontRequests.clear();
    s.setFont(4, 555, 9.0, 0);
    EXPECT_EQ(fontRequests.at(0).face, "");
    EXPECT_EQ(s.fonts.at(4).face, "");
}

TEST(SetFont, WithoutAShellOrOutsideAPaintNothingIsDrawnButTheSlotIsKept) {
    PlainScript alone;  // no shell: both requests are refused
    alone.setFont(0, 10000, 0.85 * 13.0, 0);
    EXPECT_EQ(alone.fonts.at(0).face, "Courier New");
    EXPECT_NEAR(alone.fontHeight, 13.0, 1e-12);

    Instance in;
    RecordingTarget target;  // never the draw context
    in.script->registerLiteral(10000, "Courier New");
    in.script->setFont(0, 10000, 11.05, 0);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(in.script->fonts.size(), 1u);

    // Fonts outlive a reset.
    in.dispatch(effOpen);
    EXPECT_EQ(in.script->fonts.at(0).size, 11.05);
}

struct CountedImage final : VeSTImage {
    int* alive;
    explicit CountedImage(int* alive) : alive(alive) { ++*alive; }
    void release() override {
        --*alive;
        delete this;
    }
    double width() override { return 4.0; }
    double height() override { return 4.0; }
    VeSTColour keyColour() override { return 0; }
    void setKeyColour(VeSTColour) override {}
    bool ignoresAlpha() override { return false; }
    void setIgnoreAlpha(bool) override {}
};

TEST(Images, EverySlotReleasesItsImageWhenTheObjectEnds) {
    int alive = 0;
    {
        PlainScript s;
        for (int32_t n : {3, -1, 70}) {
            BitmapSlot* slot = VeSTBitmapNew();
            ASSERT_NE(slot, nullptr);
            slot->image = new CountedImage(&alive);
            s.images[n] = slot;
        }
        s.images[5] = VeSTBitmapNew();  // empty slot
        s.reset();                     // keeps them
        EXPECT_EQ(s.images.size(), 4u);
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 0);  // and ASan sees no slot leak
}

struct TextCase {
    double value;
    int32_t decimals;
    const char* text;
};

TEST(NumberText, FixedDecimalsWithAPointAndBoundedForAnyDouble) {
    const TextCase cases[] = {
        {86.1328125, 2, "86.13"},
        {-0.001, 2, "-0.00"},
        {20200828.0, 0, "20200828"},
        {30870.0, 0, "30870"},
        {1.5, -1, "1.500000"},  // a negative count means printf's default
        {kInf, 2, "inf"},
        {-kInf, 0, "-inf"},
        {kNaN, 2, "nan"},
        {-kNaN, 2, "nan"},
        {1e300, 2, "1.00e+300"},
        {-std::numeric_limits<double>::max(), 2, "-1.80e+308"},
        {std::ldexp(1.0, 838), 2, "1.83e+252"},  // 253 digits: 256 characters as fixed text
        {1.0, 100000, "1.00000000000000000e+00"},
    };
    for (const TextCase& c : cases) {
        char text[256];
        size_t length = formatFixed(c.value, c.decimals, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_EQ(length, std::string(c.text).size());
    }
    // The longest fixed text that fits: 255 characters (2^834 has 252 digits).
    char text[256];
    EXPECT_EQ(formatFixed(std::ldexp(1.0, 834), 2, text, sizeof text), 255u);
    EXPECT_EQ(std::string(text).substr(0, 3), "114");
    EXPECT_EQ(std::string(text).substr(249), "184.00");

    // Too small for any form: an empty text, still terminated.
    char tiny[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(formatFixed(12345.0, 2, tiny, sizeof tiny), 0u);
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(formatFixed(-kInf, 2, tiny, sizeof tiny), 3u);
    EXPECT_STREQ(tiny, "-in");
}

}  // namespace
