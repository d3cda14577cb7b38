/*
 * Implements a view tree. CView holds bounds, a hit area, a retained backdrop bitmap, state flags
 * and a store of byte attributes keyed by id, and sends invalidation up to its parent container or
 * owning frame. CViewContainer keeps its children in a doubly linked list of CViewNode, and the
 * list holds one reference to each child. Painting walks the children from first to last, so later
 * children draw on top. Mouse, wheel, drag and key events go to the last child first, with points
 * turned into the container's own coordinates. Appending a child to an attached container attaches
 * it, and attaching or detaching recurses through nested containers and sets their frame pointer.
 */
#include "vstgui/cview.h"

#include <cstring>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"

namespace VSTGUI {

namespace {
// True only for a strictly positive width and height, so a rectangle left empty or inverted by
// bound() counts as nothing to invalidate or repaint.
bool hasArea(const CRectangle& r) { return r.width() > 0 && r.height() > 0; }
}  // namespace

// --- CView ---

CView::CView(const CRectangle& size) : boundsRect(size), hitRect(size) {}

// Drops the reference taken by setBackdrop or copyViewState.
CView::~CView() {
    if (backgroundBitmap) backgroundBitmap->release();
    backgroundBitmap = nullptr;
}

int32_t CView::handleMessage(CBaseObject* sender, CMessage message) {
    (void)sender, (void)message;
    return 0;
}

// Draws the backdrop into the bounds, starting from the bitmap's top-left, and then clears the
// dirty flag.
void CView::paint(CDrawContext* context) {
    if (backgroundBitmap) {
        if (transparent)
            backgroundBitmap->drawBitmapTransparent(context, boundsRect, CPosition());
        else
            backgroundBitmap->drawBitmap(context, boundsRect, CPosition());
    }
    setNeedsRepaint(false);
}

// The update area is ignored, so the base view always repaints its whole bounds.
void CView::paintArea(CDrawContext* context, const CRectangle& update) {
    (void)update;
    paint(context);
}

bool CView::touchesArea(const CRectangle& rect) const { return boundsRect.rectOverlap(rect); }
bool CView::needsRepaint() const { return dirty; }
void CView::setNeedsRepaint(bool value) { dirty = value; }

// The parent container takes precedence over the frame, and a view with neither drops the request.
void CView::passInvalidation(const CRectangle& rect) {
    if (parentContainer)
        parentContainer->invalidateArea(rect);
    else if (ownerFrame)
        ownerFrame->invalidateArea(rect);
}

void CView::invalidateArea(const CRectangle& rect) {
    // A detached or hidden view sends nothing up.
    if (attached && visible) passInvalidation(rect);
}

// Clears the flag and sends the whole bounds up as invalid instead; refreshDirtyViews relies on
// this to turn a dirty child into an invalidation.
void CView::invalidateAll() {
    setNeedsRepaint(false);
    invalidateArea(boundsRect);
}

void CView::setShown(bool shown) {
    // Only a real change marks the view dirty, and nothing is invalidated here; the change shows
    // through needsRepaint and refreshDirtyViews.
    if (shown == visible) return;
    visible = shown;
    setNeedsRepaint(true);
}

// kMouseNotImplemented makes CViewContainer::handleMouseDown fall back to running trackMouse on
// this view.
CMouseResult CView::handleMouseDown(const CPosition&, const CInputState&) {
    return kMouseNotImplemented;
}
CMouseResult CView::handleMouseUp(const CPosition&, const CInputState&) {
    return kMouseNotImplemented;
}
CMouseResult CView::handleMouseMove(const CPosition&, const CInputState&) {
    return kMouseNotImplemented;
}
CMouseResult CView::handleMouseEnter(const CPosition&, const CInputState&) {
    return kMouseNotImplemented;
}
CMouseResult CView::handleMouseLeave(const CPosition&, const CInputState&) {
    return kMouseNotImplemented;
}

// Tests the hit area, not the bounds; the two start equal in the constructor, but setHitArea can
// make them differ.
bool CView::acceptsHit(const CPosition& where, const CInputState&) const {
    return hitRect.pointInside(where);
}

bool CView::handleWheel(const CPosition&, float, const CInputState&) { return false; }

bool CView::handleWheelOnAxis(const CPosition& where, int32_t axis, float distance,
                              const CInputState& state) {
    // Vertical distances pass unchanged and any other axis is negated, e.g. 2 on the horizontal
    // axis reaches handleWheel as -2.
    return handleWheel(where, axis == kWheelVertical ? distance : -distance, state);
}

void CView::setMouseActive(bool active) { mouseEnabled = active; }
bool CView::isMouseActive() const { return mouseEnabled; }
void CView::setHitArea(const CRectangle& rect) { hitRect = rect; }
void CView::getHitArea(CRectangle& rect) const { rect = hitRect; }
const CRectangle& CView::hitArea() const { return hitRect; }

bool CView::handleDrop(CDragContainer*, const CPosition&) { return false; }
void CView::handleDragEnter(CDragContainer*, const CPosition&) {}
void CView::handleDragLeave(CDragContainer*, const CPosition&) {}
void CView::handleDragMove(CDragContainer*, const CPosition&) {}
// -1 means not handled; offerKey keeps asking children while the answer is -1.
int32_t CView::handleKeyDown(const CKeyCode&) { return -1; }
int32_t CView::handleKeyUp(const CKeyCode&) { return -1; }

// Only flags the view; nothing is invalidated here.
void CView::setBounds(const CRectangle& rect, bool markDirty) {
    boundsRect = rect;
    if (markDirty) setNeedsRepaint(true);
}

void CView::getBounds(CRectangle& rect) const { rect = boundsRect; }
const CRectangle& CView::bounds() const { return boundsRect; }

// The ancestor clips the bounds to what is visible, and a view with neither parent nor frame gets
// an empty rectangle.
CRectangle CView::getVisibleBounds() const {
    if (parentContainer) return parentContainer->clipToVisible(boundsRect);
    if (ownerFrame) return ownerFrame->clipToVisible(boundsRect);
    return CRectangle();
}

void CView::parentResized() {}

// A plain view has no offset of its own; each container on the way up applies its own origin.
void CView::fromFramePoint(CPosition& point) const {
    if (parentContainer) parentContainer->fromFramePoint(point);
}

void CView::toFramePoint(CPosition& point) const {
    if (parentContainer) parentContainer->toFramePoint(point);
}

void CView::setResizeFlags(int32_t flags) { resizeFlagsValue = flags; }
int32_t CView::resizeFlags() const { return resizeFlagsValue; }
void CView::focusLost() {}
void CView::focusGained() {}
bool CView::acceptsFocus() const { return wantsFocus; }
void CView::setAcceptsFocus(bool accepts) { wantsFocus = accepts; }

void CView::setBackdrop(CBitmap* bitmap) {
    // Retained first: the new bitmap may be the old one.
    if (bitmap) bitmap->retain();
    if (backgroundBitmap) backgroundBitmap->release();
    backgroundBitmap = bitmap;
    setNeedsRepaint(true);
}

CBitmap* CView::backdrop() const { return backgroundBitmap; }
void CView::setTransparent(bool value) { transparent = value; }
bool CView::isTransparent() const { return transparent; }

// Returns false when not attached; the parent argument is not consulted.
bool CView::detachFromParent(CViewContainer* parent) {
    (void)parent;
    if (!attached) return false;
    parentContainer = nullptr;
    ownerFrame = nullptr;
    attached = false;
    return true;
}

bool CView::attachToParent(CViewContainer* parent) {
    // Refuses a second attach and a null parent; the frame is taken from the parent.
    if (attached || !parent) return false;
    parentContainer = parent;
    ownerFrame = parent->getFrame();
    attached = true;
    return true;
}

VSTGUIEditorInterface* CView::getEditorInterface() const {
    return ownerFrame ? ownerFrame->getEditorInterface() : nullptr;
}

bool CView::isKindOf(const char* className) const {
    // Matches by name only; subclasses add their own name and fall back to this one.
    return className && std::strcmp(className, "CView") == 0;
}

// Copies appearance, hit area and attributes but not relations: the copy ends detached, visible
// and clean. The source bitmap is retained before the old one is released, so two views sharing
// one bitmap keep it alive.
void CView::copyViewState(const CView& from) {
    boundsRect = from.boundsRect;
    hitRect = from.hitRect;
    mouseEnabled = from.mouseEnabled;
    transparent = from.transparent;
    wantsFocus = from.wantsFocus;
    resizeFlagsValue = from.resizeFlagsValue;
    if (from.backgroundBitmap) from.backgroundBitmap->retain();
    if (backgroundBitmap) backgroundBitmap->release();
    backgroundBitmap = from.backgroundBitmap;
    attributes = from.attributes;
    ownerFrame = nullptr;
    parentContainer = nullptr;
    attached = false;
    visible = true;
    dirty = false;
}

CView* CView::clone() const {
    CView* copy = new CView(boundsRect);
    copy->copyViewState(*this);
    return copy;
}

void CView::trackMouse(CDrawContext*, const CPosition&, CInputState) {}

// Shifts the context's origin and offset by each ancestor container's top-left on the way up, asks
// the context at the top, then restores on the way back. Example: parents at (10,20) and, above
// it, (5,5) give an accumulated shift of (15,25) when mousePosition runs.
void CView::queryMousePosition(CDrawContext* context, CPosition& where) {
    if (!context) return;
    if (parentContainer && parentContainer->handleMessage(this, kMsgCheckIfViewContainer) == 1) {
        const CRectangle& p = parentContainer->bounds();
        CPosition origin = context->windowOrigin, offset = context->drawingOffset;
        context->windowOrigin.offset(p.left, p.top);
        context->drawingOffset.offset(p.left, p.top);
        parentContainer->queryMousePosition(context, where);
        context->windowOrigin = origin;
        context->drawingOffset = offset;
        return;
    }
    context->mousePosition(where);
}

void CView::setParentContainer(CViewContainer* parent) { parentContainer = parent; }
void CView::setOwnerFrame(CFrame* frame) { ownerFrame = frame; }

void CView::getFrameOrigin(CPosition& point) const {
    // Adds onto the value passed in, so callers start from a zero point. Example: a view at (3,4)
    // inside a container at (10,20) yields (13,24).
    point.offset(boundsRect.left, boundsRect.top);
    if (parentContainer &&
        parentContainer->handleMessage(const_cast<CView*>(this), kMsgCheckIfViewContainer) == 1)
        parentContainer->getFrameOrigin(point);
}

void CView::setAttribute(int32_t id, int32_t size, const void* data) {
    // A negative size, or a positive size with null data, is ignored silently; size 0 stores an
    // empty entry.
    if (size < 0 || (size > 0 && !data)) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // An existing id has its bytes replaced, so each id appears at most once.
    for (Attribute& a : attributes) {
        if (a.id == id) {
            a.bytes.assign(bytes, bytes + size);
            return;
        }
    }
    attributes.push_back(Attribute{id, std::vector<uint8_t>(bytes, bytes + size)});
}

// size is the caller's buffer capacity. Example: with 8 bytes stored, size 4 fails, while size 16
// succeeds and copies just 8.
bool CView::getAttribute(int32_t id, int32_t size, void* data) const {
    for (const Attribute& a : attributes) {
        if (a.id != id) continue;
        if (size < int32_t(a.bytes.size()) || (!a.bytes.empty() && !data)) return false;
        if (!a.bytes.empty()) std::memcpy(data, a.bytes.data(), a.bytes.size());
        return true;
    }
    return false;
}

int32_t CView::attributeSize(int32_t id) const {
    for (const Attribute& a : attributes)
        if (a.id == id) return int32_t(a.bytes.size());
    // -1 tells a missing id apart from one stored with zero bytes.
    return -1;
}

// Only the first match is erased, which is enough because setAttribute keeps ids unique.
void CView::removeAttribute(int32_t id) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->id == id) {
            attributes.erase(it);
            return;
        }
    }
}

// --- CViewContainer ---

CViewContainer::CViewContainer(const CRectangle& size, CFrame* frame, CBitmap* background)
    : CView(size) {
    // The frame is set directly without attaching; the background is retained through setBackdrop.
    ownerFrame = frame;
    setBackdrop(background);
}

CViewContainer::~CViewContainer() {
    // releaseCallers is true, so each child loses two references here.
    removeAllChildren(true);
    dropOffscreen();
}

// Sized to the bounds with width and height truncated to int; created on attach, on the first
// buffered paint, or again after a resize.
void CViewContainer::makeOffscreen() {
    offscreen = new COffscreenContext(ownerFrame, static_cast<int32_t>(boundsRect.width()),
                                      static_cast<int32_t>(boundsRect.height()));
}

void CViewContainer::dropOffscreen() {
    if (offscreen) offscreen->release();
    offscreen = nullptr;
}

int32_t CViewContainer::handleMessage(CBaseObject* sender, CMessage message) {
    (void)sender;
    // Answers 1 to kMsgCheckIfViewContainer, which CView uses to decide whether to keep walking up
    // through its parent.
    return message == kMsgCheckIfViewContainer ? 1 : 0;
}

void CViewContainer::paint(CDrawContext* context) { paintArea(context, boundsRect); }

// update is in parent coordinates. Unbuffered drawing shifts the context so children draw in local
// coordinates; buffered drawing renders into the offscreen from (0,0) and then copies it out.
void CViewContainer::paintArea(CDrawContext* context, const CRectangle& update) {
    if (!context) return;
    CDrawContext* target = context;
    CPosition savedOrigin = context->windowOrigin, savedOffset = context->drawingOffset;
    if (bufferedDrawing) {
        if (!offscreen) makeOffscreen();
        target = offscreen;
    } else {
        context->windowOrigin.offset(boundsRect.left, boundsRect.top);
        context->drawingOffset.offset(boundsRect.left, boundsRect.top);
    }

    // Example: bounds (100,50,300,150) and update (80,40,200,100) bound to (100,50,200,100), then
    // move to local (0,0,100,50).
    CRectangle client = update;
    client.bound(boundsRect);
    client.offset(-boundsRect.left, -boundsRect.top);

    CRectangle oldClip;
    context->getClipArea(oldClip);
    // The offscreen begins at (0,0), so outside the frame only the old clip's size is kept.
    if (bufferedDrawing && ownerFrame != static_cast<CView*>(this))
        oldClip = CRectangle(0, 0, oldClip.width(), oldClip.height());
    CRectangle newClip = client;
    newClip.bound(oldClip);
    target->setClipArea(newClip);

    paintBackdropArea(target, client);

    // First to last, so later children paint over earlier ones.
    for (CViewNode* node = firstChild; node; node = node->next) {
        CView* child = node->view;
        if (!childNeedsPaint(child, client)) continue;
        CRectangle childClip = child->bounds();
        childClip.bound(newClip);
        // Children whose visible part is empty are skipped.
        if (childClip.width() == 0 || childClip.height() == 0) continue;
        target->setClipArea(childClip);
        // The child receives the whole client area; the clip set just above limits what it draws.
        child->paintArea(target, client);
    }
    target->setClipArea(oldClip);

    if (bufferedDrawing) {
        CRectangle destination = update;
        destination.bound(boundsRect);
        // The offscreen part starting at client's top-left is copied into the update area clipped
        // to the bounds.
        offscreen->getBitmap()->drawBitmap(context, destination, CPosition(client.left, client.top));
    } else {
        context->windowOrigin = savedOrigin;
        context->drawingOffset = savedOffset;
    }
    setNeedsRepaint(false);
}

// Children are in local coordinates, so a dirty child counts only if it overlaps
// (0,0,width,height).
bool CViewContainer::needsRepaint() const {
    if (dirty) return true;
    const CRectangle own(0, 0, boundsRect.width(), boundsRect.height());
    for (CViewNode* node = firstChild; node; node = node->next) {
        if (!node->view->needsRepaint()) continue;
        CRectangle r = node->view->bounds();
        r.bound(own);
        if (hasArea(r)) return true;
    }
    return false;
}

// rect is local; it is moved to parent coordinates and clipped to the bounds. Only visibility is
// checked here; passInvalidation drops the request when there is neither parent nor frame.
void CViewContainer::invalidateArea(const CRectangle& rect) {
    if (!visible) return;
    CRectangle r = rect;
    r.offset(boundsRect.left, boundsRect.top);
    r.bound(boundsRect);
    if (hasArea(r)) passInvalidation(r);
}

void CViewContainer::invalidateAll() {
    // Sends the whole bounds up and leaves the dirty flag as it is.
    if (visible) passInvalidation(boundsRect);
}

// Only the topmost visible, mouse-active child that accepts the hit gets the event. kMouseHandled
// remembers it for later moves and ups, other results except kMouseNotImplemented are returned,
// and kMouseNotImplemented runs trackMouse instead.
CMouseResult CViewContainer::handleMouseDown(const CPosition& where, const CInputState& state) {
    CPosition local = toLocal(where);
    for (CViewNode* node = lastChild; node; node = node->previous) {
        CView* child = node->view;
        if (!child->isVisible() || !child->isMouseActive() || !child->acceptsHit(local, state))
            continue;
        // Keeps the child alive while its handler runs, even if the handler removes it.
        CHeldReference hold(child);
        CMouseResult result = child->handleMouseDown(local, state);
        // A view that left the container while pressed is neither held
        // nor tracked.
        if (!hasChild(child)) return result;
        if (result == kMouseHandled) {
            mouseDownView = child;
            return kMouseHandled;
        }
        if (result != kMouseNotImplemented) return result;
        // A nested container answers 0 only after tracking its own child;
        // tracking through it again would run that child's loop twice.
        if (child->isKindOf("CViewContainer")) return kMouseNotImplemented;
        // Without a frame, trackMouse receives a null context.
        CDrawContext* context = ownerFrame ? ownerFrame->newDrawContext() : nullptr;
        child->trackMouse(context, local, state);
        if (context) context->release();
        return kMouseNotImplemented;
    }
    return kMouseNotHandled;
}

CMouseResult CViewContainer::handleMouseUp(const CPosition& where, const CInputState& state) {
    // The up goes to the pressed view wherever the pointer is; its result is ignored, and tracking
    // ends.
    if (!mouseDownView) return kMouseNotHandled;
    CView* view = mouseDownView;
    view->handleMouseUp(toLocal(where), state);
    mouseDownView = nullptr;
    return kMouseHandled;
}

CMouseResult CViewContainer::handleMouseMove(const CPosition& where, const CInputState& state) {
    if (!mouseDownView) return kMouseNotHandled;
    // Any result other than handled ends tracking, so the following up reports not handled.
    if (mouseDownView->handleMouseMove(toLocal(where), state) == kMouseHandled)
        return kMouseHandled;
    mouseDownView = nullptr;
    return kMouseNotHandled;
}

bool CViewContainer::acceptsHit(const CPosition& where, const CInputState&) const {
    return hitRect.pointInside(where);
}

bool CViewContainer::handleWheel(const CPosition& where, float distance, const CInputState& state) {
    // Routed through the axis form as vertical, so the child receives the distance unchanged.
    return handleWheelOnAxis(where, kWheelVertical, distance, state);
}

bool CViewContainer::handleWheelOnAxis(const CPosition& where, int32_t axis, float distance,
                                       const CInputState& state) {
    // A shallow search: the topmost visible child under the point, which needs a frame and a
    // visible container.
    CView* child = findViewAt(where, false);
    if (!child) return false;
    return child->handleWheelOnAxis(toLocal(where), axis, distance, state);
}

// The previous target is told to leave before a new one is chosen; without a frame drags are
// ignored.
void CViewContainer::handleDragEnter(CDragContainer* drag, const CPosition& where) {
    if (!ownerFrame) return;
    CPosition local = toLocal(where);
    if (dragView) dragView->handleDragLeave(drag, local);
    dragView = findViewAt(where, false);
    if (dragView) dragView->handleDragEnter(drag, local);
}

void CViewContainer::handleDragMove(CDragContainer* drag, const CPosition& where) {
    if (!ownerFrame) return;
    CPosition local = toLocal(where);
    CView* under = findViewAt(where, false);
    // Leave and enter fire only when the view under the pointer changes; otherwise that view gets
    // a move.
    if (under != dragView) {
        if (dragView) dragView->handleDragLeave(drag, local);
        // Taken before it is told: a view that leaves the container while
        // entered is forgotten again.
        dragView = under;
        if (under) under->handleDragEnter(drag, local);
    } else if (under) {
        under->handleDragMove(drag, local);
    }
}

void CViewContainer::handleDragLeave(CDragContainer* drag, const CPosition& where) {
    if (!ownerFrame) return;
    if (dragView) dragView->handleDragLeave(drag, toLocal(where));
    dragView = nullptr;
}

// The view under the pointer takes the drop and then also gets a drag leave, after which no target
// is kept. A different earlier target gets its leave before the drop.
bool CViewContainer::handleDrop(CDragContainer* drag, const CPosition& where) {
    if (!ownerFrame) return false;
    CPosition local = toLocal(where);
    CView* under = findViewAt(where, false);
    if (under != dragView) {
        if (dragView) dragView->handleDragLeave(drag, local);
        dragView = under;
    }
    if (!under) {
        dragView = nullptr;
        return false;
    }
    bool dropped = under->handleDrop(drag, local);
    if (dragView) dragView->handleDragLeave(drag, local);
    dragView = nullptr;
    return dropped;
}

int32_t CViewContainer::offerKey(const CKeyCode& key, int32_t (CView::*handler)(const CKeyCode&)) {
    // The children as they are now, held: a handler may take views out of
    // the container, its own included, and those still in it are asked on.
    std::vector<CView*> children;
    // Last child first, the same order as the mouse.
    for (CViewNode* node = lastChild; node; node = node->previous) {
        node->view->retain();
        children.push_back(node->view);
    }
    int32_t result = -1;
    for (CView* view : children)
        if (result == -1 && hasChild(view)) result = (view->*handler)(key);
    for (CView* view : children) view->release();
    return result;
}

int32_t CViewContainer::handleKeyDown(const CKeyCode& key) {
    return offerKey(key, &CView::handleKeyDown);
}

int32_t CViewContainer::handleKeyUp(const CKeyCode& key) { return offerKey(key, &CView::handleKeyUp); }

// An equal rectangle returns early, before parentResized and offscreen rebuilding. Each child's
// bounds and hit area are adjusted the same way, and the child is updated only if its bounds
// changed.
void CViewContainer::setBounds(const CRectangle& rect, bool markDirty) {
    if (rect == boundsRect) return;
    const CRectangle old = boundsRect;
    CView::setBounds(rect, markDirty);
    const double dw = rect.width() - old.width();
    const double dh = rect.height() - old.height();
    if (dw != 0 || dh != 0) {
        const double n = childCount();
        int32_t i = 0;
        for (CViewNode* node = firstChild; node; node = node->next, ++i) {
            CView* child = node->view;
            CRectangle b = child->bounds(), h = child->hitArea();
            const int32_t flags = child->resizeFlags();
            // Column mode spreads the width change equally. Example: dw 30 over 3 children gives
            // share 10: child 0 widens by 10, child 1 moves 10 and widens 10, and child 2 moves 20
            // and widens 10.
            if (resizeFlagsValue & kResizeColumn) {
                const double share = dw / n;
                for (CRectangle* r : {&b, &h}) {
                    const double oldWidth = r->width();
                    if (i > 0) r->offset(i * share, 0);
                    r->right = r->left + oldWidth + share;
                }
            } else if (dw != 0 && (flags & kResizeRight)) {
                for (CRectangle* r : {&b, &h}) {
                    r->right += dw;
                    if (!(flags & kResizeLeft)) r->left += dw;
                }
            }
            // Row mode and the bottom and top flags work the same way vertically.
            if (resizeFlagsValue & kResizeRow) {
                const double share = dh / n;
                for (CRectangle* r : {&b, &h}) {
                    const double oldHeight = r->height();
                    if (i > 0) r->offset(0, i * share);
                    r->bottom = r->top + oldHeight + share;
                }
            } else if (dh != 0 && (flags & kResizeBottom)) {
                for (CRectangle* r : {&b, &h}) {
                    r->bottom += dh;
                    if (!(flags & kResizeTop)) r->top += dh;
                }
            }
            if (b != child->bounds()) {
                child->setBounds(b, true);
                child->setHitArea(h);
            }
        }
    }
    parentResized();
    // An existing offscreen is rebuilt at the new size.
    if (bufferedDrawing && offscreen) {
        dropOffscreen();
        makeOffscreen();
    }
}

void CViewContainer::parentResized() {
    for (CViewNode* node = firstChild; node; node = node->next) node->view->parentResized();
}

void CViewContainer::fromFramePoint(CPosition& point) const {
    // Each container on the way up removes its own top-left; toFramePoint adds them back in the
    // same walk.
    point.offset(-boundsRect.left, -boundsRect.top);
    if (parentContainer) parentContainer->fromFramePoint(point);
}

void CViewContainer::toFramePoint(CPosition& point) const {
    point.offset(boundsRect.left, boundsRect.top);
    if (parentContainer) parentContainer->toFramePoint(point);
}

void CViewContainer::focusLost() {
    for (CViewNode* node = firstChild; node; node = node->next) node->view->focusLost();
}

void CViewContainer::focusGained() {
    for (CViewNode* node = firstChild; node; node = node->next) node->view->focusGained();
}

// Drops the offscreen and frame and detaches every child even when this container was not
// attached, in which case it returns false.
bool CViewContainer::detachFromParent(CViewContainer* parent) {
    (void)parent;
    dropOffscreen();
    ownerFrame = nullptr;
    for (CViewNode* node = firstChild; node; node = node->next)
        node->view->detachFromParent(this);
    if (!attached) return false;
    parentContainer = nullptr;
    attached = false;
    return true;
}

bool CViewContainer::attachToParent(CViewContainer* parent) {
    if (!parent) return false;
    // A buffered container builds its offscreen when attached; children already attached refuse,
    // and a second attach refreshes the frame but returns false.
    if (bufferedDrawing && !offscreen) makeOffscreen();
    ownerFrame = parent->getFrame();
    for (CViewNode* node = firstChild; node; node = node->next) node->view->attachToParent(this);
    if (attached) return false;
    parentContainer = parent;
    attached = true;
    return true;
}

bool CViewContainer::isKindOf(const char* className) const {
    return className && (std::strcmp(className, "CViewContainer") == 0 || CView::isKindOf(className));
}

// Children are cloned in full depth and appended.
void CViewContainer::copyContainerState(const CViewContainer& from) {
    copyViewState(from);
    backgroundColour = from.backgroundColour;
    backgroundOffset = from.backgroundOffset;
    bufferedDrawing = from.bufferedDrawing;
    // Each copy keeps its maker's reference too, as any appended child
    // does; the container's destruction drops both.
    for (CViewNode* node = from.firstChild; node; node = node->next)
        appendChild(node->view->clone());
}

CView* CViewContainer::clone() const {
    // Built with no frame and no background; the backdrop comes through copyViewState.
    CViewContainer* copy = new CViewContainer(boundsRect, nullptr, nullptr);
    copy->copyContainerState(*this);
    return copy;
}

void CViewContainer::trackMouse(CDrawContext* context, const CPosition& where, CInputState state) {
    // A state of -1 is replaced by the current buttons when there is a context; visibility is not
    // checked, and only the topmost accepting child tracks.
    if (state == -1 && context) state = currentButtons();
    CPosition local = toLocal(where);
    for (CViewNode* node = lastChild; node; node = node->previous) {
        CView* child = node->view;
        if (child->isMouseActive() && child->acceptsHit(local, state)) {
            child->trackMouse(context, local, state);
            return;
        }
    }
}

bool CViewContainer::appendChild(CView* view) {
    // Refuses null and attached views; the new node goes at the end, on top, and the list takes a
    // reference.
    if (!view || view->isAttached()) return false;
    CViewNode* node = new CViewNode{view, nullptr, lastChild};
    view->retain();
    if (lastChild)
        lastChild->next = node;
    else
        firstChild = node;
    lastChild = node;
    if (attached) {
        view->attachToParent(this);
        view->invalidateAll();
    }
    return true;
}

// The hit area is set after appending, so it replaces the hit area the view had.
bool CViewContainer::appendChildWithHitArea(CView* view, const CRectangle& area, bool enabled) {
    if (!appendChild(view)) return false;
    view->setMouseActive(enabled);
    view->setHitArea(area);
    return true;
}

bool CViewContainer::insertChildBefore(CView* view, CView* existing) {
    if (!view || view->isAttached()) return false;
    // Into an empty list the view is appended.
    if (!firstChild) return appendChild(view);
    CViewNode* before = firstChild;
    while (before && before->view != existing) before = before->next;
    // A missing or null existing view inserts before the last child, not at the end. Example:
    // A,B,C with an unknown existing view gives A,B,view,C.
    if (!before) before = lastChild;
    CViewNode* node = new CViewNode{view, before, before->previous};
    view->retain();
    if (before->previous)
        before->previous->next = node;
    else
        firstChild = node;
    before->previous = node;
    if (attached) {
        view->attachToParent(this);
        view->invalidateAll();
    }
    return true;
}

// Clears the mouse and drag targets so no later event reaches a removed view, and tells the frame.
void CViewContainer::forgetChild(CView* view) {
    if (mouseDownView == view) mouseDownView = nullptr;
    if (dragView == view) dragView = nullptr;
    if (ownerFrame) ownerFrame->forgetView(view);
}

bool CViewContainer::removeChild(CView* view, bool releaseCallers) {
    CViewNode* node = firstChild;
    while (node && node->view != view) node = node->next;
    if (!node || !view) return false;
    // Invalidated while still attached, so the area it covered gets redrawn.
    view->invalidateAll();
    forgetChild(view);
    if (attached) view->detachFromParent(this);
    // releaseCallers drops one extra reference on the caller's behalf.
    if (releaseCallers) view->release();
    if (node->previous)
        node->previous->next = node->next;
    else
        firstChild = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        lastChild = node->previous;
    delete node;
    view->release();  // the list's reference, last: the view may go with it
    return true;
}

bool CViewContainer::removeAllChildren(bool releaseCallers) {
    // The list is emptied before any child is detached or released, so code reached from those
    // calls sees no children. Nothing is invalidated here, unlike removeChild.
    CViewNode* node = firstChild;
    firstChild = lastChild = nullptr;
    while (node) {
        CViewNode* next = node->next;
        CView* view = node->view;
        forgetChild(view);
        if (attached) view->detachFromParent(this);
        if (releaseCallers) view->release();
        view->release();
        delete node;
        node = next;
    }
    return true;
}

bool CViewContainer::hasChild(CView* view) const {
    for (CViewNode* node = firstChild; node; node = node->next)
        if (node->view == view) return view != nullptr;
    return false;
}

// Walks the whole list on each call.
int32_t CViewContainer::childCount() const {
    int32_t n = 0;
    for (CViewNode* node = firstChild; node; node = node->next) ++n;
    return n;
}

// Counts from the first child, in painting order; an index past the end gives null.
CView* CViewContainer::childAt(int32_t index) const {
    if (index < 0) return nullptr;
    CViewNode* node = firstChild;
    while (node && index-- > 0) node = node->next;
    return node ? node->view : nullptr;
}

// The topmost visible child whose hit area holds the point; mouse activity is not checked.
CView* CViewContainer::visibleChildAt(const CPosition& local) const {
    for (CViewNode* node = lastChild; node; node = node->previous)
        if (node->view->isVisible() && node->view->hitArea().pointInside(local)) return node->view;
    return nullptr;
}

// where is in parent coordinates. A deep search that lands on a nested container with no child
// under the point returns null, not that container.
CView* CViewContainer::findViewAt(const CPosition& where, bool deep) const {
    if (!ownerFrame || !visible) return nullptr;
    CPosition local = toLocal(where);
    CView* child = visibleChildAt(local);
    if (child && deep && child->isKindOf("CViewContainer"))
        return static_cast<CViewContainer*>(child)->findViewAt(local, true);
    return child;
}

// Returns this when the child under the point is not a container or there is none; the container's
// own visibility is not checked.
CViewContainer* CViewContainer::findContainerAt(const CPosition& where, bool deep) {
    if (!ownerFrame) return nullptr;
    CPosition local = toLocal(where);
    CView* child = visibleChildAt(local);
    if (child && deep && child->isKindOf("CViewContainer"))
        return static_cast<CViewContainer*>(child)->findContainerAt(local, true);
    return this;
}

// A colour change flags a repaint, while setBackdropOffset does not.
void CViewContainer::setBackdropColour(const CRgbaColour& colour) {
    backgroundColour = colour;
    setNeedsRepaint(true);
}

CRgbaColour CViewContainer::backdropColour() const { return backgroundColour; }
void CViewContainer::setBackdropOffset(const CPosition& offset) { backgroundOffset = offset; }
const CPosition& CViewContainer::backdropOffset() const { return backgroundOffset; }

// rect and the drawing are in local coordinates. The bitmap is drawn at its full size from
// backgroundOffset, clipped to rect inside the current clip.
void CViewContainer::paintBackdropArea(CDrawContext* context, const CRectangle& rect) {
    if (!context) return;
    if (backgroundBitmap) {
        CRectangle oldClip;
        context->getClipArea(oldClip);
        CRectangle clip = rect;
        clip.bound(oldClip);
        context->setClipArea(clip);
        CRectangle whole(0, 0, backgroundBitmap->bitmapWidth(), backgroundBitmap->bitmapHeight());
        if (transparent)
            backgroundBitmap->drawBitmapTransparent(context, whole, backgroundOffset);
        else
            backgroundBitmap->drawBitmap(context, whole, backgroundOffset);
        context->setClipArea(oldClip);
        return;
    }
    // Without a bitmap, the local box is filled and outlined in the backdrop colour unless alpha
    // is 255 and the transparent flag is set.
    if (backgroundColour.alpha == 255 && transparent) return;
    context->setFillColour(backgroundColour);
    context->setPenColour(backgroundColour);
    context->drawRectangle(CRectangle(0, 0, boundsRect.width(), boundsRect.height()),
                           kShapeFilledAndStroked);
}

void CViewContainer::setBufferedDrawing(bool buffered) {
    // Switching buffering on only defers creation to the next attach or paint; switching it off
    // frees the offscreen at once.
    bufferedDrawing = buffered;
    if (!buffered) dropOffscreen();
}

// Children are skipped up to and including old, and the next child that accepts focus gets it.
// Nested containers are searched from their own start, or from their end when reversed. Example:
// A,B(old),C with C focusable moves focus to C; an old view that is not found gives false.
bool CViewContainer::focusNextView(CView* old, bool reverse) {
    bool skipping = old != nullptr;
    for (CViewNode* node = reverse ? lastChild : firstChild; node;
         node = reverse ? node->previous : node->next) {
        CView* child = node->view;
        if (skipping) {
            if (child == old) skipping = false;
            continue;
        }
        if (child->acceptsFocus()) {
            if (ownerFrame) ownerFrame->moveFocusTo(child);
            child->focusGained();
            return true;
        }
        if (child->isKindOf("CViewContainer") &&
            static_cast<CViewContainer*>(child)->focusNextView(nullptr, reverse))
            return true;
    }
    return false;
}

bool CViewContainer::refreshDirtyViews() {
    // A hidden container does nothing, and a dirty one invalidates its whole bounds. Otherwise
    // dirty, visible children recurse if they are containers and call invalidateAll if not, which
    // clears their flag.
    if (!visible) return true;
    if (dirty) {
        passInvalidation(boundsRect);
        return true;
    }
    for (CViewNode* node = firstChild; node; node = node->next) {
        CView* child = node->view;
        if (!child->needsRepaint() || !child->isVisible()) continue;
        if (child->isKindOf("CViewContainer"))
            static_cast<CViewContainer*>(child)->refreshDirtyViews();
        else
            child->invalidateAll();
    }
    return true;
}

// rect is local: it is moved to parent coordinates, clipped to the bounds, clipped by each
// ancestor up to the frame, and moved back. The frame itself stops the walk.
CRectangle CViewContainer::clipToVisible(const CRectangle& rect) const {
    CRectangle r = rect;
    r.offset(boundsRect.left, boundsRect.top);
    r.bound(boundsRect);
    if (ownerFrame != static_cast<const CView*>(this)) {
        if (parentContainer)
            r = parentContainer->clipToVisible(r);
        else if (ownerFrame)
            r = ownerFrame->clipToVisible(r);
    }
    r.offset(-boundsRect.left, -boundsRect.top);
    return r;
}

// Converts the frame's mouse location to local coordinates and returns the topmost child by hit
// area, whatever its visibility.
CView* CViewContainer::viewUnderMouse() {
    if (!ownerFrame) return nullptr;
    CPosition where;
    ownerFrame->currentMouseLocation(where);
    fromFramePoint(where);
    for (CViewNode* node = lastChild; node; node = node->previous)
        if (node->view->hitArea().pointInside(where)) return node->view;
    return nullptr;
}

// Child bounds and rect are both in local coordinates.
bool CViewContainer::childNeedsPaint(CView* view, const CRectangle& rect) const {
    return view && view->touchesArea(rect) && view->isVisible();
}

// Same order and tests as trackMouse, with no call made to the child.
bool CViewContainer::anyChildAccepts(const CPosition& where, const CInputState& state) const {
    CPosition local = toLocal(where);
    for (CViewNode* node = lastChild; node; node = node->previous)
        if (node->view->isMouseActive() && node->view->acceptsHit(local, state)) return true;
    return false;
}

}  // namespace VSTGUI
