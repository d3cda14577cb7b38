// The script view in an open editor: what the client's onDraw paints and
// the drawing functions it uses, the mouse reaching the client, and a
// client that throws or draws at coordinates no integer holds.
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "editor/cvesteditor.h"
#include "fixtures.h"
#include "platform/module.h"
#include "vsthost/editorwindow.h"

namespace editor_test {
namespace {

// Adds two helpers to EditorTest: open puts the editor into the host window and returns its single
// child view, and repaint forces a full synchronous paint and captures the pixels.
class ViewTest : public EditorTest {
protected:
    // Opens the editor and lets it paint once.
    HWND open(Plugin& p) {
        // effEditOpen must answer 1, and the view is then looked for as the host window's only
        // child.
        EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
        std::vector<HWND> children = childrenOf(host);
        // No child, or more than one, gives nullptr, which every caller checks with ASSERT_NE
        // before it uses the window.
        if (children.size() != 1) return nullptr;
        // UpdateWindow sends the first WM_PAINT at once, so the client's draw has already run when
        // open returns; the tests' checks on captured values and draw counts rely on this.
        UpdateWindow(children[0]);
        pump();
        return children[0];
    }
    // Paints the whole view again and reads what the window shows.
    static vsthost::Capture repaint(HWND window) {
        // FALSE leaves the background unerased, so the capture shows only what the paint itself
        // puts there, and UpdateWindow paints synchronously before the capture is taken.
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        vsthost::Capture capture;
        // A failed capture is reported but the test goes on with whatever the capture holds, so
        // the callers' size checks fail next.
        EXPECT_TRUE(vsthost::EditorWindow::captureWindow(window, capture));
        return capture;
    }
};

TEST_F(ViewTest, OnDrawPaintsItsFigureOverTheBlackFrame) {
    Client c;
    Plugin p(c);
    c.draw = [](CVeST* s, double, double) {
        // 300 keeps its low byte: red 44.
        VeSTSetFillColour(s, 300, 0, 0, 255);
        // Corners (100,100) and (200,150) with the last argument 1 fill the rectangle; the checks
        // below show the left and top edges are included and the right and bottom ones excluded,
        // giving 100 x 50 = 5000 pixels.
        VeSTDrawRectangle(s, 100, 100, 200, 150, 1);
        VeSTSetFillColour(s, 0, 255, 0, 255);
        // A green band over the bottom 40 rows, from y 300 to the view's 340 edge.
        VeSTDrawRectangle(s, 0, 300, 340, 340, 1);
    };
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    // The client logs each draw with the view size it was given, and open has already painted at
    // least once.
    EXPECT_GE(c.count("draw 340x340"), 1u);
    vsthost::Capture shown = repaint(window);
    ASSERT_EQ(shown.width, 340);
    ASSERT_EQ(shown.height, 340);
    EXPECT_EQ(shown.at(150, 120), 0x2C0000u);
    EXPECT_EQ(shown.at(100, 100), 0x2C0000u);
    // One column left of the rectangle is still the frame's black.
    EXPECT_EQ(shown.at(99, 120), 0u);
    // Row 150 is the bottom coordinate itself, so it stays black.
    EXPECT_EQ(shown.at(150, 150), 0u);
    EXPECT_EQ(shown.at(170, 320), 0x00FF00u);
    // No more and no fewer than 100 x 50 pixels carry the red, so the rectangle is neither widened
    // nor clipped.
    EXPECT_EQ(shown.count(0x2C0000u), 100u * 50u);
    // The current draw target lives only during the paint.
    EXPECT_EQ(p.shell->drawContext, nullptr);
}

TEST_F(ViewTest, WithoutOnDrawTheFramesBlackBackgroundShows) {
    Client c;
    Plugin p(c, false);
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    vsthost::Capture shown = repaint(window);
    ASSERT_EQ(shown.width, 340);
    // With no draw, all 340 x 340 pixels are the frame's black.
    EXPECT_EQ(shown.count(0), 340u * 340u);
}

TEST_F(ViewTest, DrawingFunctionsAnswerOnlyDuringThePaint) {
    Client c;
    Plugin p(c);
    // Most fields start at -1, which the functions are not expected to return, so a draw that
    // never ran fails the checks below.
    struct Seen {
        int32_t line = -1, fonts[3] = {-1, -1, -1}, size = -1, read = -1, rgba[4] = {};
        double width = -1;
        size_t cached = 0;
    } seen;
    // dynamic_cast gives nullptr if the shell's editor is not a CVeSTEditor, and the assertion
    // stops the test before draw uses it.
    CVeSTEditor* editor = dynamic_cast<CVeSTEditor*>(p.shell->getEditor());
    ASSERT_NE(editor, nullptr);
    c.draw = [&](CVeST* s, double, double) {
        // A bitwise & of the two answers is 1 only if both the move and the line answer 1.
        seen.line = VeSTMovePenTo(s, 1, 1) & VeSTDrawLineTo(s, 20, 1);
        seen.fonts[0] = VeSTSetFont(s, "Courier New", 12, 0);
        // The same face in other letter case still gives one cache entry, read on the next line.
        seen.fonts[1] = VeSTSetFont(s, "courier NEW", 12, 0);
        seen.cached = editor->fontCache().size();
        seen.size = VeSTGetFontSize(s);
        seen.width = VeSTMeasureText(s, "abc");
        seen.fonts[2] = VeSTSetFont(s, "No Such Face Anywhere", 12, 0);
        // Pixel (5,5) lies on the untouched frame, so it reads red 0 with alpha 255.
        seen.read = VeSTReadPixel(s, 5, 5, &seen.rgba[0], &seen.rgba[1], &seen.rgba[2],
                                  &seen.rgba[3]);
    };
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seen.line, 1);
    EXPECT_EQ(seen.fonts[0], 1);
    EXPECT_EQ(seen.fonts[1], 1);
    EXPECT_EQ(seen.fonts[2], 1);  // a missing face shows only when text is drawn
    EXPECT_EQ(seen.cached, 1u);   // one description for the face in any case
    EXPECT_EQ(seen.size, 12);
    EXPECT_GT(seen.width, 0.0);
    EXPECT_EQ(seen.read, 1);
    EXPECT_EQ(seen.rgba[0], 0);
    EXPECT_EQ(seen.rgba[3], 255);
    // Later paints find their fonts in the cache.
    repaint(window);
    // Two, not four: the second paint adds no entries, so the Courier New face and the missing
    // face set in the first paint are both found again.
    EXPECT_EQ(editor->fontCache().size(), 2u);

    // Outside the paint, for instance in a mouse handler, nothing draws.
    int32_t outside[4] = {-1, -1, -1, -1};
    double measured = -1;
    c.mouseDown = [&](CVeST* s, double, double, int32_t) {
        outside[0] = VeSTDrawLineTo(s, 5, 5);
        outside[1] = VeSTSetFont(s, "Arial", 10, 0);
        outside[2] = VeSTReadPixel(s, 1, 1, nullptr, nullptr, nullptr, nullptr);
        outside[3] = VeSTSetTextColour(s, 1, 2, 3, 4);
        measured = VeSTMeasureText(s, "abc");
    };
    // SendMessageW runs the handler before it returns, so outside is filled by the time it is
    // checked; the button up releases the capture that the press takes.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    for (int32_t r : outside) EXPECT_EQ(r, 0);
    EXPECT_EQ(measured, 0.0);
    // Called straight on the shell, with no message being handled, drawing also answers 0.
    EXPECT_EQ(VeSTDrawLineTo(p.shell, 5, 5), 0);
}

TEST_F(ViewTest, BitmapSlotsLoadAndDrawTheirImages) {
    Client c;
    Plugin p(c);
    BitmapSlot* stripes = VeSTBitmapNew();
    BitmapSlot* named = VeSTBitmapNew();
    BitmapSlot* missing = VeSTBitmapNew();
    BitmapSlot* file = VeSTBitmapNew();
    BitmapSlot* empty = VeSTBitmapNew();

    // A picture file of the test's own: 6 x 5, yellow.
    vsthost::Capture picture;
    picture.width = 6;
    picture.height = 5;
    // 30 is 6 x 5 pixels, all of one colour.
    picture.pixels.assign(30, 0xFFFF00u);
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "velmarch_editor_test.png";
    ASSERT_TRUE(vsthost::savePng(picture, path));

    void* ownModule = platformModuleHandle();
    // The resource loads read from the module set here, so resourceModule is put in place for them
    // and the test's own handle restored afterwards.
    platformSetModuleHandle(resourceModule);
    EXPECT_EQ(VeSTBitmapLoadResourceId(stripes, 101), 1);
    EXPECT_EQ(VeSTBitmapLoadResourceName(named, "STRIPES"), 1);
    // missing first loads 101, so the failing 999 load that follows is checked on a slot that held
    // an image; its width then reads 0.
    EXPECT_EQ(VeSTBitmapLoadResourceId(missing, 101), 1);
    EXPECT_EQ(VeSTBitmapLoadResourceId(missing, 999), 0);  // drops what it held
    platformSetModuleHandle(ownModule);
    EXPECT_EQ(VeSTBitmapWidth(stripes), 4.0);
    EXPECT_EQ(VeSTBitmapHeight(named), 3.0);
    EXPECT_EQ(VeSTBitmapWidth(missing), 0.0);
    EXPECT_EQ(VeSTBitmapLoadFile(file, path.c_str()), 1);
    EXPECT_EQ(VeSTBitmapWidth(file), 6.0);
    EXPECT_EQ(VeSTBitmapHeight(file), 5.0);
    EXPECT_EQ(VeSTBitmapLoadFile(empty, (path + ".none").c_str()), 0);
    // The file is deleted before the paint, so the yellow seen at (22,22) shows the slot keeps its
    // image loaded.
    std::remove(path.c_str());

    int32_t drawn[3] = {-1, -1, -1};
    c.draw = [&](CVeST* s, double, double) {
        // The destination from (10,10) to (14,13) is exactly the stripes' 4 x 3.
        drawn[0] = VeSTBitmapDraw(stripes, s, 10, 10, 14, 13, 0, 0);
        // From (20,20) to (26,25) is the picture's 6 x 5 at alpha 255; (26,22) just right of it
        // stays black, so the right edge is excluded as for rectangles.
        drawn[1] = VeSTBitmapDrawAlpha(file, s, 20, 20, 26, 25, 0, 0, 255);
        // The slot whose file load failed draws nothing and answers 0.
        drawn[2] = VeSTBitmapDraw(empty, s, 0, 0, 4, 4, 0, 0);
    };
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    vsthost::Capture shown = repaint(window);
    EXPECT_EQ(drawn[0], 1);
    EXPECT_EQ(drawn[1], 1);
    EXPECT_EQ(drawn[2], 0);
    ASSERT_EQ(shown.width, 340);
    EXPECT_EQ(shown.at(10, 10), 0xDC1E28u);  // the stripes' red top row
    EXPECT_EQ(shown.at(12, 12), 0x1E28D2u);  // and blue bottom row
    EXPECT_EQ(shown.at(22, 22), 0xFFFF00u);
    EXPECT_EQ(shown.at(26, 22), 0u);

    // Every slot frees with 1, whether or not it holds an image.
    for (BitmapSlot* slot : {stripes, named, missing, file, empty}) EXPECT_EQ(VeSTBitmapFree(slot), 1);
}

TEST_F(ViewTest, MouseMessagesReachTheClientInViewCoordinates) {
    Client c;
    Plugin p(c);
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    // Comparisons ignore kModAlt, and every other bit must match exactly.
    auto buttons = [&] { return c.lastButtons & ~InputBits::kModAlt; };

    // The coordinates arrive unchanged and MK_SHIFT becomes kModShift.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 40));
    EXPECT_EQ(c.log.back(), "down");
    EXPECT_EQ(c.lastX, 30);
    EXPECT_EQ(c.lastY, 40);
    EXPECT_EQ(buttons(), InputBits::kButtonLeft | InputBits::kModShift);
    EXPECT_EQ(GetCapture(), window);
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(35, 45));
    EXPECT_EQ(c.log.back(), "move");
    EXPECT_EQ(c.lastX, 35);
    // Without MK_SHIFT in the move's flags, the shift bit is gone.
    EXPECT_EQ(buttons(), InputBits::kButtonLeft);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(36, 46));
    EXPECT_EQ(c.log.back(), "up");
    EXPECT_EQ(c.lastY, 46);
    EXPECT_EQ(GetCapture(), nullptr);

    // A double click adds its bit to the press only.
    SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 40));
    EXPECT_EQ(buttons(), InputBits::kButtonLeft | InputBits::kButtonDouble);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(c.log.back(), "up");
    // The release after a double click does not carry kButtonDouble.
    EXPECT_EQ(c.lastButtons & InputBits::kButtonDouble, 0);
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 300));
    EXPECT_EQ(buttons(), InputBits::kButtonRight);
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(300, 300));
}

TEST_F(ViewTest, AThrowingClientDoesNotUnwindIntoTheSystem) {
    Client c;
    Plugin p(c);
    bool throwOnDraw = false;
    c.draw = [&](CVeST*, double, double) {
        if (throwOnDraw) throw std::runtime_error("draw");
    };
    // Every press throws.
    c.mouseDown = [](CVeST*, double, double, int32_t) { throw std::runtime_error("press"); };
    HWND window = open(p);
    ASSERT_NE(window, nullptr);

    // The press returns 0 from the window procedure and the log shows the client was reached, so
    // the exception did not pass through SendMessageW.
    EXPECT_EQ(SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)), 0);
    // A press whose handler throws takes no capture.
    EXPECT_NE(GetCapture(), window);
    EXPECT_EQ(c.log.back(), "down");

    throwOnDraw = true;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    RECT invalid;
    // FALSE means the window has no update region left after the paint whose draw threw.
    EXPECT_FALSE(GetUpdateRect(window, &invalid, FALSE));  // the paint was ended
    EXPECT_EQ(p.shell->drawContext, nullptr);
    throwOnDraw = false;
    // After the throw the view still paints: one more repaint logs exactly one more draw.
    size_t draws = c.count("draw");
    repaint(window);
    EXPECT_EQ(c.count("draw"), draws + 1);
}

TEST_F(ViewTest, CoordinatesNoIntegerHoldsAreDrawnClamped) {
    Client c;
    Plugin p(c);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int32_t answers = 0;
    c.draw = [&](CVeST* s, double, double) {
        VeSTSetFillColour(s, 0, 0, 255, 255);
        VeSTSetPenColour(s, 0, 0, 255, 255);
        // All six calls answer 1 despite NaN, infinities and values far beyond int32, so answers
        // sums to 6.
        answers = VeSTMovePenTo(s, nan, 1e300) + VeSTDrawLineTo(s, -1e300, inf) +
                  VeSTDrawEllipse(s, nan, nan, 1e20, -1e20, 2) +
                  VeSTDrawRectangle(s, -inf, 5, 1e300, nan, 2) + VeSTDrawPixel(s, nan, 1e300, 1, 2, 3, 255) +
                  VeSTDrawTextAt(s, "x", 1e300, nan, 1);
        // A white 10 x 10 square drawn after those calls; white at (5,5) shows that drawing still
        // works afterwards.
        VeSTSetFillColour(s, 255, 255, 255, 255);
        VeSTDrawRectangle(s, 0, 0, 10, 10, 1);
    };
    HWND window = open(p);
    ASSERT_NE(window, nullptr);
    vsthost::Capture shown = repaint(window);
    EXPECT_EQ(answers, 6);
    ASSERT_EQ(shown.width, 340);
    EXPECT_EQ(shown.at(5, 5), 0xFFFFFFu);  // painting went on afterwards
}

}  // namespace
}  // namespace editor_test
