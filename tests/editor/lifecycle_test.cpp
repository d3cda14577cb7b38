// The editor's life in a host window: size, open and close, reopening,
// destruction while open, the shared window class, keys, knob mode, idle,
// and the apartment state it leaves the host's thread in.
#include <cstdint>
#include <thread>

#include "editor/cvesteditor.h"
#include "editor/cvestview.h"
#include "vstgui/olesession.h"
#include "fixtures.h"

namespace editor_test {
namespace {

CVeSTEditor* editorOf(const Plugin& p) { return dynamic_cast<CVeSTEditor*>(p.shell->getEditor()); }

TEST_F(EditorTest, SizeBeforeOpenThenOneChildWindowPerOpenEditor) {
    Client c;
    Plugin p(c);
    EXPECT_EQ(p.effect()->flags, effFlagsHasEditor | effFlagsCanReplacing |
                                     effFlagsCanDoubleReplacing);
    ERect* rect = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 340);
    EXPECT_EQ(rect->right, 340);

    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    std::vector<HWND> children = childrenOf(host);
    ASSERT_EQ(children.size(), 1u);
    HWND first = children[0];
    wchar_t name[64] = {};
    GetClassNameW(first, name, 64);
    EXPECT_EQ(std::wstring(name), frameClassName());
    RECT client;
    GetClientRect(first, &client);
    EXPECT_EQ(client.right, 340);
    EXPECT_EQ(client.bottom, 340);
    // The base's window is never set, so the editor does not call itself open.
    EXPECT_FALSE(editorOf(p)->isOpen());

    // A second open without a close replaces the window: still one.
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    children = childrenOf(host);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_FALSE(IsWindow(first));
    HWND second = children[0];

    p.dispatch(effEditClose);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(childrenOf(host).empty());
    EXPECT_EQ(editorOf(p)->getFrame(), nullptr);
    EXPECT_EQ(editorOf(p)->getScriptView(), nullptr);
    p.dispatch(effEditClose);  // twice: nothing left to close
    EXPECT_FALSE(classRegistered());

    // Open, close and open again builds a new frame.
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    children = childrenOf(host);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(IsWindow(children[0]));
    EXPECT_NE(editorOf(p)->getScriptView(), nullptr);
    p.dispatch(effEditClose);

    // No host window, no editor window.
    EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(editorOf(p)->getFrame(), nullptr);
}

TEST_F(EditorTest, ClosingTheEffectWithTheEditorOpenTakesTheWindowDownFirst) {
    Client c;
    Plugin p(c);
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    HWND window = childrenOf(host).at(0);
    c.log.clear();
    p.close();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(childrenOf(host).empty());
    EXPECT_FALSE(classRegistered());
    // The client was destroyed last; nothing reaches it afterwards.
    ASSERT_FALSE(c.log.empty());
    EXPECT_EQ(c.log.back(), "destroy");
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(c.log.back(), "destroy");
}

TEST_F(EditorTest, ASecondEditorRequestReplacesTheFirstEditor) {
    Client c;
    Plugin p(c);
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    HWND first = childrenOf(host).at(0);
    ASSERT_EQ(VeSTCreateEditor(p.shell, 200, 100), 1);
    EXPECT_FALSE(IsWindow(first));  // the first editor went, and its window with it
    EXPECT_TRUE(childrenOf(host).empty());
    EXPECT_NE(p.effect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(p.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 200);
    EXPECT_EQ(rect->bottom, 100);
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    EXPECT_EQ(childrenOf(host).size(), 1u);
}

TEST_F(EditorTest, TwoFramesShareOneClassThatGoesWithTheLast) {
    Client c1, c2;
    Plugin p1(c1), p2(c2);
    ASSERT_EQ(p1.dispatch(effEditOpen, 0, 0, host), 1);
    ASSERT_EQ(p2.dispatch(effEditOpen, 0, 0, host), 1);
    std::vector<HWND> children = childrenOf(host);
    ASSERT_EQ(children.size(), 2u);
    wchar_t a[64] = {}, b[64] = {};
    GetClassNameW(children[0], a, 64);
    GetClassNameW(children[1], b, 64);
    EXPECT_STREQ(a, b);
    p1.dispatch(effEditClose);
    EXPECT_TRUE(classRegistered());
    p2.dispatch(effEditClose);
    EXPECT_FALSE(classRegistered());
}

TEST_F(EditorTest, KeysAreNotTakenAndTheKnobModeIsSharedByTheProcess) {
    Client c1, c2;
    Plugin p1(c1), p2(c2);
    EXPECT_EQ(p1.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);  // closed
    ASSERT_EQ(p1.dispatch(effEditOpen, 0, 0, host), 1);
    // The script view never holds the focus, so its key handlers never run.
    EXPECT_EQ(p1.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(p1.dispatch(effEditKeyUp, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(c1.count("key"), 0u);

    EXPECT_EQ(p1.dispatch(effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(editorOf(p2)->knobMode(), 2);
    EXPECT_EQ(editorOf(p1)->getFrame()->knobMode(), 2);
    EXPECT_EQ(p2.dispatch(effSetEditKnobMode, 0, 0), 1);
    EXPECT_EQ(editorOf(p1)->knobMode(), 0);
}

TEST_F(EditorTest, HostIdleRunsTheTimedRedrawOnlyWhileOpen) {
    Client c;
    Plugin p(c);
    int32_t redrawn = -1;
    c.editorIdle = [&](CVeST* s) { redrawn = VeSTRedraw(s); };
    p.dispatch(effEditIdle);
    EXPECT_EQ(c.count("idle"), 0u);
    EXPECT_EQ(VeSTRedraw(p.shell), 0);

    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    HWND window = childrenOf(host).at(0);
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    p.dispatch(effEditIdle);
    EXPECT_EQ(c.count("idle"), 1u);
    EXPECT_EQ(redrawn, 1);
    RECT invalid;
    ASSERT_TRUE(GetUpdateRect(window, &invalid, FALSE));
    EXPECT_EQ(invalid.right, 340);
    EXPECT_EQ(invalid.bottom, 340);
    size_t draws = c.count("draw");
    UpdateWindow(window);
    EXPECT_EQ(c.count("draw"), draws + 1);

    // After the close the view is gone and so is the redraw.
    p.dispatch(effEditClose);
    EXPECT_EQ(VeSTRedraw(p.shell), 0);
    p.dispatch(effEditIdle);
    EXPECT_EQ(c.count("idle"), 1u);
}

TEST_F(EditorTest, PaintWheelAndSizeRequestsAndAHostWindowThatGoesFirst) {
    Client c;
    Plugin p(c);
    CVeSTEditor* editor = editorOf(p);
    int32_t width = 0, height = 0;
    EXPECT_EQ(VeSTGetEditorSize(p.shell, &width, &height), 1);
    EXPECT_EQ(width, 340);
    EXPECT_EQ(height, 340);
    ERect reversed = {300, 200, 10, 20};  // top, left, bottom, right
    editor->paintEditor(&reversed);       // closed: nothing to paint
    EXPECT_FALSE(editor->onWheel(1.0f));
    EXPECT_EQ(c.count("draw"), 0u);

    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    size_t draws = c.count("draw");
    editor->paintEditor(&reversed);  // ordered into (20, 10) - (200, 300)
    editor->paintEditor(nullptr);
    EXPECT_EQ(c.count("draw"), draws + 2);
    EXPECT_FALSE(editor->onWheel(1.0f));  // the script view takes no wheel

    // The host destroys its window before it closes the editor.
    DestroyWindow(host);
    host = nullptr;
    p.dispatch(effEditIdle);
    VeSTRedraw(p.shell);
    p.dispatch(effEditClose);
    EXPECT_FALSE(classRegistered());
}

// idleWork with a clock and pause of the test's.
class ClockedEditor : public AEffGUIEditor {
public:
    explicit ClockedEditor(AudioEffect* effect) : AEffGUIEditor(effect) {}
    uint32_t now = 0;
    int pauses = 0;
    void setDeadline(uint32_t ticks) { lastTicks = ticks; }

protected:
    uint32_t ticks() const override { return now; }
    void pause(uint32_t milliseconds) override {
        EXPECT_EQ(milliseconds, 4u);
        ++pauses;
    }
};

TEST(IdleWork, RunsAtMostEveryHundredMillisecondsAndToleratesFiftyEarly) {
    struct Case {
        uint32_t now, deadline;
        bool paused, ran;
        uint32_t deadlineAfter;
    } cases[] = {
        {1000, 1120, true, false, 1120},  // 1004 is more than 50 ms early
        {1000, 1030, true, true, 1104},   // 1004 is close enough
        {1000, 900, false, true, 1100},
        {1000, 1000, false, true, 1100},
    };
    for (const Case& k : cases) {
        Client c;
        Plugin p(c, true, false);
        auto* editor = new ClockedEditor(p.shell);  // the shell owns it
        editor->now = k.now;
        editor->setDeadline(k.deadline);
        int idles = Plugin::hostIdles;
        editor->idleWork();
        EXPECT_EQ(editor->pauses, k.paused ? 1 : 0) << k.deadline;
        EXPECT_EQ(Plugin::hostIdles - idles, k.ran ? 1 : 0) << k.deadline;
        EXPECT_EQ(editor->idleDeadline(), k.deadlineAfter) << k.deadline;
    }
}

// OLE as a host thread in another apartment, or an initialised one, sees
// it: every initialisation answers the given result; uninitialisations are
// counted.
struct FakeOle {
    static int32_t answer;
    static int initialised, uninitialised;
    explicit FakeOle(int32_t result) {
        answer = result;
        initialised = uninitialised = 0;
        VSTGUI::OleSession::useFunctions([] { return ++initialised, answer; },
                                         [] { ++uninitialised; });
    }
    ~FakeOle() { VSTGUI::OleSession::useFunctions(nullptr, nullptr); }
};
int32_t FakeOle::answer = 0;
int FakeOle::initialised = 0;
int FakeOle::uninitialised = 0;

void openTwiceAndClose(HWND window) {
    Client c;
    Plugin p(c);
    EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, window), 1);
    p.dispatch(effEditClose);
    EXPECT_EQ(p.dispatch(effEditOpen, 0, 0, window), 1);
    p.close();
}

TEST_F(EditorTest, OleIsUninitialisedExactlyWhereItWasInitialised) {
    struct Case {
        int32_t answer;
        bool balanced;
    } cases[] = {{RPC_E_CHANGED_MODE, false}, {S_FALSE, true}, {S_OK, true}};
    for (const Case& k : cases) {
        FakeOle ole(k.answer);
        openTwiceAndClose(host);
        EXPECT_EQ(FakeOle::initialised, 4) << k.answer;  // the editor and the frame, twice
        EXPECT_EQ(FakeOle::uninitialised, k.balanced ? 4 : 0) << k.answer;
    }
    // With the system's OLE a fresh thread ends as it began: in no
    // apartment, free to choose one.
    std::thread thread([] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                                      nullptr, nullptr, nullptr, nullptr);
        openTwiceAndClose(window);
        DestroyWindow(window);
        HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(hr, S_OK);
        if (SUCCEEDED(hr)) CoUninitialize();
    });
    thread.join();
}

}  // namespace
}  // namespace editor_test
