/*
 * Routes the host's events and painting through the view tree and keeps the frame's per-view
 * state. Mouse, wheel and key events go first to the modal view when there is one, otherwise to
 * the focus view or the container logic. The frame tracks one hover view and one focus view and
 * reports changes to the mouse listener and to the views' ancestors. `forgetView`, `removeChild`
 * and `removeAllChildren` clear these pointers before views go. A thread-local flag stops a focus
 * change from starting another one from inside its own handlers.
 */
#include "vstgui/cframe.h"

#include <cstring>

#include "vstgui/cdrawcontext.h"
#include "vstgui/frameaccess.h"

namespace VSTGUI {

namespace {
// Guards moveFocusTo against the focus handlers moving the focus again.
// Per thread: a frame on another GUI thread moves its own focus meanwhile.
thread_local bool focusChanging = false;
}  // namespace

// Forward to the frame's own members for code that only holds a frame pointer. The frame must not
// be null, since it is dereferenced unchecked.
CRectangle frameBounds(CFrame* frame) { return frame->bounds(); }
uint32_t frameTickCount(CFrame* frame) { return frame->tickCount(); }
void frameForwardIdle(CFrame* frame) { frame->forwardIdle(); }

CFrame::CFrame(const CRectangle& size, HWND__* parentWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(size, nullptr, nullptr), editor(editor), parentWindow(parentWindow) {
    // Views added to the frame are attached at once.
    attached = true;
    ownerFrame = this;
    // Paired with `leaveGdiplus`, which is the destructor's last step. It is entered before the
    // window is made.
    enterGdiplus();
    createWindow();
}

CView* CFrame::clone() const {
    CFrame* copy = new CFrame(boundsRect, nullptr, editor);
    copy->copyContainerState(*this);
    copy->attached = true;
    copy->ownerFrame = copy;
    // Points each child in the copy's list at the copy as its parent.
    for (CViewNode* node = copy->firstChild; node; node = node->next)
        node->view->attachToParent(copy);
    copy->listener = listener;
    copy->parentWindow = parentWindow;
    copy->windowOpen = windowOpen;
    return copy;
}

CFrame::~CFrame() {
    // `modalView` is nulled before the removal, and the container's `removeChild` is called
    // directly. The modal view is taken out without being released.
    if (modalView) {
        CView* modal = modalView;
        modalView = nullptr;
        CViewContainer::removeChild(modal, false);
    }
    // Cleared first: the children must not call back into a frame that is
    // going away.
    setCursorShape(0);
    // This comes before the children go, because `forgetFrame` sends a drag leave to the view
    // under a drag while the tree still stands.
    enableDropTarget(false);
    ownerFrame = nullptr;
    modalView = focusView = mouseOver = nullptr;
    CViewContainer::removeAllChildren(true);
    if (backBuffer) backBuffer->release();
    backBuffer = nullptr;
    destroyWindow();
    leaveGdiplus();
}

void CFrame::paint(CDrawContext* context) { paintArea(context, boundsRect); }

void CFrame::paintArea(CDrawContext* context, const CRectangle& update) {
    CDrawContext* target = context;
    // A passed context is retained so that the single release at the end balances it, just as it
    // balances a context made here.
    if (target)
        target->retain();
    else
        target = newDrawContext();
    CRectangle oldClip;
    target->getClipArea(oldClip);
    CRectangle clip = update;
    // The update is limited to the caller's clip. The old clip is put back afterwards even when an
    // empty update skips painting.
    clip.bound(oldClip);
    target->setClipArea(clip);
    if (update.width() > 0 && update.height() > 0) CViewContainer::paintArea(target, update);
    target->setClipArea(oldClip);
    target->release();
}

void CFrame::invalidateAll() {
    invalidateArea(boundsRect);
    setNeedsRepaint(false);
}

void CFrame::setBounds(const CRectangle& rect, bool markDirty) {
    (void)markDirty;
    // `markDirty` is ignored; the container is always told to mark dirty.
    CViewContainer::setBounds(rect, true);
}

VSTGUIEditorInterface* CFrame::getEditorInterface() const { return editor; }

bool CFrame::isKindOf(const char* className) const {
    return className && (std::strcmp(className, "CFrame") == 0 || CViewContainer::isKindOf(className));
}

bool CFrame::removeChild(CView* view, bool releaseCallers) {
    if (view && view == modalView) modalView = nullptr;
    return CViewContainer::removeChild(view, releaseCallers);
}

bool CFrame::removeAllChildren(bool releaseCallers) {
    modalView = focusView = mouseOver = nullptr;
    return CViewContainer::removeAllChildren(releaseCallers);
}

CView* CFrame::viewUnderMouse() { return modalView ? modalView : CViewContainer::viewUnderMouse(); }

namespace {
// A frame point in the coordinates the view's handlers use.
CPosition seenBy(const CView* view, const CPosition& where) {
    CPosition p = where;
    view->fromFramePoint(p);
    return p;
}
}  // namespace

void CFrame::endHover(const CPosition& where, const CInputState& state) {
    CView* left = mouseOver;
    if (!left) return;
    mouseOver = nullptr;
    CHeldReference hold(left);  // named to the listener even if it leaves
    left->handleMouseLeave(where, state);
    if (listener) listener->mouseExited(left, this);
}

CMouseResult CFrame::handleMouseDown(const CPosition& where, const CInputState& state) {
    mouseDownView = nullptr;
    if (focusView) moveFocusTo(nullptr);
    endHover(where, state);
    if (listener) listener->mouseDown(this, where, state);
    // Without a modal view the container handles the press. The focus and hover were already
    // dropped above in either case.
    if (!modalView) return CViewContainer::handleMouseDown(where, state);

    if (!modalView->acceptsHit(where, state)) return kMouseNotHandled;
    CMouseResult result = modalView->handleMouseDown(where, state);
    if (result == kMouseHandled) {
        mouseDownView = modalView;
        return kMouseHandled;
    }
    // Any result other than handled or not-implemented counts as not handled. Not-implemented
    // falls through to `trackMouse`.
    if (result != kMouseNotImplemented) return kMouseNotHandled;
    // A modal view that closed itself on the press has nothing to track.
    if (!modalView) return kMouseHandled;
    CDrawContext* context = newDrawContext();
    modalView->trackMouse(context, where, state);
    context->release();
    return kMouseHandled;
}

CMouseResult CFrame::handleMouseMove(const CPosition& where, const CInputState& state) {
    // The first move after a leave asks the system to report the next leave. `handleMouseLeave`
    // resets the flag.
    if (!mouseTracking) {
        mouseTracking = true;
        askForMouseLeave();
    }
    if (listener) listener->mouseMoved(this, where, state);
    if (modalView) return modalView->handleMouseMove(where, state);
    CMouseResult result = CViewContainer::handleMouseMove(where, state);
    // The container's own result wins unless it is not handled. Only then does the hover logic
    // run.
    if (result != kMouseNotHandled) return result;

    CView* under = findViewAt(where, true);
    if (under == mouseOver) {
        // The same view gets the move in its own coordinates with an empty button state.
        return under ? under->handleMouseMove(seenBy(under, where), 0) : kMouseNotHandled;
    }
    if (mouseOver) endHover(seenBy(mouseOver, where), state);
    if (!under) return kMouseHandled;
    // Taken before it is told: a view that leaves the tree while entered
    // is forgotten again and not named to the listener.
    CHeldReference hold(under);
    mouseOver = under;
    under->handleMouseEnter(seenBy(under, where), state);
    if (listener && mouseOver == under) listener->mouseEntered(under, this);
    return kMouseHandled;
}

CMouseResult CFrame::handleMouseLeave(const CPosition& where, const CInputState& state) {
    if (mouseOver) endHover(seenBy(mouseOver, where), state);
    mouseTracking = false;
    return kMouseHandled;
}

bool CFrame::handleWheel(const CPosition& where, float distance, const CInputState& state) {
    return handleWheelOnAxis(where, kWheelVertical, distance, state);
}

bool CFrame::handleWheelOnAxis(const CPosition& where, int32_t axis, float distance,
                               const CInputState& state) {
    // A held button keeps the wheel away from every view.
    if (mouseDownView) return false;
    // The point is passed in frame coordinates, unconverted.
    CView* target = modalView ? modalView : findViewAt(where, false);
    return target ? target->handleWheelOnAxis(where, axis, distance, state) : false;
}

int32_t CFrame::handleKeyDown(const CKeyCode& key) {
    // -1 means not handled. The focus view is asked first, then the modal view, then Tab moves the
    // focus (Shift reverses it) and reports 1 if it moved.
    int32_t result = focusView ? focusView->handleKeyDown(key) : -1;
    if (result == -1 && modalView) result = modalView->handleKeyDown(key);
    if (result != -1) return result;
    if (key.virt == kVirtualKeyTab)
        return focusNextView(focusView, (key.modifier & kModifierShift) != 0) ? 1 : -1;
    return -1;
}

int32_t CFrame::handleKeyUp(const CKeyCode& key) {
    int32_t result = focusView ? focusView->handleKeyUp(key) : -1;
    if (result == -1 && modalView) result = modalView->handleKeyUp(key);
    return result;
}

void CFrame::trackMouse(CDrawContext* context, const CPosition& where, CInputState state) {
    // A state of -1 means the buttons are read now.
    if (state == -1) state = currentButtons();
    if (handleMouseDown(where, state) != kMouseHandled) return;
    // For example, with left and right held at the press, releasing either one ends the loop. With
    // no button held, the loop ends after one pass.
    const CInputState held = state & (kButtonLeft | kButtonMiddle | kButtonRight);
    CPosition last = where;
    for (;;) {
        // Idle work runs on each poll, so the editor keeps updating during the drag.
        forwardIdle();
        state = currentButtons();
        CPosition now = last;
        if (context)
            context->mousePosition(now);
        else
            getMouseLocation(now);
        // Nothing held at the press means nothing to wait for.
        if (!held || (state & held) != held) break;
        if (now != last) {
            last = now;
            handleMouseMove(now, state);
        }
    }
    // The release is reported at the last position seen, not a fresh one.
    handleMouseUp(last, state);
}

bool CFrame::focusNextView(CView* old, bool reverse) {
    if (modalView) {
        if (modalView->isKindOf("CViewContainer"))
            return static_cast<CViewContainer*>(modalView)->focusNextView(old, reverse);
        if (old == modalView) return false;
        moveFocusTo(modalView);
        return true;
    }
    if (!old) old = focusView;
    if (!old) return CViewContainer::focusNextView(nullptr, reverse);
    // A direct child is moved on within the frame. If that fails, the focus is cleared instead of
    // wrapping.
    if (hasChild(old)) {
        if (CViewContainer::focusNextView(old, reverse)) return true;
        moveFocusTo(nullptr);
        return false;
    }
    // Each ancestor moves on from the child the focus came through; the
    // frame itself last, from its own child on that path.
    CView* from = old;
    // For example, a view in B, inside A, inside the frame is tried as B from the view, then A
    // from B, then the frame from A.
    for (CViewContainer* p = old->getParentView(); p && p != static_cast<CView*>(this);
         from = p, p = p->getParentView())
        if (p->focusNextView(from, reverse)) return true;
    return CViewContainer::focusNextView(from, reverse);
}

bool CFrame::windowOpenState() const { return windowOpen; }

void CFrame::idleRefresh() {
    if (isWindowOpen()) refreshDirtyViews();
}

void CFrame::forwardIdle() {
    if (editor) editor->doIdleStuff();
}

int32_t CFrame::knobMode() const { return editor ? editor->getKnobMode() : 0; }

bool CFrame::makeModal(CView* view) {
    if (!view) {
        if (modalView) CViewContainer::removeChild(modalView, false);
        modalView = nullptr;
        return true;
    }
    // Only one modal view at a time, and it must not already be in a tree. Clearing it removes the
    // view without releasing it.
    if (modalView || view->isAttached()) return false;
    modalView = view;
    return appendChild(view);
}

CView* CFrame::modalChild() const { return modalView; }

bool CFrame::moveFrame(double x, double y) {
    (void)x, (void)y;
    return false;
}

bool CFrame::getHostRect(CRectangle* rect) const { return rect && getHostRect(*rect); }

void CFrame::startParameterEdit(int32_t index) {
    if (editor) editor->beginEdit(index);
}

void CFrame::finishParameterEdit(int32_t index) {
    if (editor) editor->endEdit(index);
}

void CFrame::moveFocusTo(CView* view) {
    // The `focusChanging` guard drops any change requested by the focus handlers below.
    // `focusView` is set before they run, so they already see the new view.
    if (view == focusView || focusChanging) return;
    focusChanging = true;
    CView* old = focusView;
    focusView = view;
    auto tellAncestors = [this](CView* v, CMessage message) {
        // Ancestors below the frame hear of the change, the new view's ancestors before the old
        // view's. Only views that accept focus are repainted and announced.
        v->setNeedsRepaint(true);
        for (CViewContainer* p = v->getParentView(); p && p != static_cast<CView*>(this);
             p = p->getParentView())
            p->handleMessage(v, message);
    };
    if (view && view->acceptsFocus()) tellAncestors(view, kMsgNewFocusView);
    if (old) {
        if (old->acceptsFocus()) tellAncestors(old, kMsgOldFocusView);
        // `focusLost` is sent to the old view whether or not it accepts focus.
        old->focusLost();
    }
    focusChanging = false;
}

CView* CFrame::focusedView() const { return focusView; }

namespace {
// The view itself or one of its ancestors: a container that goes takes its
// descendants with it.
bool within(CView* candidate, CView* view) {
    for (CView* v = candidate; v; v = v->getParentView())
        if (v == view) return true;
    return false;
}
}  // namespace

void CFrame::forgetView(CView* view) {
    if (!view) return;
    // A removed container takes its descendants with it, so a hover or focus view anywhere under
    // it is cleared. The modal view is not checked here.
    if (within(mouseOver, view)) mouseOver = nullptr;
    if (within(focusView, view)) focusView = nullptr;
}

void CFrame::setWindowOpen(bool open) { windowOpen = open; }
bool CFrame::isWindowOpen() const { return windowOpen; }

void CFrame::markDirtyInArea(const CRectangle& rect) {
    // Only direct children are checked, against their bounds, and marked for repaint.
    for (CViewNode* node = firstChild; node; node = node->next)
        if (node->view->bounds().rectOverlap(rect)) node->view->setNeedsRepaint(true);
}

CInputState CFrame::getMouseButtons() const { return currentButtons(); }

CMouseListener* CFrame::mouseListener() const { return listener; }
void CFrame::attachMouseListener(CMouseListener* newListener) { listener = newListener; }

bool CFrame::currentMouseLocation(CPosition& where) const { return getMouseLocation(where); }

// The context has no device context, only the frame window.
CDrawContext* CFrame::newDrawContext() { return new CDrawContext(this, nullptr, window); }

}  // namespace VSTGUI
