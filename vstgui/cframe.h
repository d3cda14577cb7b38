// The root of the view tree: the services its views ask of it
// (invalidation, focus, the modal view, the editor interface, idle work,
// mouse location), its painting, and the child window it makes in the
// host's window, whose messages it turns into calls on the tree. Without a
// host window it has no window and gets no messages. GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "vstgui/cview.h"
#include "vstgui/olesession.h"

struct HWND__;

namespace VSTGUI {

class CBackBufferContext;
class CDrawContext;
class CDropTarget;

// What the frame asks of the editor that owns it.
class VSTGUIEditorInterface {
public:
    virtual void doIdleStuff() {}
    virtual int32_t getKnobMode() const { return 0; }
    virtual void beginEdit(int32_t index) { (void)index; }
    virtual void endEdit(int32_t index) { (void)index; }
    // The host's idle, brought to the window's thread from the thread that
    // gave it.
    virtual void idleOnWindowThread() {}

protected:
    ~VSTGUIEditorInterface() = default;
};

// Told of the mouse entering, leaving, moving over and pressing on the
// frame's views.
class CMouseListener {
public:
    virtual void mouseEntered(CView* view, CFrame* frame) { (void)view, (void)frame; }
    virtual void mouseExited(CView* view, CFrame* frame) { (void)view, (void)frame; }
    virtual void mouseMoved(CFrame* frame, const CPosition& where, const CInputState& state) {
        (void)frame, (void)where, (void)state;
    }
    virtual void mouseDown(CFrame* frame, const CPosition& where, const CInputState& state) {
        (void)frame, (void)where, (void)state;
    }

protected:
    ~CMouseListener() = default;
};

enum : uint8_t { kVirtualKeyTab = 2, kModifierShift = 1 };

// Says, in a debug build through the debugger's output, that an entry meant
// for one thread ran on another, and counts it in every build.
void noteForeignThread(const char* entry, unsigned long expectedThread);
uint32_t foreignThreadNotes();

class CFrame : public CViewContainer {
public:
    CFrame(const CRectangle& size, HWND__* parentWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    void paint(CDrawContext* context) override;
    void paintArea(CDrawContext* context, const CRectangle& update) override;
    void invalidateArea(const CRectangle& rect) override;
    void invalidateAll() override;
    CMouseResult handleMouseDown(const CPosition& where, const CInputState& state) override;
    CMouseResult handleMouseMove(const CPosition& where, const CInputState& state) override;
    CMouseResult handleMouseLeave(const CPosition& where, const CInputState& state) override;
    bool handleWheel(const CPosition& where, float distance, const CInputState& state) override;
    bool handleWheelOnAxis(const CPosition& where, int32_t axis, float distance,
                           const CInputState& state) override;
    int32_t handleKeyDown(const CKeyCode& key) override;
    int32_t handleKeyUp(const CKeyCode& key) override;
    void setBounds(const CRectangle& rect, bool markDirty) override;
    VSTGUIEditorInterface* getEditorInterface() const override;
    bool isKindOf(const char* className) const override;
    // A windowless frame with the same editor, listener and host window and
    // copies of the children. The window, back buffer and the modal, focus
    // and mouse-over views stay with the original, which owns them.
    CView* clone() const override;
    // Polls the buttons until one that was down at the press is released.
    void trackMouse(CDrawContext* context, const CPosition& where, CInputState state) override;
    bool removeChild(CView* view, bool releaseCallers) override;
    bool removeAllChildren(bool releaseCallers) override;
    bool focusNextView(CView* old, bool reverse) override;
    CView* viewUnderMouse() override;

    virtual bool windowOpenState() const;
    virtual void idleRefresh();
    virtual void forwardIdle();
    virtual uint32_t tickCount() const;
    virtual int32_t knobMode() const;
    // Moving the frame is not supported: always false.
    virtual bool moveFrame(double x, double y);
    virtual bool getOuterPosition(double& x, double& y) const;
    virtual bool resizeFrame(double width, double height);
    virtual bool getHostRect(CRectangle& rect) const;
    virtual bool getHostRect(CRectangle* rect) const;
    virtual bool makeModal(CView* view);
    virtual CView* modalChild() const;
    virtual void startParameterEdit(int32_t index);
    virtual void finishParameterEdit(int32_t index);
    virtual bool getMouseLocation(CPosition& where) const;
    virtual CInputState getMouseButtons() const;
    virtual void setCursorShape(int32_t shape);
    virtual void moveFocusTo(CView* view);
    virtual CView* focusedView() const;
    virtual void forgetView(CView* view);
    // Registers the window with OLE as a drop target, or revokes it. False
    // without a window, or when OLE could not be started on this thread or
    // refused the registration.
    virtual bool enableDropTarget(bool active);
    virtual bool dropTargetEnabled() const;
    virtual void setWindowOpen(bool open);
    virtual bool isWindowOpen() const;
    virtual void markDirtyInArea(const CRectangle& rect);
    virtual CMouseListener* mouseListener() const;
    virtual void attachMouseListener(CMouseListener* listener);
    virtual bool currentMouseLocation(CPosition& where) const;

    // A context on the frame window; the caller releases it.
    CDrawContext* newDrawContext();
    // The frame-sized image painting goes through on systems before major
    // version 6; null on later ones.
    COffscreenContext* frameBackBuffer();
    // The nearest enclosing window that has a caption, is top-level or
    // differs from the frame window's size by more than 60 pixels.
    HWND__* findOuterWindow() const;
    HWND__* getWindow() const { return window; }

    // Whether the calling thread is the window's (also when there is none).
    bool onWindowThread() const;
    // Runs the call on the window's thread: at once when that is this
    // thread, else through a message the window handles there, waiting for
    // it. False when the window's thread did not take it within a few
    // seconds (hung, or waiting for this one); the call then never runs.
    bool callOnWindowThread(void (*call)(void*), void* context);
    // Leaves the host's idle for the window's thread, which runs the
    // editor's idleOnWindowThread when it next handles messages; at most
    // one is pending.
    void postIdleToWindowThread();
    // For a window whose thread does not answer: it forgets the frame,
    // stops using this module's window procedure and closes itself when its
    // thread next handles messages. The frame is then windowless.
    void abandonWindow();
    CView* mouseOverView() const { return mouseOver; }
    CDropTarget* getDropTarget() const { return dropTarget; }

protected:
    // Tells the mouse-over view, with the point as given, that the mouse
    // left it, and forgets it.
    void endHover(const CPosition& where, const CInputState& state);

    VSTGUIEditorInterface* editor = nullptr;
    CMouseListener* listener = nullptr;
    HWND__* parentWindow = nullptr;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    CView* mouseOver = nullptr;
    bool windowOpen = true;
    bool dropActive = false;
    HWND__* window = nullptr;
    // Held while registered with OLE.
    CDropTarget* dropTarget = nullptr;
    COffscreenContext* backBuffer = nullptr;
    // What the window is painted through where frameBackBuffer gives
    // nothing (cframewindow.cpp); made at the first paint, dropped with the
    // window or a change of its size.
    CBackBufferContext* windowBuffer = nullptr;
    // A leave notification has been asked for and not yet delivered.
    bool mouseTracking = false;
    // The cursor current at the first setCursorShape.
    void* savedCursor = nullptr;
    bool cursorSaved = false;
    // Given back after the window and the drop target are gone.
    OleSession ole;
    // The window was counted among the module's frame windows; it stays
    // counted until destroyWindow, also when the system destroyed it first.
    bool windowCounted = false;
    unsigned long windowThread = 0;
    // An idle message is on its way to the window's thread (written there
    // and on the host's idle thread).
    std::atomic<bool> idlePosted{false};

private:
    friend struct CFrameWindow;
    // The platform side of the frame (cframewindow.cpp on Windows,
    // cframe_x11.cpp on Linux, cframe_headless.cpp without a window system): what the frame needs of the system
    // for its thread, and its child window when it has a host window.
    void createWindow();
    void destroyWindow();
    // Asks the system to report the mouse leaving the frame window.
    void askForMouseLeave();
};

}  // namespace VSTGUI
