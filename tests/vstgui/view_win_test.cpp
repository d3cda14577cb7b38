// The view tree on Windows: painting checked pixel by pixel through GDI+,
// and frames in child windows of a host window, driven by window messages.
#include <atomic>
#include <string>
#include <thread>

#include "pixels.h"
#include "platform/module.h"
#include "probes.h"
#include "vstgui/olesession.h"

namespace toolkit_test {
namespace {

using ViewTest = GdiplusSession;

// Paints a tree into a fresh offscreen and returns it.
COffscreenContext* paintTree(CFrame* frame) {
    // The caller owns the returned context and must release it. Its 100 x 100 size matches the
    // frames the tests build, so every pixel they read lies inside it.
    COffscreenContext* target = new COffscreenContext(frame, 100, 100);
    frame->paint(target);
    return target;
}

// The same tree is built and painted twice: pass 0 with the inner container unbuffered, pass 1
// buffered. The two pixel sets are compared once both passes are done.
TEST_F(ViewTest, BufferedNestedContainerPaintsTheSamePixelsAsUnbuffered) {
    std::vector<uint32_t> pixels[2];
    for (int buffered = 0; buffered < 2; ++buffered) {
        // Each pass builds its own frame and releases it at the end of the pass, so nothing
        // carries over between the buffered and unbuffered runs.
        RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
        frame->setBackdropColour(CRgbaColour(30, 30, 30));
        CViewContainer* outer = new CViewContainer(CRectangle(10, 10, 90, 90), nullptr);
        outer->setBackdropColour(CRgbaColour(200, 0, 0));
        // Inner spans x 15..70 and y 20..60 inside outer, which starts at (10, 10). In frame
        // coordinates that is x 25..80 and y 30..70.
        CViewContainer* inner = new CViewContainer(CRectangle(15, 20, 70, 60), nullptr);
        inner->setBackdropColour(CRgbaColour(0, 200, 0));
        inner->setBufferedDrawing(buffered == 1);
        ProbeView* spot = new ProbeView(CRectangle(5, 5, 25, 15), "spot");
        // Overhang starts at (40, 30) in inner. In the frame that is x 65..105 and y 60..80, so
        // inner's edges cut it to x 65..80 and y 60..70.
        ProbeView* overhang = new ProbeView(CRectangle(40, 30, 80, 50), "overhang");  // cut by inner
        overhang->colour = CRgbaColour(250, 250, 0);
        inner->appendChild(spot);
        inner->appendChild(overhang);
        outer->appendChild(inner);
        frame->appendChild(outer);
        COffscreenContext* target = paintTree(frame);
        pixels[buffered] = allPixels(*target);
        // Where the nested view should be: frame (10+15+5, 10+20+5).
        EXPECT_EQ(colourAt(*target, 30, 35), CRgbaColour(0, 0, 255)) << buffered;
        // (69, 65) lies inside the clipped overhang, so it shows yellow. (81, 65) is just past
        // inner's right edge at 80, and (69, 71) just below its bottom at 70. Both fall back to
        // outer's red.
        EXPECT_EQ(colourAt(*target, 69, 65), CRgbaColour(250, 250, 0)) << buffered;
        EXPECT_EQ(colourAt(*target, 81, 65), CRgbaColour(200, 0, 0)) << buffered;  // past inner
        EXPECT_EQ(colourAt(*target, 69, 71), CRgbaColour(200, 0, 0)) << buffered;
        // (5, 5) is left of outer's edge at 10, so only the frame's dark backdrop shows there.
        EXPECT_EQ(colourAt(*target, 5, 5), CRgbaColour(30, 30, 30)) << buffered;
        // The context is back as it was given.
        EXPECT_EQ(target->drawingOffset, CPosition()) << buffered;
        // Painting clears the container's repaint flag. Buffered drawing must still paint each
        // child exactly once.
        EXPECT_FALSE(inner->needsRepaint());
        EXPECT_EQ(spot->paints, 1);
        target->release();
        frame->release();
    }
    // The buffered pass must match the direct pass pixel for pixel.
    EXPECT_EQ(pixels[0], pixels[1]);
}

// Per case: alpha, then the transparent flag, then whether the box is expected to show. Only the
// opaque box flagged transparent is skipped. At alpha 254 the transparent box still draws, and an
// opaque box that is not flagged draws too.
TEST_F(ViewTest, OpaqueBackgroundIsSkippedOnlyWhenFlaggedTransparent) {
    struct Case {
        uint8_t alpha;
        bool transparent;
        bool drawn;
    } cases[] = {{255, true, false}, {254, true, true}, {255, false, true}};
    for (const Case& k : cases) {
        RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
        // The frame's backdrop has alpha 0, so any nonzero alpha at (30, 30) can only come from
        // the box.
        frame->setBackdropColour(CRgbaColour(0, 0, 0, 0));
        CViewContainer* box = new CViewContainer(CRectangle(10, 10, 50, 50), nullptr);
        box->setBackdropColour(CRgbaColour(0, 0, 255, k.alpha));
        box->setTransparent(k.transparent);
        frame->appendChild(box);
        COffscreenContext* target = paintTree(frame);
        EXPECT_EQ(colourAt(*target, 30, 30).alpha != 0, k.drawn)
            << int(k.alpha) << " " << k.transparent;
        // (60, 60) is outside the box (10..50) and must stay fully clear in every case.
        EXPECT_EQ(colourAt(*target, 60, 60).alpha, 0);
        target->release();
        frame->release();
    }
}

// The picture is 40 x 40 green with a 5 x 5 red square at its top-left corner.
TEST_F(ViewTest, BackdropBitmapDrawsFromItsOffsetInsideTheClip) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
    COffscreenContext* picture = new COffscreenContext(nullptr, 40, 40);
    picture->setFillColour(CRgbaColour(0, 255, 0));
    picture->fillRectangle(CRectangle(0, 0, 40, 40));
    picture->setFillColour(CRgbaColour(255, 0, 0));
    picture->fillRectangle(CRectangle(0, 0, 5, 5));
    CViewContainer* box = new CViewContainer(CRectangle(10, 10, 30, 30), nullptr, picture->getBitmap());
    // With offset (5, 5), frame pixel (10, 10) shows bitmap pixel (5, 5), just past the red
    // square. Frame pixel (29, 29) shows bitmap pixel (24, 24), which is still green.
    box->setBackdropOffset(CPosition(5, 5));
    frame->appendChild(box);
    COffscreenContext* target = paintTree(frame);
    EXPECT_EQ(colourAt(*target, 10, 10), CRgbaColour(0, 255, 0));  // the offset skips the red corner
    EXPECT_EQ(colourAt(*target, 29, 29), CRgbaColour(0, 255, 0));
    EXPECT_EQ(colourAt(*target, 31, 31), CRgbaColour(0, 0, 0));  // clipped to the container
    target->release();
    frame->release();
    // The picture is released last, after the frame whose container drew its bitmap.
    picture->release();
}

// The 10 x 10 bitmap is red at alpha 128 over a blue target. Red comes out near 255 * 128 / 255 =
// 128 and blue near 255 * 127 / 255 = 127, with a tolerance of 3. The backdrop must blend the same
// way whether or not the view is flagged transparent.
TEST_F(ViewTest, ViewPaintsItsBackdropIntoItsBounds) {
    COffscreenContext* picture = new COffscreenContext(nullptr, 10, 10);
    picture->setFillColour(CRgbaColour(255, 0, 0, 128));
    picture->fillRectangle(CRectangle(0, 0, 10, 10));
    for (bool transparent : {false, true}) {
        CView* view = new CView(CRectangle(5, 5, 15, 15));
        view->setBackdrop(picture->getBitmap());
        view->setTransparent(transparent);
        // A new view starts out needing a repaint, and paint clears the flag.
        EXPECT_TRUE(view->needsRepaint());
        // This target lives on the stack for one loop turn and is not released through reference
        // counting.
        COffscreenContext target(nullptr, 20, 20);
        target.setFillColour(CRgbaColour(0, 0, 255));
        target.fillRectangle(CRectangle(0, 0, 20, 20));
        view->paint(&target);
        EXPECT_FALSE(view->needsRepaint());
        CRgbaColour mixed = colourAt(target, 10, 10);
        EXPECT_NEAR(mixed.red, 128, 3) << transparent;
        EXPECT_NEAR(mixed.blue, 127, 3) << transparent;
        // (4, 4) is just outside the view's bounds (5..15), so the blue fill stays there.
        EXPECT_EQ(colourAt(target, 4, 4), CRgbaColour(0, 0, 255)) << transparent;
        view->release();
    }
    // Once both views are released, the bitmap is held only by the picture again, so each view
    // gave back the reference it took.
    EXPECT_EQ(picture->getBitmap()->getNbReference(), 1);
    picture->release();
}

// Frames inside a host window of the test's own. A visible top-level
// window takes Wine a while to make, so the suite shares one.
class FrameWindowTest : public ViewTest {
protected:
    static void SetUpTestSuite() {
        // The 400 x 400 visible popup is made once for the suite. Each test's host is a child of
        // it.
        topLevel = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 100, 80, 400,
                                   400, nullptr, nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite() { DestroyWindow(topLevel); }
    void SetUp() override {
        ViewTest::SetUp();
        // The module handle is set to the executable's own, because the tests rebuild the window
        // class name from GetModuleHandleW(nullptr). The old handle is restored in TearDown.
        savedModule = platformModuleHandle();
        platformSetModuleHandle(GetModuleHandleW(nullptr));
        // The popup is made once for the suite, so every test checks here that it exists before
        // making its host.
        ASSERT_NE(topLevel, nullptr);
        // A fresh host child fills the shared popup for each test. Frames under test make their
        // windows inside it.
        host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 400, topLevel,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // A test may destroy the host itself and set it to null, so it is only destroyed here if
        // it is still set.
        if (host) DestroyWindow(host);
        platformSetModuleHandle(savedModule);
        ViewTest::TearDown();
    }
    static bool classRegistered(const std::wstring& name) {
        WNDCLASSW info;
        // GetClassInfoW returns nonzero only while a class of that name is registered for the
        // executable's instance.
        return GetClassInfoW(GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
    }
    static HWND topLevel;
    void* savedModule = nullptr;
    HWND host = nullptr;
};

HWND FrameWindowTest::topLevel = nullptr;

TEST_F(FrameWindowTest, FramesMakeChildWindowsOfOneSharedClass) {
    CFrame* first = new CFrame(CRectangle(0, 0, 340, 300), host, nullptr);
    CFrame* second = new CFrame(CRectangle(0, 0, 100, 100), host, nullptr);
    HWND window = first->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host);
    // The window's GWLP_USERDATA slot must hold the frame that made it.
    EXPECT_EQ(reinterpret_cast<CFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA)), first);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 340);
    EXPECT_EQ(client.bottom, 300);
    wchar_t name[64] = {}, expected[64] = {};
    GetClassNameW(window, name, 64);
    // The expected class name is "Plugin" followed by the module handle formatted with %p. Both
    // frames must use this one class.
    wsprintfW(expected, L"Plugin%p", static_cast<void*>(GetModuleHandleW(nullptr)));
    EXPECT_STREQ(name, expected);
    GetClassNameW(second->getWindow(), name, 64);
    EXPECT_STREQ(name, expected);

    first->release();
    EXPECT_FALSE(IsWindow(window));
    // Releasing the first frame destroys its window, but the class stays registered while the
    // second frame's window still uses it.
    EXPECT_TRUE(classRegistered(expected));
    second->release();
    // The class goes away when the last windowed frame is released.
    EXPECT_FALSE(classRegistered(expected));

    // A frame with no parent window makes no window and registers no class.
    CFrame* windowless = new CFrame(CRectangle(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_EQ(windowless->getWindow(), nullptr);
    EXPECT_FALSE(classRegistered(expected));
    windowless->release();
}

TEST_F(FrameWindowTest, AFailedWindowLeavesNoCountOrClassBehind) {
    wchar_t name[64] = {};
    wsprintfW(name, L"Plugin%p", static_cast<void*>(GetModuleHandleW(nullptr)));
    // A host window that is gone: the frame's window cannot be made.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, host, nullptr,
                                nullptr, nullptr);
    // Destroying the window leaves gone as a dead handle, so creating a child under it fails.
    DestroyWindow(gone);
    CFrame* failed = new CFrame(CRectangle(0, 0, 100, 100), gone, nullptr);
    EXPECT_EQ(failed->getWindow(), nullptr);
    // After the failed creation, no class may remain registered.
    EXPECT_FALSE(classRegistered(name));
    failed->release();
    // Counted right: one good frame takes the class with it when it goes.
    CFrame* good = new CFrame(CRectangle(0, 0, 100, 100), host, nullptr);
    ASSERT_NE(good->getWindow(), nullptr);
    good->release();
    // If the failed frame had left its count raised, the class would still be registered here
    // after the only good frame is released.
    EXPECT_FALSE(classRegistered(name));
}

// The window's thread keeps handling messages while another releases the
// frame: the window is destroyed on its own thread, none is left behind.
TEST_F(FrameWindowTest, AFrameReleasedOnAnotherThreadTakesItsWindowAlong) {
    wchar_t name[64] = {};
    wsprintfW(name, L"Plugin%p", static_cast<void*>(GetModuleHandleW(nullptr)));
    CFrame* frame = new CFrame(CRectangle(0, 0, 100, 100), host, nullptr);
    HWND window = frame->getWindow();
    ASSERT_NE(window, nullptr);
    // The frame reports the test thread as its window thread, since that thread created the
    // window.
    EXPECT_TRUE(frame->onWindowThread());
    // Snapshots of both counters. The test expects exactly two foreign-thread notes and one
    // foreign OLE end from the release.
    uint32_t notes = foreignThreadNotes(), oleEnds = OleSession::foreignEnds();
    std::atomic<bool> done{false};
    // elsewhere is written on the other thread and read only after join, which orders the two
    // accesses.
    bool elsewhere = true;
    std::thread other([&] {
        elsewhere = !frame->onWindowThread();
        frame->release();
        done = true;
    });
    while (!done) {
        // The wait returns when input arrives or after 10 ms. The inner loop then dispatches every
        // queued message, and PeekMessageW also delivers messages sent from the other thread, so
        // this thread keeps serving the window until the release finishes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    other.join();
    EXPECT_TRUE(elsewhere);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(classRegistered(name));
    // The window's destruction and the frame's OLE session, which the other
    // thread does not give back (it belongs to this one).
    EXPECT_EQ(foreignThreadNotes(), notes + 2);
    // The frame's OLE session is ended from a thread that does not own it, which counts as one
    // foreign end.
    EXPECT_EQ(OleSession::foreignEnds(), oleEnds + 1);
}

// Two GUI threads at once: the holder of GDI+, the reference counts of the
// shared fonts and their GDI+ fonts stay consistent.
TEST(GuiThreads, SharedDrawingStateHoldsUnderTwoThreads) {
    // Every thread's enter must be matched by a leave, so a holder still set here means a previous
    // test left GDI+ entered.
    ASSERT_EQ(GdiplusHolder, nullptr) << "another test left GDI+ entered";
    // Each thread runs 300 rounds of 2000 retain/release pairs, which net to zero. The count must
    // return to this snapshot.
    const int32_t references = kFontNormal->getNbReference();
    std::atomic<int> missingFonts{0};
    auto work = [&] {
        for (int round = 0; round < 300; ++round) {
            enterGdiplus();
            for (int k = 0; k < 2000; ++k) {
                kFontNormal->retain();
                kFontNormal->release();
            }
            // The other thread may have just dropped the platform font. It must still be available
            // here, and each miss is counted.
            if (!kFontNormal->platformFont()) ++missingFonts;
            kFontNormal->dropPlatformFont();
            leaveGdiplus();
        }
    };
    // This outer enter keeps GDI+ running for the whole time the two workers run, so the fonts are
    // always made in a live GDI+.
    enterGdiplus();  // the fonts are made at least once in a running GDI+
    std::thread first(work), second(work);
    first.join();
    second.join();
    leaveGdiplus();
    EXPECT_EQ(GdiplusHolder, nullptr);
    EXPECT_EQ(kFontNormal->getNbReference(), references);
    EXPECT_EQ(missingFonts.load(), 0);
    // Every round ends by dropping the platform font, so none is left after both threads finish.
    EXPECT_FALSE(kFontNormal->hasPlatformFont());

    // Without a holder of its own: GDI+ starts and ends under both threads.
    auto cycle = [] {
        for (int round = 0; round < 100; ++round) {
            enterGdiplus();
            enterGdiplus();
            leaveGdiplus();
            leaveGdiplus();
        }
    };
    std::thread third(cycle), fourth(cycle);
    third.join();
    fourth.join();
    EXPECT_EQ(GdiplusHolder, nullptr);
}

TEST_F(FrameWindowTest, MouseMessagesReachTheViewsAndCaptureFollowsThePress) {
    std::string log;
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 300), host, nullptr);
    ProbeView* view = new ProbeView(CRectangle(20, 20, 200, 200), "view", &log);
    frame->appendChild(view);
    HWND window = frame->getWindow();

    // The point is in client coordinates. The view (20..200) receives (30, 40) unchanged, that is,
    // in frame coordinates rather than its own.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 40));
    EXPECT_EQ(view->last, CPosition(30, 40));
    // Alt is masked out of the comparison, so only the button and Shift bits are checked.
    EXPECT_EQ(view->lastState & ~kModAlt, kButtonLeft | kModShift);
    // A press the view takes sets mouse capture on the frame's window.
    EXPECT_EQ(GetCapture(), window);
    // The release at (250, 250) is outside the view, yet it still reaches the view that took the
    // press, and capture is released.
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(250, 250));  // outside: still the view's
    EXPECT_EQ(view->last, CPosition(250, 250));
    EXPECT_EQ(GetCapture(), nullptr);

    SendMessageW(window, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(50, 50));
    // A double click carries kButtonDouble. The following button-up must not carry it.
    EXPECT_EQ(view->lastState & ~kModAlt, kButtonRight | kButtonDouble);
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(view->lastState & kButtonDouble, 0);

    // A view that declines the press gets no capture.
    view->downResult = kMouseNotHandled;  // not taken: no capture
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));

    // The wheel's point arrives in screen coordinates; whole notches only.
    RECT r;
    GetWindowRect(window, &r);
    struct Case {
        short delta;
        float distance;
    } wheels[] = {{120, 1.0f}, {-120, -1.0f}, {119, 0.0f}, {-240, -2.0f}};
    for (const Case& k : wheels) {
        // 99 is a marker value, so the 119 case proves the view was called with 0 rather than left
        // untouched.
        view->wheel = 99;
        SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, k.delta),
                     MAKELPARAM(r.left + 60, r.top + 70));
        EXPECT_EQ(view->wheel, k.distance) << k.delta;
        // The screen point r.left + 60, r.top + 70 comes out as (60, 70) in window coordinates.
        EXPECT_EQ(view->last, CPosition(60, 70)) << k.delta;
    }

    log.clear();
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    EXPECT_EQ(frame->mouseOverView(), view);
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(frame->mouseOverView(), nullptr);
    // The move over the view logs a hover and the leave logs an unhover, each followed by a space.
    EXPECT_EQ(log, "view.hover view.unhover ");
    frame->release();
}

TEST_F(FrameWindowTest, PaintMessagesPaintTheTreeAndDestructionClosesTheFrame) {
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 300), host, nullptr);
    ProbeView* view = new ProbeView(CRectangle(20, 20, 200, 200), "view");
    frame->appendChild(view);
    HWND window = frame->getWindow();
    // UpdateWindow sends WM_PAINT at once if any area is invalid, so the view is painted before
    // the count is read.
    UpdateWindow(window);
    int painted = view->paints;
    EXPECT_GE(painted, 1);

    // Dirty views become invalid window areas at idle time.
    ValidateRect(window, nullptr);
    view->setNeedsRepaint(true);
    // Only the view is dirty, so idle refresh must invalidate just its rectangle (20..200), not
    // the whole frame.
    frame->setNeedsRepaint(false);
    frame->idleRefresh();
    RECT invalid;
    ASSERT_TRUE(GetUpdateRect(window, &invalid, FALSE));
    EXPECT_EQ(invalid.left, 20);
    EXPECT_EQ(invalid.bottom, 200);
    // Exactly one more paint clears the view's repaint flag.
    UpdateWindow(window);
    EXPECT_EQ(view->paints, painted + 1);
    EXPECT_FALSE(view->needsRepaint());

    // Destroying the host destroys the frame's child window too. The frame sees this and marks its
    // window closed.
    DestroyWindow(host);  // the host goes before the editor closes
    host = nullptr;
    EXPECT_FALSE(frame->isWindowOpen());
    view->setNeedsRepaint(true);
    frame->idleRefresh();  // does nothing now
    frame->release();
}

// Grows the windows around the frame: frame (340 x 300) in a host of the
// same size in an outer window 10 pixels larger each way.
TEST_F(FrameWindowTest, ResizeGrowsTheEnclosingWindowsAndTheFrame) {
    // The outer popup is 350 x 310 and holds a 340 x 300 child, which is exactly the frame's size.
    HWND outer = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 350, 310, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND inner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 340, 300, outer, nullptr,
                                 nullptr, nullptr);
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 300), inner, nullptr);
    auto size = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return CPosition(r.right - r.left, r.bottom - r.top);
    };
    // Asking for the current size changes nothing and returns false.
    EXPECT_FALSE(frame->resizeFrame(340, 300));  // the current size
    EXPECT_EQ(frame->findOuterWindow(), outer);   // top-level
    // Growing by 20 each way adds 20 to every enclosing window: the frame's window and inner
    // become 360 x 320, and outer becomes 370 x 330.
    EXPECT_TRUE(frame->resizeFrame(360, 320));
    EXPECT_EQ(size(frame->getWindow()), CPosition(360, 320));
    EXPECT_EQ(size(inner), CPosition(360, 320));
    EXPECT_EQ(size(outer), CPosition(370, 330));
    EXPECT_EQ(frame->bounds(), CRectangle(0, 0, 360, 320));

    CRectangle hostRect;
    EXPECT_TRUE(frame->getHostRect(hostRect));
    EXPECT_EQ(hostRect.width(), 360);
    double x = -1, y = -1;
    // The position query succeeds, but moveFrame returns false.
    EXPECT_TRUE(frame->getOuterPosition(x, y));
    EXPECT_FALSE(frame->moveFrame(5, 5));
    frame->release();
    DestroyWindow(outer);

    // Growth of more than 80 pixels stops the climb and leaves the bounds.
    frame = new CFrame(CRectangle(0, 0, 200, 200), host, nullptr);  // host is 400 x 400
    EXPECT_TRUE(frame->resizeFrame(210, 210));
    EXPECT_EQ(size(frame->getWindow()), CPosition(210, 210));
    EXPECT_EQ(size(host), CPosition(400, 400));
    EXPECT_EQ(frame->bounds(), CRectangle(0, 0, 200, 200));
    frame->setWindowOpen(false);
    // With the window marked closed, resizing and the host-rectangle query both fail.
    EXPECT_FALSE(frame->resizeFrame(100, 100));
    EXPECT_FALSE(frame->getHostRect(&hostRect));
    frame->release();
}

// A focus change under way on one GUI thread does not stop another
// thread's frame from moving its own focus.
TEST(GuiThreads, FocusMovesOnOneThreadWhileAnotherThreadsChangeIsUnderWay) {
    struct SlowToLose : ProbeView {
        using ProbeView::ProbeView;
        // Both events are manual-reset and start unset. The destructor closes them.
        HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~SlowToLose() override {
            CloseHandle(inside);
            CloseHandle(go);
        }
        // focusLost signals that the change has started, then blocks for up to 10 seconds until
        // the test sets go.
        void focusLost() override {
            SetEvent(inside);
            WaitForSingleObject(go, 10000);
        }
    };
    CFrame* first = new CFrame(CRectangle(0, 0, 100, 100), nullptr, nullptr);
    SlowToLose* slow = new SlowToLose(CRectangle(0, 0, 50, 50), "slow");
    first->appendChild(slow);
    first->moveFocusTo(slow);
    // This thread is held inside the first frame's focus change until go is set.
    std::thread losing([&] { first->moveFocusTo(nullptr); });
    // Waiting for inside guarantees that the first frame's change is under way before the second
    // frame moves its focus.
    ASSERT_EQ(WaitForSingleObject(slow->inside, 10000), WAIT_OBJECT_0);
    CFrame* second = new CFrame(CRectangle(0, 0, 100, 100), nullptr, nullptr);
    ProbeView* other = new ProbeView(CRectangle(0, 0, 50, 50), "other");
    second->appendChild(other);
    // Both frames have no window. The second frame's focus move must finish while the first
    // frame's change is still blocked on the other thread.
    second->moveFocusTo(other);
    EXPECT_EQ(second->focusedView(), other);
    SetEvent(slow->go);
    losing.join();
    // Once released, the first frame's change completes and it is left with no focused view.
    EXPECT_EQ(first->focusedView(), nullptr);
    second->release();
    first->release();
}

}  // namespace
}  // namespace toolkit_test
