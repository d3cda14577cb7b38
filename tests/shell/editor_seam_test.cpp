// The shell's side of the editor: creating one through the installed
// services, redraw and size through its link, the drawing functions'
// forwarding to the paint's draw target, and the bitmap slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "shell/vestdrawing.h"
#include "shell/vesteditorlink.h"
#include "shell/vestimages.h"

using namespace testing_shell;

namespace {

// Points at the client's log only while the second editor test closes its shell, so the fake
// editor's destructor can record when it runs; left null everywhere else, so deletions in other
// tests record nothing.
std::vector<std::string>* eventLog = nullptr;

// Stands in for both sides the shell sees: it is handed to the shell as the AEffEditor through
// setEditor, and the shell calls it as the VeSTEditorLink for redraw and size. The close test
// expects its deletion to come before the client's onDestroy.
struct FakeEditor : AEffEditor, VeSTEditorLink {
    explicit FakeEditor(CVeST* shell) : AEffEditor(shell) {}
    ~FakeEditor() override {
        if (eventLog) eventLog->push_back("editor deleted");
    }
    // Pre-increments and then compares, so every redraw counts once and answers true; after one
    // VeSTRedraw the count is 1.
    bool redrawView() override { return ++redraws > 0; }
    // Reports 340 by 200 whatever size was passed at creation (340 by 340), so the test can tell
    // that the size comes from the link and not from the creation arguments.
    void editorSize(int32_t& width, int32_t& height) override { width = 340, height = 200; }
    int redraws = 0;
};

// Counts its live instances in a shared counter: construction adds one and release subtracts one
// before deleting itself. A count of zero therefore means each image handed to a slot has been
// released.
struct FakeImage final : VeSTImage {
    double w, h;
    int* alive;
    VeSTColour key = 0;
    bool ignore = false;
    FakeImage(double w, double h, int* alive) : w(w), h(h), alive(alive) { ++*alive; }
    void release() override {
        --*alive;
        delete this;
    }
    double width() override { return w; }
    double height() override { return h; }
    VeSTColour keyColour() override { return key; }
    void setKeyColour(VeSTColour c) override { key = c; }
    bool ignoresAlpha() override { return ignore; }
    void setIgnoreAlpha(bool i) override { ignore = i; }
};

// Live FakeImage count; the bitmap test resets it to 0 before it starts.
int imagesAlive = 0;

// Entries in order: create an editor, load from a file, load by resource id, and a null loader by
// name. The bitmap test relies on the null entry so that a load by name fails.
const VeSTEditorServices kServices = {
    [](CVeST* shell, int32_t, int32_t) -> VeSTEditorLink* {
        auto* editor = new FakeEditor(shell);
        // Registers the editor with the shell before returning it; getEditor in the test then
        // gives back this same object, so the cast there is valid.
        shell->setEditor(editor);
        return editor;
    },
    // A file name gives an image of that many pixels square; "" gives none.
    [](const char* path) -> VeSTImage* {
        // atof reads the leading number: "4" gives a 4 by 4 image and "0" gives a 0 by 0 image,
        // which the slot must refuse.
        double side = std::atof(path);
        return *path ? new FakeImage(side, side, &imagesAlive) : nullptr;
    },
    [](int32_t id) -> VeSTImage* { return new FakeImage(id + 0.75, 2, &imagesAlive); },
    nullptr,
};

// Installs the services for its scope and installs null on exit, so tests that follow see no
// services and create no editor.
struct WithServices {
    WithServices() { VeSTInstallEditorServices(&kServices); }
    ~WithServices() { VeSTInstallEditorServices(nullptr); }
};

// Opens one instance with the logging client and the fake host, using 1 program and 1 parameter as
// the shell tests read those arguments.
struct Shell {
    FakeHost host;
    LoggingClient client;
    CVeST* shell;
    Shell() {
        VeSTCallbacks table = LoggingClient::table();
        shell = VeSTCreate(&client, &table, &FakeHost::callback, 1, 1);
    }
    ~Shell() {
        if (shell) close();
    }
    void close() {
        AEffect* e = VeSTGetAEffect(shell);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        // effClose frees the shell, so the pointer is cleared; this keeps the destructor from
        // closing the instance a second time.
        shell = nullptr;
    }
};

// Writes every call it receives as text.
struct RecordingTarget : VeSTDrawTarget {
    std::vector<std::string> calls;
    void add(const std::string& s) { calls.push_back(s); }
    void setSmoothing(int32_t m) override { add("smoothing " + std::to_string(m)); }
    void setTextColour(VeSTColour c) override { add("text " + std::to_string(c)); }
    void setFillColour(VeSTColour c) override { add("fill " + std::to_string(c)); }
    void setPenColour(VeSTColour c) override { add("pen " + std::to_string(c)); }
    // 7.5 per character, so measuring "abcd" gives 30.
    double measureText(const char* t) override { return 7.5 * static_cast<double>(strlen(t)); }
    int32_t fontSize() override { return 11; }
    void movePenTo(double x, double y) override { add("move " + num(x) + " " + num(y)); }
    void drawLineTo(double x, double y) override { add("line " + num(x) + " " + num(y)); }
    void drawArc(double, double, double, double, float s, float e, int32_t st) override {
        add("arc " + num(s) + " " + num(e) + " " + std::to_string(st));
    }
    void drawRectangle(double, double, double, double, int32_t) override { add("rect"); }
    void drawEllipse(double, double, double, double, int32_t) override { add("ellipse"); }
    void drawTextInBox(const char* t, double, double, double, double, int32_t a) override {
        add(std::string("box ") + t + " " + std::to_string(a));
    }
    void drawTextAt(const char* t, double, double, bool aa) override {
        add(std::string("at ") + t + (aa ? " aa" : ""));
    }
    void drawTextAligned(const char* t, double, double, double, double, int32_t, bool) override {
        add(std::string("aligned ") + t);
    }
    void drawPixel(double, double, VeSTColour c) override { add("pixel " + std::to_string(c)); }
    // Always answers the colour packed from 1, 2, 3, 255, so the test can check that VeSTReadPixel
    // unpacks it into separate channels.
    VeSTColour readPixel(double, double) override { return VeSTPackColour(1, 2, 3, 255); }
    void setFont(const char* f, int32_t size, int32_t style) override {
        add(std::string("font ") + f + " " + std::to_string(size) + " " + std::to_string(style));
    }
    // Records the image's width, the mode and the alpha; the slot test uses these values to tell
    // which draw function was called.
    void drawImage(VeSTImage& image, double, double, double, double, double, double,
                   ImageMode mode, uint8_t alpha) override {
        add("image " + num(image.width()) + " " + std::to_string(mode) + " " +
            std::to_string(alpha));
    }
};

}  // namespace

// Without installed services, each editor call is refused and the size outputs are left as they
// were, so w stays -1.
TEST(EditorSeam, WithoutServicesNoEditorIsCreated) {
    Shell s;
    EXPECT_EQ(VeSTCreateEditor(s.shell, 340, 340), 0);
    EXPECT_EQ(VeSTGetAEffect(s.shell)->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(VeSTRedraw(s.shell), 0);
    int32_t w = -1, h = -1;
    EXPECT_EQ(VeSTGetEditorSize(s.shell, &w, &h), 0);
    EXPECT_EQ(w, -1);
}

TEST(EditorSeam, CreatedEditorIsAnnouncedRedrawnAndDeletedBeforeTheClient) {
    WithServices services;
    Shell s;
    ASSERT_EQ(VeSTCreateEditor(s.shell, 340, 340), 1);
    EXPECT_NE(VeSTGetAEffect(s.shell)->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(VeSTRedraw(s.shell), 1);
    // One VeSTRedraw raised the count from 0 to 1, so the shell reached the editor's link exactly
    // once.
    EXPECT_EQ(static_cast<FakeEditor*>(s.shell->getEditor())->redraws, 1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(VeSTGetEditorSize(s.shell, &w, &h), 1);
    EXPECT_EQ(w, 340);
    EXPECT_EQ(h, 200);
    // A null shell is refused even when services are installed.
    EXPECT_EQ(VeSTGetEditorSize(nullptr, &w, &h), 0);

    // The editor's window calls into the client, so it must be gone before
    // the client is.
    eventLog = &s.client.log;
    // Closing with eventLog set makes "editor deleted" the second-to-last log entry, just before
    // the onDestroy that ends the client.
    s.close();
    // Cleared before s goes away, so the pointer never outlives the log it points into.
    eventLog = nullptr;
    ASSERT_GE(s.client.log.size(), 2u);
    EXPECT_EQ(s.client.log[s.client.log.size() - 2], "editor deleted");
    EXPECT_EQ(s.client.log.back(), "onDestroy");
}

TEST(DrawingFunctions, OutsideAPaintOrWithoutShellNothingIsDrawn) {
    Shell s;
    // Another instance is painting: its target must not see calls made for
    // this one or for no shell.
    Shell painting;
    RecordingTarget target;
    // The target is set directly on another instance; each refused call below proves that the
    // drawing functions use the given shell's own drawContext.
    painting.shell->drawContext = &target;
    for (CVeST* shell : {static_cast<CVeST*>(nullptr), s.shell}) {
        EXPECT_EQ(VeSTSetPenColour(shell, 1, 2, 3, 4), 0);
        EXPECT_EQ(VeSTDrawLineTo(shell, 1, 1), 0);
        EXPECT_EQ(VeSTMeasureText(shell, "abc"), 0.0);
        EXPECT_EQ(VeSTGetFontSize(shell), 0);
        EXPECT_EQ(VeSTSetFont(shell, "Courier New", 11, 0), 0);
        int32_t r = -1;
        // A refused read leaves its outputs untouched, so r keeps -1.
        EXPECT_EQ(VeSTReadPixel(shell, 0, 0, &r, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(r, -1);
    }
    EXPECT_TRUE(target.calls.empty());
    // Cleared before target goes out of scope, so the shell is closed without a pointer to it.
    painting.shell->drawContext = nullptr;
}

TEST(DrawingFunctions, DuringAPaintEachCallReachesTheTarget) {
    Shell s;
    RecordingTarget target;
    s.shell->drawContext = &target;
    EXPECT_EQ(VeSTSetTextColour(s.shell, 300, 0, 0, 255), 1);  // 300 keeps its low byte: 44
    EXPECT_EQ(VeSTSetPenColour(s.shell, 0, 0, 255, 127), 1);
    // Packing puts red in the low byte and alpha in the top byte: -1 keeps 255 in red, and alpha 0
    // adds nothing, so the target sees 255.
    EXPECT_EQ(VeSTSetFillColour(s.shell, -1, 0, 0, 0), 1);
    EXPECT_EQ(VeSTSetSmoothing(s.shell, 3), 1);
    EXPECT_EQ(VeSTMovePenTo(s.shell, 0.5, 1), 1);
    EXPECT_EQ(VeSTDrawLineTo(s.shell, 339, 0), 1);
    EXPECT_EQ(VeSTDrawArc(s.shell, 0, 0, 10, 10, 0.25, 1e300, 1), 1);
    EXPECT_EQ(VeSTDrawTextInRect(s.shell, "test30", 0, 0, 100, 13, 1, 0), 1);
    EXPECT_EQ(VeSTDrawTextAt(s.shell, "x", 1, 2, 1), 1);
    // With null text the call still answers 1, but nothing reaches the target: the expected list
    // holds only one box.
    EXPECT_EQ(VeSTDrawTextInRect(s.shell, nullptr, 0, 0, 1, 1, 0, 0), 1);
    // A null font name reaches the target as an empty name, which is why the expected text has two
    // spaces.
    EXPECT_EQ(VeSTSetFont(s.shell, nullptr, 11, 2), 1);
    // All four channels at 255 set all 32 bits: 4294967295.
    EXPECT_EQ(VeSTDrawPixel(s.shell, 1, 1, 255, 255, 255, 255), 1);
    EXPECT_EQ(VeSTMeasureText(s.shell, "abcd"), 30.0);
    EXPECT_EQ(VeSTGetFontSize(s.shell), 11);
    int32_t r = 0, g = 0, b = 0, a = 0;
    EXPECT_EQ(VeSTReadPixel(s.shell, 5, 5, &r, &g, &b, &a), 1);
    EXPECT_EQ((std::vector<int32_t>{r, g, b, a}), (std::vector<int32_t>{1, 2, 3, 255}));
    s.shell->drawContext = nullptr;
    // Once drawContext is cleared, the same call is refused.
    EXPECT_EQ(VeSTDrawLineTo(s.shell, 1, 1), 0);

    // The list follows the order of the calls; the measure, font size and read pixel calls only
    // answer and record nothing.
    const std::vector<std::string> expected = {
        "text " + std::to_string(44u | 255u << 24),
        "pen " + std::to_string(255u << 16 | 127u << 24),
        "fill 255",
        "smoothing 3",
        "move 0.5 1",
        "line 339 0",
        "arc 0.25 3.4028234663852886e+38 1",  // beyond the float range: saturated
        "box test30 0",
        "at x aa",
        "font  11 2",
        "pixel 4294967295",
    };
    EXPECT_EQ(target.calls, expected);
}

TEST(BitmapSlots, LoadsDropTheOldImageAndRefuseEmptyOnes) {
    imagesAlive = 0;
    // A null slot is refused by both free and load.
    EXPECT_EQ(VeSTBitmapFree(nullptr), 0);
    EXPECT_EQ(VeSTBitmapLoadFile(nullptr, "4"), 0);
    // Freed at the end of the test with VeSTBitmapFree.
    BitmapSlot* slot = VeSTBitmapNew();
    ASSERT_NE(slot, nullptr);
    // Without the services nothing loads.
    EXPECT_EQ(VeSTBitmapLoadFile(slot, "4"), 0);
    {
        WithServices services;
        EXPECT_EQ(VeSTBitmapLoadFile(slot, "4"), 1);
        EXPECT_EQ(VeSTBitmapWidth(slot), 4.0);
        // Id 6 gives a 6.75 by 2 image, and the 4 by 4 image is released, so one image stays
        // alive.
        EXPECT_EQ(VeSTBitmapLoadResourceId(slot, 6), 1);
        EXPECT_EQ(imagesAlive, 1);
        EXPECT_EQ(VeSTBitmapWidth(slot), 6.0);  // 6.75 cut to whole pixels
        // 256 + 9 keeps its low byte, so red reads back as 9.
        EXPECT_EQ(VeSTBitmapSetKeyColour(slot, 256 + 9, 0, 0, 255), 1);
        int32_t r = 0, a = 0;
        // Null output pointers are accepted for the channels not wanted.
        EXPECT_EQ(VeSTBitmapGetKeyColour(slot, &r, nullptr, nullptr, &a), 1);
        EXPECT_EQ(r, 9);
        EXPECT_EQ(a, 255);
        EXPECT_EQ(VeSTBitmapSetIgnoreAlpha(slot, 0x100), 1);  // low byte 0
        EXPECT_EQ(VeSTBitmapGetIgnoreAlpha(slot), 0);
        // A failed load still empties the slot; an image without area is
        // released, not kept; a missing loader loads nothing.
        EXPECT_EQ(VeSTBitmapLoadFile(slot, "0"), 0);
        // The 0 by 0 image was released, and so was the 6.75 image the slot held, so none is left.
        EXPECT_EQ(imagesAlive, 0);
        EXPECT_EQ(VeSTBitmapWidth(slot), 0.0);
        EXPECT_EQ(VeSTBitmapLoadFile(slot, "3"), 1);
        // The loader by name is null, so the call answers 0 and the slot loses the 3 by 3 image it
        // held; the count returns to 0.
        EXPECT_EQ(VeSTBitmapLoadResourceName(slot, "LOGO"), 0);
        EXPECT_EQ(imagesAlive, 0);
        // The slot holds a 5 by 5 image for the draws below.
        EXPECT_EQ(VeSTBitmapLoadFile(slot, "5"), 1);

        Shell s;
        RecordingTarget target;
        EXPECT_EQ(VeSTBitmapDraw(slot, s.shell, 0, 0, 5, 5, 0, 0), 0);  // outside a paint
        s.shell->drawContext = &target;
        // A default-constructed slot holds no image, so drawing it is refused even during a paint.
        BitmapSlot empty;
        EXPECT_EQ(VeSTBitmapDraw(&empty, s.shell, 0, 0, 5, 5, 0, 0), 0);
        // Plain, alpha and transparent draws pass modes 0, 1 and 2; only the alpha draw passes its
        // own alpha (100), while the others pass 255.
        EXPECT_EQ(VeSTBitmapDraw(slot, s.shell, 0, 0, 5, 5, 0, 0), 1);
        EXPECT_EQ(VeSTBitmapDrawAlpha(slot, s.shell, 0, 0, 5, 5, 0, 0, 100), 1);
        EXPECT_EQ(VeSTBitmapDrawTransparent(slot, s.shell, 0, 0, 5, 5, 0, 0), 1);
        s.shell->drawContext = nullptr;
        EXPECT_EQ(target.calls, (std::vector<std::string>{"image 5 0 255", "image 5 1 100",
                                                          "image 5 2 255"}));
    }
    // Freeing releases the 5 by 5 image, bringing the count back to 0.
    EXPECT_EQ(VeSTBitmapFree(slot), 1);
    EXPECT_EQ(imagesAlive, 0);
}
