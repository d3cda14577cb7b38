// The frame window under X11, as a host uses it: a child of a window of
// the test's own, made on a display connection of the frame's own, painted
// from the frame's back buffer, and the events sent to it (pointer,
// buttons, wheel, keys, the host window going away, XDND drops) reaching
// the view tree when the frame's events are handled. Skipped without an X
// display.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cairo_pixels.h"
#include "vstgui/cdragcontainer.h"
#include "vstgui/cframe.h"
#include "vstgui/cframeevents.h"
#include "vstgui/platform/x11drop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace toolkit_test {
namespace {

using platform::windowIdOf;
using platform::windowSlot;

// A view that fills itself and writes down what reaches it. Views get
// points in their parent's coordinates, here the frame's.
class RecordingView : public CView {
public:
    // The view's rectangle is in the frame's coordinates, so the bounds of (20, 30, 120, 130) are
    // also where it shows in the frame window.
    explicit RecordingView(const CRectangle& size) : CView(size) {}
    // Fills its whole rectangle red and counts the call, so tests can wait for a paint and then
    // read back red pixels. It clears its own repaint flag once drawn.
    void paint(CDrawContext* context) override {
        context->setFillColour(CRgbaColour(255, 0, 0));
        context->fillRectangle(bounds());
        ++paints;
        setNeedsRepaint(false);
    }
    // Logs the press and then runs the optional hook. The hook lets a test act from inside the
    // frame's event dispatch, such as releasing the frame.
    CMouseResult handleMouseDown(const CPosition& where, const CInputState& state) override {
        log.push_back("down " + describe(where, state));
        if (onPress) onPress();
        return kMouseHandled;
    }
    CMouseResult handleMouseUp(const CPosition& where, const CInputState& state) override {
        log.push_back("up " + describe(where, state));
        return kMouseHandled;
    }
    CMouseResult handleMouseMove(const CPosition& where, const CInputState& state) override {
        log.push_back("move " + describe(where, state));
        return kMouseHandled;
    }
    // The distance is logged truncated to an int. A step of -1.0 on axis 0 at (60, 70) with no
    // buttons becomes "wheel 0 -1 60,70 0".
    bool handleWheelOnAxis(const CPosition& where, int32_t axis, float distance,
                           const CInputState& state) override {
        log.push_back("wheel " + std::to_string(axis) + " " + std::to_string(int(distance)) + " " +
                      describe(where, state));
        return true;
    }
    // Logs the character, virtual key and modifier as plain numbers, so the tests compare against
    // literal strings such as "key 97 0 0".
    int32_t handleKeyDown(const CKeyCode& key) override {
        log.push_back("key " + std::to_string(key.character) + " " + std::to_string(key.virt) +
                      " " + std::to_string(key.modifier));
        return 1;
    }
    // Drags carry no input state here, so 0 is logged in its place, keeping the same "x,y state"
    // shape as the mouse entries.
    void handleDragEnter(CDragContainer* drag, const CPosition& where) override {
        log.push_back("drag enter " + items(drag) + describe(where, 0));
    }
    void handleDragLeave(CDragContainer*, const CPosition&) override { log.push_back("drag leave"); }
    bool handleDrop(CDragContainer* drag, const CPosition& where) override {
        log.push_back("drop " + items(drag) + describe(where, 0));
        return true;
    }

    // Coordinates are truncated to whole numbers. The point (50, 60) with state 0 gives "50,60 0".
    static std::string describe(const CPosition& p, CInputState state) {
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " " +
               std::to_string(state);
    }
    // Walks the container from firstItem through nextItem until a null item. Each item is copied
    // by its reported size rather than up to a terminator, and written as "[type:bytes]". Two
    // files of type 0 give "[0:/tmp/a b.wav][0:/tmp/c.txt] ", where the trailing space separates
    // the items from the point.
    static std::string items(CDragContainer* drag) {
        std::string all;
        int32_t size = 0, type = 0;
        for (const char* item = drag->firstItem(size, type); item;
             item = drag->nextItem(size, type))
            all += "[" + std::to_string(type) + ":" + std::string(item, size_t(size)) + "]";
        return all + " ";
    }

    // Entries in the order the view received them; the tests search it with logged() and print it
    // with log() on failure.
    std::vector<std::string> log;
    int paints = 0;
    // Empty unless a test sets it; handleMouseDown calls it only when set.
    std::function<void()> onPress;
};

class FrameX11Test : public ::testing::Test {
protected:
    // Skips the test with the reason when no display can be opened, which leaves display null for
    // TearDown. The 400 by 400 host window is mapped and synced so that it exists on the server
    // before a frame is made inside it.
    void SetUp() override {
        std::string why;
        display = openTestDisplay(why);
        if (!display) GTEST_SKIP() << why;
        XSetWindowAttributes a = {};
        a.background_pixel = WhitePixel(display, DefaultScreen(display));
        host = XCreateWindow(display, DefaultRootWindow(display), 10, 10, 400, 400, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
        XMapWindow(display, host);
        XSync(display, False);
    }
    // The frame is released before its host window is destroyed and the display closed. A test
    // that already released the frame or destroyed the host sets the member to null or 0, so
    // nothing is freed twice.
    void TearDown() override {
        if (frame) frame->release();
        if (!display) return;
        if (host) XDestroyWindow(display, host);
        XCloseDisplay(display);
    }

    // The 340 by 340 frame fits inside the 400 by 400 host. child is the frame's own X window, the
    // target of every sent event and pixel read.
    void openFrame() {
        frame = new CFrame(CRectangle(0, 0, 340, 340), windowSlot(host), nullptr);
        ASSERT_NE(frame->getWindow(), nullptr);
        view = new RecordingView(CRectangle(20, 30, 120, 130));
        frame->appendChild(view);
        child = windowIdOf(frame->getWindow());
    }

    // Handles the frame's events until the condition holds, for at most two
    // seconds.
    template <typename Condition>
    bool pumpUntil(Condition done) {
        // XSync first, so requests made on the test's connection have reached the server before
        // the frame reads from its own connection. The condition is checked after each round of
        // frame events, and there is a 5 ms pause between rounds. It returns false only once the
        // deadline has passed.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            XSync(display, False);
            processFrameEvents(frame);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Joins the log one entry per line, for gtest failure messages.
    std::string log() const {
        std::string all;
        for (const std::string& s : view->log) all += s + "\n";
        return all;
    }

    bool logged(const std::string& entry) const {
        for (const std::string& s : view->log)
            if (s == entry) return true;
        return false;
    }

    // Reads one pixel of the frame window and keeps only its low 24 bits. A failed read therefore
    // returns 0xFFFFFFFF, which no masked pixel can equal.
    uint32_t pixel(int x, int y) {
        XImage* image = XGetImage(display, child, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

    // Sent from the test's connection without propagation. With NoEventMask, Xlib delivers the
    // event to the client that created the window, here the frame's connection. Otherwise it goes
    // to clients that selected the given mask.
    void send(XEvent& e, long mask) {
        e.xany.display = display;
        e.xany.window = child;
        XSendEvent(display, child, False, mask, &e);
        XSync(display, False);
    }

    // The event mask follows the event type, press or release.
    void sendButton(int type, unsigned int button, int x, int y, unsigned int state, Time time) {
        XEvent e = {};
        e.type = type;
        e.xbutton.button = button;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.state = state;
        e.xbutton.time = time;
        e.xbutton.same_screen = True;
        send(e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }

    Display* display = nullptr;
    Window host = 0;
    Window child = 0;
    CFrame* frame = nullptr;
    RecordingView* view = nullptr;
};

// XQueryTree confirms that the frame window was made as a child of the test's host window.
TEST_F(FrameX11Test, OpensAsAChildOfTheHostWindowAndPaintsItsViews) {
    openFrame();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, child, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent, host);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 340);
    EXPECT_EQ(attributes.height, 340);
    EXPECT_EQ(attributes.map_state, IsViewable);

    // The exposure of the new window paints it; the view's rectangle shows
    // red, the rest the back buffer's black.
    ASSERT_TRUE(pumpUntil([&] { return view->paints > 0; }));
    // The view covers x 20 to 119 and y 30 to 129, because its right and bottom edges are
    // exclusive. The pixels just outside that range show black.
    EXPECT_EQ(pixel(20, 30), 0xFF0000u);
    EXPECT_EQ(pixel(119, 129), 0xFF0000u);
    EXPECT_EQ(pixel(120, 129), 0x000000u);
    EXPECT_EQ(pixel(19, 30), 0x000000u);
    EXPECT_EQ(pixel(339, 339), 0x000000u);

    // An invalidation is painted at the next round, not before.
    int before = view->paints;
    // invalidateArea only marks the area; the paint count must stay the same until the next pumped
    // round.
    frame->invalidateArea(CRectangle(0, 0, 340, 340));
    EXPECT_EQ(view->paints, before);
    ASSERT_TRUE(pumpUntil([&] { return view->paints > before; }));
}

// Both moves, at x 49 and 50 on y 60, fall inside the view, which spans x 20 to 119.
TEST_F(FrameX11Test, PointerButtonsWheelAndKeysReachTheViewUnderThePointer) {
    openFrame();
    // The first move enters the view, the second moves over it.
    for (int x : {49, 50}) {
        XEvent motion = {};
        motion.type = MotionNotify;
        motion.xmotion.x = x;
        motion.xmotion.y = 60;
        motion.xmotion.state = ShiftMask;
        motion.xmotion.same_screen = True;
        send(motion, PointerMotionMask);
        ASSERT_TRUE(pumpUntil([&] { return frame->mouseOverView() == view; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return logged("move 50,60 0"); })) << log();
    CPosition where;
    EXPECT_TRUE(frame->getMouseLocation(where));
    EXPECT_EQ(where, CPosition(50, 60));

    // The second press comes 200 time units after the first, at almost the same point, and is
    // expected as a double press. The right press, far later and with Control held, is expected as
    // a single press with the control modifier.
    sendButton(ButtonPress, Button1, 50, 60, 0, 1000);
    sendButton(ButtonRelease, Button1, 50, 60, Button1Mask, 1050);
    sendButton(ButtonPress, Button1, 51, 60, 0, 1200);  // a double press
    sendButton(ButtonRelease, Button1, 51, 60, Button1Mask, 1250);
    sendButton(ButtonPress, Button3, 51, 60, ControlMask, 5000);
    // pumpUntil ends once at least six entries are in the log, whatever they are; the EXPECT lines
    // then check for each wanted entry.
    ASSERT_TRUE(pumpUntil([&] { return view->log.size() >= 6; }));
    EXPECT_TRUE(logged("down 50,60 " + std::to_string(kButtonLeft)));
    EXPECT_TRUE(logged("up 50,60 0"));
    EXPECT_TRUE(logged("down 51,60 " + std::to_string(kButtonLeft | kButtonDouble)));
    EXPECT_TRUE(logged("down 51,60 " + std::to_string(kButtonRight | kModControl)));
    // Releases the right button so that no button stays down for the wheel presses that follow.
    sendButton(ButtonRelease, Button3, 51, 60, Button3Mask | ControlMask, 5100);

    // The wheel: the frame point, one notch per press, either axis.
    sendButton(ButtonPress, 4, 60, 70, 0, 6000);
    sendButton(ButtonPress, 5, 60, 70, 0, 6010);
    sendButton(ButtonPress, 6, 60, 70, 0, 6020);
    // Button 6 scrolls left: a negative step on the horizontal axis.
    ASSERT_TRUE(pumpUntil([&] { return logged("wheel 0 -1 60,70 0"); })) << log();
    EXPECT_TRUE(logged("wheel 1 1 60,70 0"));
    EXPECT_TRUE(logged("wheel 1 -1 60,70 0"));

    // Keys go to the focused view: a letter as its character, a named key
    // as its virtual key.
    frame->moveFocusTo(view);
    for (KeySym sym : {KeySym(XK_a), KeySym(XK_Return)}) {
        XEvent key = {};
        key.type = KeyPress;
        // Maps each keysym to a keycode on this server's keyboard map, so the test does not depend
        // on a fixed layout. Return is sent with Control held.
        key.xkey.keycode = XKeysymToKeycode(display, sym);
        key.xkey.state = sym == XK_Return ? ControlMask : 0;
        key.xkey.same_screen = True;
        send(key, KeyPressMask);
    }
    ASSERT_TRUE(pumpUntil([&] { return logged("key 0 4 4"); })) << log();
    EXPECT_TRUE(logged("key 97 0 0"));
}

// The host window is destroyed behind the frame's back; host is reset to 0 so TearDown does not
// destroy it again.
TEST_F(FrameX11Test, HostWindowGoingFirstClosesTheFrameWithoutAnError) {
    openFrame();
    ASSERT_TRUE(pumpUntil([&] { return view->paints > 0; }));
    XDestroyWindow(display, host);
    host = 0;
    ASSERT_TRUE(pumpUntil([&] { return !frame->isWindowOpen(); }));
    // Whatever it asks of its window now fails quietly.
    frame->setCursorShape(1);
    frame->invalidateArea(CRectangle(0, 0, 10, 10));
    processFrameEvents(frame);
    // The frame is released here and the pointer nulled so TearDown does not release it a second
    // time.
    frame->release();
    frame = nullptr;
}

// An editor may close from within a view's handler: the frame, its window
// and its connection go once the events in hand are done with.
TEST_F(FrameX11Test, AFrameReleasedByItsOwnHandlerGoesAfterTheEvents) {
    // The hook releases the frame from inside the press handler. It also nulls the fixture
    // pointer, so TearDown leaves the frame alone.
    openFrame();
    view->onPress = [this] {
        frame->release();
        frame = nullptr;
    };
    sendButton(ButtonPress, Button1, 50, 60, 0, 1000);
    sendButton(ButtonRelease, Button1, 50, 60, Button1Mask, 1050);
    // The last reference goes inside this call.
    processFrameEvents(frame);
    EXPECT_EQ(frame, nullptr);
    // The view went with the frame, so the pointer is dropped rather than used again.
    view = nullptr;
    XSync(display, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, host, &root, &parent, &children, &count));
    if (children) XFree(children);
    // A host with no children shows that the frame's window was destroyed along with the frame.
    EXPECT_EQ(count, 0u);
}

TEST_F(FrameX11Test, AHostWindowThatDoesNotExistGivesNoWindow) {
    // An id the server never gave out: the error is caught, not fatal.
    CFrame* orphan = new CFrame(CRectangle(0, 0, 50, 50), windowSlot(0x7ffffff0ul), nullptr);
    // The frame is created, but it has no window; its events are still pumped once and it is then
    // released directly, since the fixture never holds it.
    EXPECT_EQ(orphan->getWindow(), nullptr);
    processFrameEvents(orphan);
    orphan->release();
}

// The test is the drag source: it owns the XDND selection and answers the
// frame's request for the data.
class DropTest : public FrameX11Test {
protected:
    // An unmapped 1 by 1 window owns XdndSelection. When the frame asks for the drag data, the
    // request arrives on the test's connection as a SelectionRequest.
    void SetUp() override {
        FrameX11Test::SetUp();
        if (!display) return;
        source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
        XSync(display, False);
    }
    void TearDown() override {
        if (display && source) XDestroyWindow(display, source);
        FrameX11Test::TearDown();
    }
    // Passing False to XInternAtom creates the atom if it does not exist yet.
    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // An XDND client message with format 32 and the source window in l[0]; the other four longs
    // follow the message type.
    void message(const char* type, long a, long b, long c, long d) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = a;
        e.xclient.data.l[2] = b;
        e.xclient.data.l[3] = c;
        e.xclient.data.l[4] = d;
        send(e, NoEventMask);
    }

    // XdndPosition carries a root-window point packed as x in the high 16 bits and y in the low
    // 16. A root point of (60, 70) becomes 60 × 65536 + 70 = 3932230.
    long rootPoint(int x, int y) {
        int rx = 0, ry = 0;
        Window ignored = 0;
        XTranslateCoordinates(display, child, DefaultRootWindow(display), x, y, &rx, &ry,
                              &ignored);
        return long(rx) << 16 | ry;
    }

    // Answers the frame's selection request with the data; false when none
    // came.
    bool answerRequest(const std::string& data) {
        // Waits for a request on the source window and records the target the frame asked for. It
        // writes the data as 8-bit items into the requestor's property, then tells the requestor
        // with a SelectionNotify.
        XEvent e;
        bool asked = false;
        pumpUntil([&] {
            asked = XCheckTypedWindowEvent(display, source, SelectionRequest, &e);
            return asked;
        });
        if (!asked) return false;
        XSelectionRequestEvent& r = e.xselectionrequest;
        lastTarget = r.target;
        XChangeProperty(display, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = r.property;
        reply.xselection.time = r.time;
        XSendEvent(display, r.requestor, False, NoEventMask, &reply);
        XSync(display, False);
        return true;
    }

    // The next client message of the type the frame sent the source.
    bool reply(const char* type, XClientMessageEvent& out) {
        // Client messages of other types are taken off the queue and dropped while it searches.
        // Assigning got inside the lambda ends pumpUntil on the first match.
        XEvent e;
        bool got = false;
        pumpUntil([&] {
            while (XCheckTypedWindowEvent(display, source, ClientMessage, &e))
                if (e.xclient.message_type == atom(type)) return got = true;
            return false;
        });
        if (got) out = e.xclient;
        return got;
    }

    Window source = 0;
    Atom lastTarget = None;
};

TEST_F(DropTest, FilesDroppedFromAnotherProgramReachTheViewUnderThePointer) {
    openFrame();
    Atom aware = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* value = nullptr;
    // The frame window must carry XdndAware with a protocol version of at least 5.
    ASSERT_EQ(XGetWindowProperty(display, child, atom("XdndAware"), 0, 1, False, XA_ATOM, &aware,
                                 &format, &n, &after, &value),
              Success);
    ASSERT_EQ(n, 1u);
    EXPECT_GE(*reinterpret_cast<long*>(value), 5);
    XFree(value);

    // The 5 << 24 puts the protocol version in the high byte of l[1]. l[2] and l[3] list the
    // offered types.
    message("XdndEnter", 5L << 24, long(atom("text/plain")), long(atom("text/uri-list")), 0);
    message("XdndPosition", 0, rootPoint(50, 60), CurrentTime, long(atom("XdndActionCopy")));
    // The comment line and the http URI are left out, %20 is decoded, and the localhost host is
    // accepted, which leaves exactly two local paths.
    ASSERT_TRUE(answerRequest("# a comment\r\nfile:///tmp/a%20b.wav\r\nhttp://example.org/x\r\n"
                              "file://localhost/tmp/c.txt\r\n"));
    EXPECT_EQ(lastTarget, atom("text/uri-list"));  // files before text
    const std::string files = "[0:/tmp/a b.wav][0:/tmp/c.txt] ";
    ASSERT_TRUE(pumpUntil([&] { return logged("drag enter " + files + "50,60 0"); })) << log();

    // A second position at (52, 61) draws an XdndStatus. Bit 0 of l[1] set means the frame
    // accepts, and l[4] gives the action.
    message("XdndPosition", 0, rootPoint(52, 61), CurrentTime, long(atom("XdndActionCopy")));
    XClientMessageEvent status;
    ASSERT_TRUE(reply("XdndStatus", status));
    EXPECT_EQ(status.data.l[1] & 1, 1);
    EXPECT_EQ(Atom(status.data.l[4]), atom("XdndActionCopy"));

    // The drop is logged at the last position sent, (52, 61), and XdndFinished reports success in
    // bit 0 of l[1].
    message("XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished;
    ASSERT_TRUE(reply("XdndFinished", finished));
    EXPECT_EQ(finished.data.l[1] & 1, 1);
    EXPECT_TRUE(logged("drop " + files + "52,61 0"));
}

TEST_F(DropTest, TextDropsAsOneItemAndALeftDragTellsTheView) {
    openFrame();
    // A single UTF8_STRING type. Its bytes reach the view unchanged as one item of type 2.
    message("XdndEnter", 5L << 24, long(atom("UTF8_STRING")), 0, 0);
    message("XdndPosition", 0, rootPoint(40, 40), CurrentTime, long(atom("XdndActionCopy")));
    ASSERT_TRUE(answerRequest("h\xc3\xa9llo"));
    ASSERT_TRUE(pumpUntil([&] { return logged("drag enter [2:h\xc3\xa9llo] 40,40 0"); })) << log();
    message("XdndLeave", 0, 0, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return logged("drag leave"); })) << log();

    // Nothing the frame can read is refused, and a drop of it fails.
    XEvent stale;
    // Drops replies left from the first drag, so that reply() below sees only the messages of the
    // second.
    while (XCheckTypedWindowEvent(display, source, ClientMessage, &stale)) {
    }
    // image/png is the only type offered. Status and finished both come back with bit 0 clear, and
    // no drop is logged for it.
    message("XdndEnter", 5L << 24, long(atom("image/png")), 0, 0);
    message("XdndPosition", 0, rootPoint(40, 40), CurrentTime, long(atom("XdndActionCopy")));
    XClientMessageEvent status;
    ASSERT_TRUE(reply("XdndStatus", status));
    EXPECT_EQ(status.data.l[1] & 1, 0);
    message("XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished;
    ASSERT_TRUE(reply("XdndFinished", finished));
    EXPECT_EQ(finished.data.l[1] & 1, 0);
}

// Percent escapes are decoded, %2F included, and a malformed escape is kept as written. An empty
// result means no path: an escaped NUL, a host other than localhost, a scheme other than file, or
// a URI with no path all give one.
TEST(DragContainerX11, FileUrisBecomeLocalPaths) {
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///tmp/x.wav", "/tmp/x.wav"},
        {"file://localhost/a/b", "/a/b"},
        {"file:///with%20space%2Fslash", "/with space/slash"},
        {"file:///bad%zz", "/bad%zz"},
        {"file:///nul%00here", ""},
        {"file://otherhost/x", ""},
        {"http://example.org/", ""},
        {"file:", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(X11DragContainer::pathOfUri(k.uri), k.path) << k.uri;
}

}  // namespace
}  // namespace toolkit_test
