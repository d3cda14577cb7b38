// The view tree under a frame without a window, on every platform (the
// native build runs it under the sanitizers): attaching, ownership and
// reference counts, invalidation, painting (buffered or not), resizing,
// coordinates and the containers' input dispatch, lookup and focus
// traversal.
#include <string>
#include <vector>

#include "probes.h"

namespace toolkit_test {
namespace {

using ViewTest = GdiplusSession;

TEST_F(ViewTest, AttachingFollowsTheTreeAndRefusesAttachedOrNullViews) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
    CViewContainer* loose = new CViewContainer(CRectangle(10, 10, 60, 60), nullptr);
    ProbeView* inner = new ProbeView(CRectangle(0, 0, 10, 10), "inner");
    // Appending to a loose container succeeds; attachment reaches inner only once loose itself
    // joins the frame.
    EXPECT_TRUE(loose->appendChild(inner));
    EXPECT_FALSE(inner->isAttached());  // its container is not attached yet
    EXPECT_TRUE(frame->appendChild(loose));
    EXPECT_TRUE(loose->isAttached());
    EXPECT_TRUE(inner->isAttached());
    EXPECT_EQ(inner->getFrame(), frame);
    EXPECT_EQ(inner->getParentView(), loose);

    CViewContainer* other = new CViewContainer(CRectangle(0, 0, 10, 10), nullptr);
    // other is attached to the frame so that each refusal below is caused by inner being attached
    // elsewhere or by the null view, not by other.
    frame->appendChild(other);
    EXPECT_FALSE(other->appendChild(inner));  // already attached elsewhere
    EXPECT_FALSE(other->appendChild(nullptr));
    EXPECT_FALSE(other->insertChildBefore(inner, nullptr));
    EXPECT_FALSE(other->appendChildWithHitArea(inner, CRectangle(), false));
    EXPECT_EQ(other->childCount(), 0);
    // None of the refused insertions changed inner's mouse-active flag.
    EXPECT_TRUE(inner->isMouseActive());

    EXPECT_TRUE(frame->removeChild(loose, false));  // the test still holds it
    EXPECT_FALSE(loose->isAttached());
    EXPECT_FALSE(inner->isAttached());
    EXPECT_EQ(inner->getFrame(), nullptr);
    EXPECT_FALSE(frame->removeChild(loose, false));  // no longer a child
    loose->release();  // takes inner with it
    frame->release();
}

TEST_F(ViewTest, ReleasingRemovalDestroysAViewHeldByCreatorAndContainer) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
    bool goneA = false, goneB = false, goneC = false;
    ProbeView* a = new ProbeView(CRectangle(0, 0, 10, 10), "a");
    ProbeView* b = new ProbeView(CRectangle(0, 0, 10, 10), "b");
    ProbeView* c = new ProbeView(CRectangle(0, 0, 10, 10), "c");
    a->destroyed = &goneA;
    b->destroyed = &goneB;
    c->destroyed = &goneC;
    frame->appendChild(a);
    frame->appendChild(b);
    frame->appendChild(c);
    // The creator's reference from new plus the one the frame took when appending.
    EXPECT_EQ(a->getNbReference(), 2);

    // Removal with release drops two references, so a at 2 is destroyed at once; b, retained to 3,
    // falls to 1 and lives until its last release.
    EXPECT_TRUE(frame->removeChild(a, true));
    EXPECT_TRUE(goneA);
    b->retain();  // someone else holds b as well
    EXPECT_TRUE(frame->removeChild(b, true));
    EXPECT_FALSE(goneB);
    EXPECT_EQ(b->getNbReference(), 1);
    b->release();
    EXPECT_TRUE(goneB);

    frame->release();  // the frame's children go with it
    EXPECT_TRUE(goneC);
}

TEST_F(ViewTest, ChildOrderInsertionAndIndexing) {
    CViewContainer* box = new CViewContainer(CRectangle(0, 0, 50, 50), nullptr);
    CView* first = new CView(CRectangle());
    CView* second = new CView(CRectangle());
    CView* third = new CView(CRectangle());
    CView* fourth = new CView(CRectangle());
    box->appendChild(second);
    box->insertChildBefore(first, second);
    box->insertChildBefore(third, nullptr);  // no such child: before the last
    box->appendChild(fourth);
    // Traced: second alone, then first before it, then third before the last child (second), then
    // fourth at the end: first, third, second, fourth.
    EXPECT_EQ(box->childAt(0), first);
    EXPECT_EQ(box->childAt(1), third);
    EXPECT_EQ(box->childAt(2), second);
    EXPECT_EQ(box->childAt(3), fourth);
    // Indexes outside 0 to count-1 answer null rather than failing.
    EXPECT_EQ(box->childAt(4), nullptr);
    EXPECT_EQ(box->childAt(-1), nullptr);
    EXPECT_EQ(box->childCount(), 4);
    EXPECT_TRUE(box->hasChild(third));
    EXPECT_FALSE(box->hasChild(nullptr));
    // Removing third shifts the later children down by one.
    box->removeChild(third, true);
    EXPECT_EQ(box->childAt(1), second);
    EXPECT_TRUE(box->removeAllChildren(true));
    EXPECT_EQ(box->childCount(), 0);
    EXPECT_EQ(box->childAt(0), nullptr);
    box->release();
}

TEST_F(ViewTest, ContainerAnswersTheContainerMessageByIdentityOnly) {
    CViewContainer* box = new CViewContainer(CRectangle(0, 0, 5, 5), nullptr);
    CView* plain = new CView(CRectangle());
    const std::string sameText = "kMsgCheckIfViewContainer";
    // The container matches the message by pointer: the same characters at another address answer
    // 0, as does a plain view given the real constant.
    EXPECT_EQ(box->handleMessage(nullptr, kMsgCheckIfViewContainer), 1);
    EXPECT_EQ(box->handleMessage(nullptr, sameText.c_str()), 0);
    EXPECT_EQ(plain->handleMessage(nullptr, kMsgCheckIfViewContainer), 0);
    // isKindOf answers true for the class and its bases, false for a derived or unrelated class.
    EXPECT_TRUE(box->isKindOf("CView"));
    EXPECT_TRUE(box->isKindOf("CViewContainer"));
    EXPECT_FALSE(box->isKindOf("CFrame"));
    EXPECT_FALSE(plain->isKindOf("CViewContainer"));
    plain->release();
    box->release();
}

TEST_F(ViewTest, DirtyViewsTurnIntoExactlyTheInvalidatedRectangles) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 200, 200));
    // panel sits at (50,40) in the frame, so b's (60,60,90,80) becomes (110,100,140,120) there.
    CViewContainer* panel = new CViewContainer(CRectangle(50, 40, 150, 140), nullptr);
    ProbeView* a = new ProbeView(CRectangle(10, 10, 30, 30), "a");
    ProbeView* b = new ProbeView(CRectangle(60, 60, 90, 80), "b");
    ProbeView* c = new ProbeView(CRectangle(5, 150, 25, 170), "c");
    panel->appendChild(a);
    panel->appendChild(b);
    frame->appendChild(panel);
    frame->appendChild(c);
    frame->setNeedsRepaint(false);  // new containers start dirty
    panel->setNeedsRepaint(false);
    // Attaching already produced invalidations; they are dropped so only what the refreshes below
    // cause is compared.
    frame->invalidated.clear();

    // With nothing dirty a refresh invalidates nothing.
    frame->idleRefresh();
    EXPECT_TRUE(frame->invalidated.empty());

    b->setNeedsRepaint(true);
    c->setNeedsRepaint(true);
    // The dirty child shows through its container's needsRepaint, yet the refresh still
    // invalidates only the children's own rectangles, in child order.
    EXPECT_TRUE(panel->needsRepaint());
    frame->idleRefresh();
    // b in frame coordinates, then c; a stayed clean.
    std::vector<CRectangle> expected = {CRectangle(110, 100, 140, 120), CRectangle(5, 150, 25, 170)};
    EXPECT_EQ(frame->invalidated, expected);
    EXPECT_FALSE(b->needsRepaint());
    // The refresh clears the flags it visited, on the child and on its container.
    EXPECT_FALSE(panel->needsRepaint());

    // A dirty container is invalidated whole instead of descending.
    frame->invalidated.clear();
    panel->setNeedsRepaint(true);
    a->setNeedsRepaint(true);
    frame->idleRefresh();
    expected = {CRectangle(50, 40, 150, 140)};
    // Only the panel's rectangle: a's own rectangle is not added as well.
    EXPECT_EQ(frame->invalidated, expected);

    // A child wholly outside its container does not make it dirty; an
    // invalidation is cut to the container's bounds; nothing goes up from
    // an invisible container.
    frame->invalidated.clear();
    panel->setNeedsRepaint(false);
    a->setNeedsRepaint(false);
    // x from 120 lies past panel's width of 100, so the child is wholly outside it.
    ProbeView* outside = new ProbeView(CRectangle(120, 0, 130, 10), "outside");
    panel->appendChild(outside);
    frame->invalidated.clear();
    outside->setNeedsRepaint(true);
    EXPECT_FALSE(panel->needsRepaint());
    // The area is in panel coordinates: cut to the panel's 100 by 100 it is (90,90,100,100),
    // shifted by the panel's (50,40) it is (140,130,150,140).
    a->invalidateArea(CRectangle(90, 90, 120, 120));
    expected = {CRectangle(140, 130, 150, 140)};
    EXPECT_EQ(frame->invalidated, expected);
    // While panel is hidden, invalidations from it or its children go nowhere.
    panel->setShown(false);
    frame->invalidated.clear();
    a->invalidateAll();
    panel->invalidateAll();
    EXPECT_TRUE(frame->invalidated.empty());
    frame->release();
}

TEST_F(ViewTest, SetBoundsUnchangedNeitherMarksDirtyNorResizesChildren) {
    CViewContainer* box = new CViewContainer(CRectangle(0, 0, 100, 50), nullptr);
    CView* child = new CView(CRectangle(10, 10, 20, 20));
    child->setResizeFlags(kResizeRight | kResizeBottom);
    box->appendChild(child);
    box->setNeedsRepaint(false);
    // The same rectangle with the flag true still leaves both the dirty flag and the child's
    // bounds alone.
    box->setBounds(CRectangle(0, 0, 100, 50), true);
    EXPECT_FALSE(box->needsRepaint());
    EXPECT_EQ(child->bounds(), CRectangle(10, 10, 20, 20));
    box->release();
}

// The box grows from 100 by 50 to 130 by 55, a change of 30 across and 5 down: the right edge
// alone moves the child 30, left with right stretches it 30; bottom alone moves it 5, top with
// bottom stretches it 5.
TEST_F(ViewTest, ResizeFlagsMoveOrStretchChildren) {
    struct Case {
        int32_t flags;
        CRectangle expected;
    } cases[] = {
        {0, CRectangle(10, 10, 20, 20)},
        {kResizeRight, CRectangle(40, 10, 50, 20)},  // follows the right edge
        {kResizeLeft | kResizeRight, CRectangle(10, 10, 50, 20)},
        {kResizeBottom, CRectangle(10, 15, 20, 25)},
        {kResizeTop | kResizeBottom, CRectangle(10, 10, 20, 25)},
        {kResizeLeft | kResizeRight | kResizeTop | kResizeBottom, CRectangle(10, 10, 50, 25)},
    };
    for (const Case& k : cases) {
        CViewContainer* box = new CViewContainer(CRectangle(0, 0, 100, 50), nullptr);
        CView* child = new CView(CRectangle(10, 10, 20, 20));
        child->setResizeFlags(k.flags);
        box->appendChild(child);
        box->setBounds(CRectangle(0, 0, 130, 55), false);
        EXPECT_EQ(child->bounds(), k.expected) << "flags " << k.flags;
        // The hit area follows the bounds.
        EXPECT_EQ(child->hitArea(), k.expected) << "flags " << k.flags;
        // Only a child whose flags moved or stretched it is marked dirty.
        EXPECT_EQ(child->needsRepaint(), k.flags != 0) << "flags " << k.flags;
        box->release();
    }
}

TEST_F(ViewTest, ColumnAndRowContainersShareTheChangeAmongChildren) {
    CViewContainer* column = new CViewContainer(CRectangle(0, 0, 90, 30), nullptr);
    column->setResizeFlags(kResizeColumn | kResizeRow);
    // Three 30-wide children side by side fill the 90 by 30 container.
    for (int i = 0; i < 3; ++i) column->appendChild(new CView(CRectangle(i * 30, 0, i * 30 + 30, 30)));
    // Growing by 30 each way shares the change among three children, 10 each: child i becomes 40
    // by 40 at x 40i and y 10i, so the last one ends at (120,60).
    column->setBounds(CRectangle(0, 0, 120, 60), true);
    EXPECT_EQ(column->childAt(0)->bounds(), CRectangle(0, 0, 40, 40));
    EXPECT_EQ(column->childAt(1)->bounds(), CRectangle(40, 10, 80, 50));
    EXPECT_EQ(column->childAt(2)->bounds(), CRectangle(80, 20, 120, 60));
    EXPECT_EQ(column->childAt(2)->hitArea(), CRectangle(80, 20, 120, 60));
    column->release();
}

TEST_F(ViewTest, BufferedContainersReplaceTheirOffscreenOnResizeAndDropItWhenTurnedOff) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
    CViewContainer* box = new CViewContainer(CRectangle(0, 0, 40, 30), nullptr);
    box->setBufferedDrawing(true);
    // Before the container is attached no offscreen exists, even with buffering on.
    EXPECT_EQ(box->getOffscreen(), nullptr);
    frame->appendChild(box);
    ASSERT_NE(box->getOffscreen(), nullptr);
    // The offscreen is made on attaching, as wide as the container's bounds.
    EXPECT_EQ(box->getOffscreen()->getWidth(), 40);
    box->setBounds(CRectangle(0, 0, 60, 30), true);
    // A resize replaces it with one of the new width; turning buffering off drops it.
    EXPECT_EQ(box->getOffscreen()->getWidth(), 60);
    box->setBufferedDrawing(false);
    EXPECT_EQ(box->getOffscreen(), nullptr);
    frame->release();
}


// The geometry the pixel comparison on Windows shows, read off the
// context as each view paints: a nested view is clipped by its container
// and drawn at its offset, and the context is given back as it came.
TEST_F(ViewTest, PaintingClipsAndOffsetsEachChildAndRestoresTheContext) {
    // The same tree and checks run with the inner container drawn directly, then buffered.
    for (bool buffered : {false, true}) {
        RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
        CViewContainer* outer = new CViewContainer(CRectangle(10, 10, 90, 90), nullptr);
        CViewContainer* inner = new CViewContainer(CRectangle(15, 20, 70, 60), nullptr);
        inner->setBufferedDrawing(buffered);
        ProbeView* spot = new ProbeView(CRectangle(5, 5, 25, 15), "spot");
        ProbeView* overhang = new ProbeView(CRectangle(40, 30, 80, 50), "overhang");
        // inner is 55 by 40, so this child starting at x 60 lies wholly outside it.
        ProbeView* away = new ProbeView(CRectangle(60, 45, 70, 55), "away");  // outside inner
        inner->appendChild(spot);
        inner->appendChild(overhang);
        inner->appendChild(away);
        outer->appendChild(inner);
        frame->appendChild(outer);
        COffscreenContext* target = new COffscreenContext(frame, 100, 100);
        frame->paint(target);

        EXPECT_EQ(spot->paints, 1) << buffered;
        EXPECT_EQ(spot->paintedClip, CRectangle(5, 5, 25, 15)) << buffered;
        // overhang's (40,30,80,50) is cut to inner's 55 by 40, giving (40,30,55,40).
        EXPECT_EQ(overhang->paintedClip, CRectangle(40, 30, 55, 40)) << buffered;
        EXPECT_EQ(away->paints, 0) << buffered;
        // Straight onto the target, or into the container's own image.
        const CPosition offset = buffered ? CPosition() : CPosition(25, 30);
        // Unbuffered, the offset (25,30) is outer's origin (10,10) plus inner's (15,20); buffered,
        // spot draws into inner's own image at no offset.
        EXPECT_EQ(spot->paintedOffset, offset) << buffered;
        EXPECT_EQ(inner->getOffscreen() != nullptr, buffered);
        CRectangle clip;
        target->getClipArea(clip);
        // After painting, the target's clip and offset are back where they started, and the frame
        // is no longer dirty.
        EXPECT_EQ(clip, CRectangle(0, 0, 100, 100)) << buffered;
        EXPECT_EQ(target->drawingOffset, CPosition()) << buffered;
        EXPECT_FALSE(frame->needsRepaint()) << buffered;
        target->release();
        frame->release();
    }
}

TEST_F(ViewTest, ClonesCopyStateAndChildrenButStartDetached) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 100, 100));
    CBitmap* bitmap = new CBitmap(4, 4);
    CViewContainer* box = new CViewContainer(CRectangle(1, 2, 30, 40), nullptr, bitmap);
    box->setBackdropColour(CRgbaColour(1, 2, 3, 4));
    box->setBufferedDrawing(true);
    box->setResizeFlags(kResizeColumn);
    box->setAttribute(7, 3, "abc");
    CView* child = new CView(CRectangle(3, 3, 9, 9));
    child->setAcceptsFocus(true);
    child->setMouseActive(false);
    child->setHitArea(CRectangle(4, 4, 5, 5));
    box->appendChild(child);
    frame->appendChild(box);

    // The clone copies bounds, backdrop, colours, buffering, resize flags, attributes and clones
    // of the children, but starts detached and clean.
    CViewContainer* copy = static_cast<CViewContainer*>(box->clone());
    EXPECT_FALSE(copy->isAttached());
    EXPECT_EQ(copy->getFrame(), nullptr);
    EXPECT_FALSE(copy->needsRepaint());
    EXPECT_EQ(copy->bounds(), box->bounds());
    EXPECT_EQ(copy->backdrop(), bitmap);
    // Three holders of the bitmap: the test, box and the copy.
    EXPECT_EQ(bitmap->getNbReference(), 3);
    EXPECT_EQ(copy->backdropColour(), CRgbaColour(1, 2, 3, 4));
    EXPECT_TRUE(copy->isBufferedDrawing());
    EXPECT_EQ(copy->resizeFlags(), kResizeColumn);
    char bytes[3] = {};
    EXPECT_EQ(copy->attributeSize(7), 3);
    EXPECT_TRUE(copy->getAttribute(7, 3, bytes));
    EXPECT_EQ(std::string(bytes, 3), "abc");
    ASSERT_EQ(copy->childCount(), 1);
    CView* childCopy = copy->childAt(0);
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->getNbReference(), 2);  // made and appended, like any child
    EXPECT_TRUE(childCopy->acceptsFocus());
    EXPECT_FALSE(childCopy->isMouseActive());
    EXPECT_EQ(childCopy->hitArea(), CRectangle(4, 4, 5, 5));
    EXPECT_TRUE(frame->appendChild(copy));  // a copy can go where the original is
    frame->release();
    // Releasing the frame releases box and the attached copy, leaving only the test's reference.
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->release();
}

TEST_F(ViewTest, CoordinatesConvertThroughEveryAncestor) {
    RecordingFrame* frame = new RecordingFrame(CRectangle(0, 0, 200, 200));
    CViewContainer* outer = new CViewContainer(CRectangle(10, 20, 190, 190), nullptr);
    CViewContainer* inner = new CViewContainer(CRectangle(5, 7, 100, 100), nullptr);
    CView* leaf = new CView(CRectangle(3, 4, 50, 50));
    inner->appendChild(leaf);
    outer->appendChild(inner);
    frame->appendChild(outer);

    // leaf's parent, inner, has its origin at outer (10,20) plus inner (5,7) = (15,27) in the
    // frame, so (100,100) becomes (85,73).
    CPosition p(100, 100);
    leaf->fromFramePoint(p);  // into the leaf's parent's coordinates
    EXPECT_EQ(p, CPosition(85, 73));
    leaf->toFramePoint(p);
    EXPECT_EQ(p, CPosition(100, 100));
    CPosition origin;
    leaf->getFrameOrigin(origin);
    // The leaf's own origin adds its (3,4): (18,31).
    EXPECT_EQ(origin, CPosition(18, 31));

    // Visible bounds are cut by every ancestor, in the parent's coordinates.
    EXPECT_EQ(leaf->getVisibleBounds(), CRectangle(3, 4, 50, 50));
    leaf->setBounds(CRectangle(60, 60, 120, 120), false);
    // Moved past inner's 95 by 93 size, the leaf is cut to (60,60,95,93).
    EXPECT_EQ(leaf->getVisibleBounds(), CRectangle(60, 60, 95, 93));
    CView* loose = new CView(CRectangle(0, 0, 5, 5));
    // A view with no parent has empty visible bounds.
    EXPECT_EQ(loose->getVisibleBounds(), CRectangle());
    loose->release();

    // The mouse through the context: relative to the shifted window origin
    // (where the platform has a pointer).
    CDrawContext context(frame, nullptr, nullptr);
    CPosition pointer;
    const bool hasPointer = context.mousePosition(pointer);
    CPosition mouse;
    leaf->queryMousePosition(&context, mouse);
    if (hasPointer) {
        // The pointer less (15,27), the origin of the leaf's parent in the frame, so the position
        // is in the parent's coordinates.
        EXPECT_EQ(mouse, CPosition(pointer.x - 15, pointer.y - 27));
    }
    // The query leaves the context's window origin and drawing offset at zero.
    EXPECT_EQ(context.windowOrigin, CPosition());
    EXPECT_EQ(context.drawingOffset, CPosition());
    frame->release();
}

// Two overlapping children in a container inside the frame.
class DispatchTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The frame holds the whole tree; TearDown's release of it destroys the children with it.
        frame = new RecordingFrame(CRectangle(0, 0, 200, 200));
        box = new CViewContainer(CRectangle(20, 20, 180, 180), nullptr);
        // In the frame, below covers (20,20,120,120) and above (70,70,170,170); they overlap from
        // 70 to 120 each way.
        below = new ProbeView(CRectangle(0, 0, 100, 100), "below", &log);
        above = new ProbeView(CRectangle(50, 50, 150, 150), "above", &log);
        box->appendChild(below);
        box->appendChild(above);
        frame->appendChild(box);
    }
    void TearDown() override {
        frame->release();
        ViewTest::TearDown();
    }
    RecordingFrame* frame = nullptr;
    CViewContainer* box = nullptr;
    ProbeView* below = nullptr;
    ProbeView* above = nullptr;
    std::string log;
};

TEST_F(DispatchTest, PressOnOverlapGoesToTheLaterChildOnly) {
    // (90,90) is (70,70) in the box, inside both children; the later-appended above takes it.
    EXPECT_EQ(frame->handleMouseDown(CPosition(90, 90), kButtonLeft), kMouseHandled);
    EXPECT_EQ(log, "above.down ");
    EXPECT_EQ(above->last, CPosition(70, 70));  // in the child's parent coordinates
    EXPECT_EQ(box->getMouseDownView(), above);
    // Each level records whom it passed the press to, frame to box and box to above, so later
    // moves and the release follow that chain.
    EXPECT_EQ(frame->getMouseDownView(), box);

    log.clear();
    above->downResult = kMouseNotHandled;
    EXPECT_EQ(frame->handleMouseDown(CPosition(90, 90), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(log, "above.down ");  // below is not asked
    above->downResult = 7;  // unknown results travel upward unchanged
    EXPECT_EQ(frame->handleMouseDown(CPosition(90, 90), kButtonLeft), 7);

    log.clear();
    // (30,30) lies in below alone; (5,5) lies outside the box, so no child is asked.
    EXPECT_EQ(frame->handleMouseDown(CPosition(30, 30), kButtonLeft), kMouseHandled);
    EXPECT_EQ(log, "below.down ");
    log.clear();
    EXPECT_EQ(frame->handleMouseDown(CPosition(5, 5), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(log, "");

    // Invisible and mouse-disabled children are passed over.
    above->setMouseActive(false);
    below->setShown(false);
    // Hidden below and mouse-inactive above are both skipped, so the press reaches nobody.
    EXPECT_EQ(frame->handleMouseDown(CPosition(90, 90), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(log, "");
}

TEST_F(DispatchTest, UnimplementedPressRunsTrackMouseAndYieldsZero) {
    above->downResult = kMouseNotImplemented;
    // The view's answer reaches the frame's caller unchanged, after the container has run
    // trackMouse with a context at (80,90) in box coordinates.
    EXPECT_EQ(frame->handleMouseDown(CPosition(100, 110), kButtonLeft), kMouseNotImplemented);
    EXPECT_EQ(log, "above.down above.track(context) ");
    EXPECT_EQ(above->last, CPosition(80, 90));
    // After tracking nothing is held, at either level.
    EXPECT_EQ(box->getMouseDownView(), nullptr);
    EXPECT_EQ(frame->getMouseDownView(), nullptr);
}

// The container on its own (its parent coordinates are the frame's); the
// frame adds hover tracking to moves that no pressed view takes.
TEST_F(DispatchTest, MovesAndReleaseFollowThePressEvenOutsideTheHitArea) {
    // The box is called directly, so its parent coordinates are the frame's and the points below
    // are shifted by the box's (20,20).
    EXPECT_EQ(box->handleMouseDown(CPosition(90, 90), kButtonLeft), kMouseHandled);
    log.clear();
    EXPECT_EQ(box->handleMouseMove(CPosition(5, 5), kButtonLeft), kMouseHandled);
    // Outside every hit area, the move still goes to the held view: (5,5) minus (20,20).
    EXPECT_EQ(above->last, CPosition(-15, -15));
    EXPECT_EQ(box->handleMouseUp(CPosition(2, 3), 0), kMouseHandled);  // above answers 2
    EXPECT_EQ(above->last, CPosition(-18, -17));
    EXPECT_EQ(log, "above.move above.up ");
    // The release ends the hold, so the next release and move reach no child.
    EXPECT_EQ(box->getMouseDownView(), nullptr);
    log.clear();
    EXPECT_EQ(box->handleMouseUp(CPosition(90, 90), 0), kMouseNotHandled);
    EXPECT_EQ(box->handleMouseMove(CPosition(90, 90), 0), kMouseNotHandled);
    EXPECT_EQ(log, "");

    // A move the view does not handle ends its hold.
    box->handleMouseDown(CPosition(90, 90), kButtonLeft);
    above->moveResult = kMouseNotHandled;
    // A move the held view does not handle is answered not handled and clears the hold.
    EXPECT_EQ(box->handleMouseMove(CPosition(95, 95), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(box->getMouseDownView(), nullptr);

    // Removing the held view forgets it.
    above->moveResult = kMouseHandled;
    box->handleMouseDown(CPosition(90, 90), kButtonLeft);
    // With release the removal destroys above, so the test's pointer is cleared; the box forgets
    // the held view and later moves and releases reach nothing.
    box->removeChild(above, true);
    above = nullptr;
    EXPECT_EQ(box->getMouseDownView(), nullptr);
    EXPECT_EQ(box->handleMouseMove(CPosition(95, 95), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(box->handleMouseUp(CPosition(95, 95), 0), kMouseNotHandled);
}

TEST_F(DispatchTest, FindViewAtDeepOrShallowAndContainerLookup) {
    // Shallow lookup stops at the frame's direct child; deep lookup descends to the topmost leaf
    // under the point.
    EXPECT_EQ(frame->findViewAt(CPosition(90, 90), false), box);
    EXPECT_EQ(frame->findViewAt(CPosition(90, 90), true), above);
    EXPECT_EQ(frame->findViewAt(CPosition(30, 30), true), below);
    EXPECT_EQ(frame->findViewAt(CPosition(190, 190), true), nullptr);
    EXPECT_EQ(frame->findViewAt(CPosition(20, 20), true), below);  // edges count
    EXPECT_EQ(frame->findContainerAt(CPosition(90, 90), true), box);
    // A shallow container lookup answers the frame itself; the box asked deep answers itself,
    // having no container child there.
    EXPECT_EQ(frame->findContainerAt(CPosition(90, 90), false), frame);
    EXPECT_EQ(box->findContainerAt(CPosition(90, 90), true), box);

    CViewContainer* loose = new CViewContainer(CRectangle(0, 0, 50, 50), nullptr);
    loose->appendChild(new CView(CRectangle(0, 0, 50, 50)));
    EXPECT_EQ(loose->findViewAt(CPosition(10, 10), false), nullptr);  // no frame
    EXPECT_EQ(loose->findContainerAt(CPosition(10, 10), false), nullptr);
    EXPECT_EQ(loose->viewUnderMouse(), nullptr);
    loose->release();

    frame->mouse = CPosition(30, 30);
    // viewUnderMouse reads the frame's mouse position; each container answers its own direct child
    // under it.
    EXPECT_EQ(box->viewUnderMouse(), below);
    EXPECT_EQ(frame->viewUnderMouse(), box);
    frame->mouse = CPosition(90, 90);
    EXPECT_EQ(box->viewUnderMouse(), above);
    above->setShown(false);  // visibility is not asked here
    EXPECT_EQ(box->viewUnderMouse(), above);
    // findViewAt does skip the hidden view and finds below underneath.
    EXPECT_EQ(frame->findViewAt(CPosition(90, 90), true), below);
}

TEST_F(DispatchTest, HorizontalWheelReachesAPlainViewWithTheSignReversed) {
    // (30,40) is (10,20) in the box, inside below only; the horizontal distance arrives negated.
    EXPECT_TRUE(frame->handleWheelOnAxis(CPosition(30, 40), kWheelHorizontal, 2.0f, 0));
    EXPECT_EQ(below->wheel, -2.0f);
    EXPECT_EQ(below->last, CPosition(10, 20));
    EXPECT_TRUE(frame->handleWheel(CPosition(30, 40), 1.0f, 0));
    EXPECT_EQ(below->wheel, 1.0f);
    // (5,5) is outside the box, so no view takes the wheel and false comes back.
    EXPECT_FALSE(frame->handleWheel(CPosition(5, 5), 1.0f, 0));
}

TEST_F(DispatchTest, KeysGoFromTheLastChildUntilOneTakesThem) {
    CKeyCode key;
    key.character = 'a';
    EXPECT_EQ(box->handleKeyDown(key), -1);
    // Children are asked from the last appended back to the first; with nobody taking the key the
    // answer is -1.
    EXPECT_EQ(log, "above.key below.key ");
    log.clear();
    below->keyTaken = 'a';
    EXPECT_EQ(box->handleKeyDown(key), 1);
    above->keyTaken = 'a';
    log.clear();
    // Once the later child takes the key, the earlier one is never asked.
    EXPECT_EQ(box->handleKeyDown(key), 1);
    EXPECT_EQ(log, "above.key ");
    // Key releases reach no probe, which does not override them, and answer -1.
    EXPECT_EQ(box->handleKeyUp(key), -1);
}

TEST_F(DispatchTest, DragsEnterMoveLeaveAndDrop) {
    CDragContainer* drag = nullptr;  // the views here do not look inside
    box->handleDragEnter(drag, CPosition(30, 30));  // box coordinates of its parent
    EXPECT_EQ(log, "below.enter ");
    box->handleDragMove(drag, CPosition(35, 35));
    box->handleDragMove(drag, CPosition(90, 90));
    // (35,35) stays in below and is a drag move; at (90,90) the drag leaves below before entering
    // above.
    EXPECT_EQ(log, "below.enter below.dragmove below.leave above.enter ");
    log.clear();
    EXPECT_TRUE(box->handleDrop(drag, CPosition(90, 90)));
    // The drop goes to the view under the point, which then gets its leave, and the drag view is
    // cleared.
    EXPECT_EQ(log, "above.drop above.leave ");
    EXPECT_EQ(box->getDragView(), nullptr);
    log.clear();
    box->handleDragEnter(drag, CPosition(30, 30));
    // At (175,5), (155,-15) in the box, no child is hit: the previous drag view gets its leave and
    // the drop is refused.
    EXPECT_FALSE(box->handleDrop(drag, CPosition(175, 5)));  // over no child
    EXPECT_EQ(log, "below.enter below.leave ");
    EXPECT_EQ(box->getDragView(), nullptr);

    CViewContainer* loose = new CViewContainer(CRectangle(0, 0, 50, 50), nullptr);
    // An empty container with no drag view refuses a drop.
    EXPECT_FALSE(loose->handleDrop(drag, CPosition(1, 1)));
    loose->release();
}

TEST_F(DispatchTest, FocusMovesToTheNextViewThatWantsIt) {
    ProbeView* third = new ProbeView(CRectangle(0, 150, 10, 160), "third", &log);
    CViewContainer* nested = new CViewContainer(CRectangle(0, 0, 10, 10), nullptr);
    ProbeView* deep = new ProbeView(CRectangle(0, 0, 5, 5), "deep", &log);
    nested->appendChild(deep);
    box->appendChild(nested);
    box->appendChild(third);
    below->setAcceptsFocus(true);
    deep->setAcceptsFocus(true);
    third->setAcceptsFocus(true);

    // Traversal order is below, above, nested with deep inside it, then third; above does not
    // accept focus and is skipped.
    EXPECT_TRUE(box->focusNextView(nullptr, false));
    EXPECT_EQ(frame->focusedView(), below);
    EXPECT_TRUE(box->focusNextView(below, false));  // above does not want it
    EXPECT_EQ(frame->focusedView(), deep);
    EXPECT_TRUE(box->focusNextView(nested, false));
    EXPECT_EQ(frame->focusedView(), third);
    // Forward from the last candidate there is none, so false comes back and third keeps the
    // focus; backward from third the next candidate is deep.
    EXPECT_FALSE(box->focusNextView(third, false));
    EXPECT_TRUE(box->focusNextView(third, true));
    EXPECT_EQ(frame->focusedView(), deep);
    EXPECT_EQ(log, "below.focus below.unfocus deep.focus deep.unfocus third.focus third.unfocus "
                   "deep.focus ");
    // Removing a container forgets a focus view inside it.
    box->removeChild(nested, true);
    EXPECT_EQ(frame->focusedView(), nullptr);
    frame->moveFocusTo(third);
    // Moving the focus to null clears it.
    frame->moveFocusTo(nullptr);
    EXPECT_EQ(frame->focusedView(), nullptr);
}

// Logs hover changes as "name>in" and "name>out" and presses as "press", interleaved with the
// probes' own entries in the shared log.
class LoggingListener : public CMouseListener {
public:
    explicit LoggingListener(std::string& log) : log(log) {}
    void mouseEntered(CView* view, CFrame*) override { log += name(view) + ">in "; }
    void mouseExited(CView* view, CFrame*) override { log += name(view) + ">out "; }
    void mouseDown(CFrame*, const CPosition&, const CInputState&) override { log += "press "; }
    // The cast requires that the listener only ever sees ProbeViews, as in the trees built here.
    static std::string name(CView* view) { return static_cast<ProbeView*>(view)->name; }
    std::string& log;
};

TEST_F(DispatchTest, FrameHoverEntersAndLeavesTheDeepestView) {
    LoggingListener listener(log);
    frame->attachMouseListener(&listener);
    // The move that enters below delivers only its hover, at (10,10) in the box, and the
    // listener's "in"; the next move over the same view is delivered as a move.
    EXPECT_EQ(frame->handleMouseMove(CPosition(30, 30), 0), kMouseHandled);
    EXPECT_EQ(below->last, CPosition(10, 10));  // in its parent's coordinates
    EXPECT_EQ(frame->handleMouseMove(CPosition(32, 30), kButtonRight), kMouseHandled);
    // Moving onto above ends below's hover before above's begins.
    EXPECT_EQ(frame->handleMouseMove(CPosition(90, 90), 0), kMouseHandled);
    EXPECT_EQ(frame->mouseOverView(), above);
    EXPECT_EQ(frame->handleMouseLeave(CPosition(199, 199), 0), kMouseHandled);
    EXPECT_EQ(frame->mouseOverView(), nullptr);
    EXPECT_EQ(log,
              "below.hover below>in below.move below.unhover below>out above.hover above>in "
              "above.unhover above>out ");
    EXPECT_EQ(frame->handleMouseMove(CPosition(5, 5), 0), kMouseNotHandled);  // over nothing

    // A press ends the hover and the focus before it is dispatched.
    frame->handleMouseMove(CPosition(90, 90), 0);
    below->setAcceptsFocus(true);
    frame->moveFocusTo(below);
    log.clear();
    // Before the press is dispatched the focus is lost and the hover ended, then the listener
    // hears the press.
    EXPECT_EQ(frame->handleMouseDown(CPosition(90, 90), kButtonLeft), kMouseHandled);
    EXPECT_EQ(frame->focusedView(), nullptr);
    EXPECT_EQ(log, "below.unfocus above.unhover above>out press above.down ");

    // While a view holds the mouse the wheel reaches nobody.
    EXPECT_FALSE(frame->handleWheel(CPosition(30, 30), 1.0f, 0));
    frame->handleMouseUp(CPosition(90, 90), 0);
    EXPECT_TRUE(frame->handleWheel(CPosition(30, 30), 1.0f, 0));
    // The listener is a local; it is detached before it goes out of scope, since the frame lives
    // until TearDown.
    frame->attachMouseListener(nullptr);
}

TEST_F(DispatchTest, ModalViewTakesMouseAndKeysAlone) {
    ProbeView* modal = new ProbeView(CRectangle(0, 0, 50, 50), "modal", &log);
    // The modal view is not attached beforehand, and only one may be modal at a time.
    ASSERT_TRUE(frame->makeModal(modal));
    ProbeView* second = new ProbeView(CRectangle(), "second");
    EXPECT_FALSE(frame->makeModal(second));  // one at a time
    second->release();
    // (100,100) is outside the modal view's 50 by 50, so nothing is delivered even though box's
    // children lie there.
    EXPECT_EQ(frame->handleMouseDown(CPosition(100, 100), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(frame->handleMouseDown(CPosition(10, 10), kButtonLeft), kMouseHandled);
    // The frame holds the modal view itself, not the box.
    EXPECT_EQ(frame->getMouseDownView(), modal);
    frame->handleMouseUp(CPosition(10, 10), 0);
    modal->downResult = kMouseNotImplemented;
    // Unlike the box, which passed kMouseNotImplemented on, the frame answers handled after
    // tracking the modal view.
    EXPECT_EQ(frame->handleMouseDown(CPosition(10, 10), kButtonLeft), kMouseHandled);
    modal->downResult = kMouseNotHandled;
    EXPECT_EQ(frame->handleMouseDown(CPosition(10, 10), kButtonLeft), kMouseNotHandled);
    EXPECT_EQ(log, "modal.down modal.up modal.down modal.track(context) modal.down ");

    log.clear();
    CKeyCode key;
    key.character = 'k';
    modal->keyTaken = 'k';
    EXPECT_EQ(frame->handleKeyDown(key), 1);
    EXPECT_EQ(log, "modal.key ");  // the box's children are not asked
    // The wheel reaches the modal view even at (120,120), outside its bounds.
    EXPECT_TRUE(frame->handleWheel(CPosition(120, 120), 1.0f, 0));
    EXPECT_EQ(modal->wheel, 1.0f);
    EXPECT_EQ(frame->viewUnderMouse(), modal);

    // Tab with a plain modal view focuses it, and only once.
    key.character = 0;
    key.virt = kVirtualKeyTab;
    // The first tab focuses the modal view and answers 1; a second finds nothing further and
    // answers -1.
    EXPECT_EQ(frame->handleKeyDown(key), 1);
    EXPECT_EQ(frame->focusedView(), modal);
    EXPECT_EQ(frame->handleKeyDown(key), -1);
    frame->removeChild(modal, true);  // the modal view goes with its removal
    EXPECT_EQ(frame->modalChild(), nullptr);
    EXPECT_EQ(frame->focusedView(), nullptr);
}

TEST_F(DispatchTest, TabMovesTheFocusThroughNestedContainers) {
    ProbeView* last = new ProbeView(CRectangle(0, 190, 10, 200), "last", &log);
    frame->appendChild(last);
    below->setAcceptsFocus(true);
    above->setAcceptsFocus(true);
    last->setAcceptsFocus(true);
    CKeyCode tab;
    tab.virt = kVirtualKeyTab;
    CKeyCode backTab = tab;
    backTab.modifier = kModifierShift;

    // Tab order runs through the box's children, below then above, then to the frame's next child.
    EXPECT_EQ(frame->handleKeyDown(tab), 1);
    EXPECT_EQ(frame->focusedView(), below);
    EXPECT_EQ(frame->handleKeyDown(tab), 1);
    EXPECT_EQ(frame->focusedView(), above);
    EXPECT_EQ(frame->handleKeyDown(tab), 1);  // out of the box to the frame's next child
    EXPECT_EQ(frame->focusedView(), last);
    EXPECT_EQ(frame->handleKeyDown(backTab), 1);
    EXPECT_EQ(frame->focusedView(), above);
    // From above, tab goes to last; a further tab finds nothing, answers -1 and clears the focus.
    EXPECT_EQ(frame->handleKeyDown(tab), 1);
    EXPECT_EQ(frame->handleKeyDown(tab), -1);  // nothing after the last
    EXPECT_EQ(frame->focusedView(), nullptr);

    // The focus view is offered keys first.
    frame->moveFocusTo(below);
    below->keyTaken = 'q';
    CKeyCode q;
    q.character = 'q';
    log.clear();
    EXPECT_EQ(frame->handleKeyDown(q), 1);
    // The focus view takes the key before the box's children are asked, so only below appears in
    // the log.
    EXPECT_EQ(log, "below.key ");
    EXPECT_EQ(frame->handleKeyUp(q), -1);
}

TEST_F(DispatchTest, FrameTrackingPressesAndReleasesWhenNoButtonIsHeld) {
    CDrawContext* context = frame->newDrawContext();
    frame->trackMouse(context, CPosition(90, 90), -1);  // no button is down under test
    // With no button held, tracking delivers the press and at once the release, and leaves nothing
    // held.
    EXPECT_EQ(log, "above.down above.up ");
    EXPECT_EQ(frame->getMouseDownView(), nullptr);
    log.clear();
    frame->trackMouse(context, CPosition(5, 5), 0);  // a press on nothing ends it
    EXPECT_EQ(log, "");
    context->release();
}

// A view that takes itself out of its container in the handler named by
// leaveOn, dropping its maker's reference and the container's, as a pop-up
// that closes on a click does: it is destroyed unless its caller holds it.
class LeavingView : public ProbeView {
public:
    using ProbeView::ProbeView;
    CMouseResult handleMouseDown(const CPosition& where, const CInputState& state) override {
        // The result is kept in a local before leaveIf, since after the removal nothing of the
        // view may be touched; returning the local touches nothing.
        CMouseResult result = ProbeView::handleMouseDown(where, state);
        leaveIf("down");
        return result;
    }
    CMouseResult handleMouseEnter(const CPosition& where, const CInputState& state) override {
        CMouseResult result = ProbeView::handleMouseEnter(where, state);
        leaveIf("hover");
        return result;
    }
    CMouseResult handleMouseLeave(const CPosition& where, const CInputState& state) override {
        CMouseResult result = ProbeView::handleMouseLeave(where, state);
        leaveIf("unhover");
        return result;
    }
    int32_t handleKeyDown(const CKeyCode& key) override {
        int32_t result = ProbeView::handleKeyDown(key);
        leaveIf("key");
        return result;
    }
    void handleDragEnter(CDragContainer* drag, const CPosition& where) override {
        ProbeView::handleDragEnter(drag, where);
        leaveIf("enter");
    }
    // One of "down", "hover", "unhover", "key" or "enter"; empty means the view never leaves.
    std::string leaveOn;

private:
    // Nothing of the view may be touched after this.
    void leaveIf(const char* what) {
        // Removal with release drops two references, so the view is destroyed inside this call
        // unless another holder retained it; the view must be attached when this runs.
        if (leaveOn == what) getParentView()->removeChild(this, true);
    }
};

// A pop-up in the box's free corner.
class LeavingTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        // The fixture keeps its log across the TearDown and SetUp a test may run, so it is emptied
        // here.
        log.clear();
        gone = false;
        // In the box at (100,0,150,40): right of below and above the top of above, whose y starts
        // at 50.
        popup = new LeavingView(CRectangle(100, 0, 150, 40), "popup", &log);
        popup->destroyed = &gone;
        box->appendChild(popup);
    }
    LeavingView* popup = nullptr;
    bool gone = false;
    // (140,30) in the frame is (120,10) in the box, inside the pop-up only.
    const CPosition onPopup{140, 30};  // in the frame
};

TEST_F(LeavingTest, AViewLeavingDuringItsPressIsNeitherHeldNorTracked) {
    for (CMouseResult answer : {kMouseHandled, kMouseNotImplemented}) {
        if (answer != kMouseHandled) {  // a fresh tree
            // The first round destroyed the pop-up, so the tree is rebuilt; SetUp also resets gone
            // and the log.
            TearDown();
            SetUp();
        }
        popup->leaveOn = "down";
        popup->downResult = answer;
        // The frame returns the view's answer unchanged, whether handled or not implemented,
        // though the view is already gone.
        EXPECT_EQ(frame->handleMouseDown(onPopup, kButtonLeft), answer);
        EXPECT_TRUE(gone) << answer;
        EXPECT_EQ(box->getMouseDownView(), nullptr) << answer;
        EXPECT_EQ(log, "popup.down ") << answer;  // not tracked once gone
        frame->handleMouseMove(onPopup, kButtonLeft);
        frame->handleMouseUp(onPopup, 0);
        // The later move and release reach nobody.
        EXPECT_EQ(log, "popup.down ") << answer;
    }
}

TEST_F(LeavingTest, AModalViewClosingDuringItsPressIsNotTracked) {
    LeavingView* modal = new LeavingView(CRectangle(0, 0, 50, 50), "modal", &log);
    bool modalGone = false;
    modal->destroyed = &modalGone;
    ASSERT_TRUE(frame->makeModal(modal));
    modal->leaveOn = "down";
    modal->downResult = kMouseNotImplemented;
    // The frame answers handled, as for a modal view that stays, but runs no tracking on the
    // destroyed view and clears the modal slot.
    EXPECT_EQ(frame->handleMouseDown(CPosition(10, 10), kButtonLeft), kMouseHandled);
    EXPECT_TRUE(modalGone);
    EXPECT_EQ(frame->modalChild(), nullptr);
    EXPECT_EQ(log, "modal.down ");
}

TEST_F(LeavingTest, AViewLeavingAsTheMouseEntersIsForgotten) {
    LoggingListener listener(log);
    frame->attachMouseListener(&listener);
    popup->leaveOn = "hover";
    frame->handleMouseMove(onPopup, 0);
    EXPECT_TRUE(gone);
    EXPECT_EQ(frame->mouseOverView(), nullptr);
    frame->handleMouseMove(CPosition(30, 30), 0);
    // The frame forgot the pop-up, so the listener never heard it enter, and the next move hovers
    // below normally.
    EXPECT_EQ(log, "popup.hover below.hover below>in ");
    frame->attachMouseListener(nullptr);
}

TEST_F(LeavingTest, AViewLeavingAsTheMouseLeavesIsStillNamedToTheListener) {
    LoggingListener listener(log);
    frame->attachMouseListener(&listener);
    popup->leaveOn = "unhover";
    frame->handleMouseMove(onPopup, 0);
    frame->handleMouseMove(CPosition(30, 30), 0);
    EXPECT_TRUE(gone);
    // The listener still hears the pop-up's exit after its leave handler removed it, before
    // below's hover begins.
    EXPECT_EQ(log, "popup.hover popup>in popup.unhover popup>out below.hover below>in ");
    frame->attachMouseListener(nullptr);
}

TEST_F(LeavingTest, AViewLeavingWhileADragEntersItIsForgotten) {
    popup->leaveOn = "enter";
    box->handleDragEnter(nullptr, CPosition(30, 30));
    box->handleDragMove(nullptr, onPopup);
    EXPECT_TRUE(gone);
    EXPECT_EQ(box->getDragView(), nullptr);
    box->handleDragLeave(nullptr, onPopup);
    // The drag left below and entered the pop-up, which removed itself; with the drag view
    // cleared, the final leave reaches nobody.
    EXPECT_EQ(log, "below.enter below.leave popup.enter ");
}

TEST_F(LeavingTest, KeysStillReachTheOtherChildrenWhenTheFirstAskedLeaves) {
    popup->leaveOn = "key";
    CKeyCode key;
    key.character = 'x';
    below->keyTaken = 'x';
    // The pop-up, appended last, is asked first and leaves, yet above and below are still asked
    // and below takes the key.
    EXPECT_EQ(box->handleKeyDown(key), 1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(log, "popup.key above.key below.key ");
}

// Counts idle calls, logs edits as "+index" and "-index", and reports knob mode 2.
class CountingEditor : public VSTGUIEditorInterface {
public:
    void doIdleStuff() override { ++idles; }
    int32_t getKnobMode() const override { return 2; }
    void beginEdit(int32_t index) override { edits += "+" + std::to_string(index); }
    void endEdit(int32_t index) override { edits += "-" + std::to_string(index); }
    int idles = 0;
    std::string edits;
};

TEST_F(ViewTest, FrameServesItsViewsAndContexts) {
    CountingEditor editor;
    // A frame given an editor reports itself attached and as its own frame.
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 300), nullptr, &editor);
    EXPECT_TRUE(frame->isAttached());
    EXPECT_EQ(frame->getFrame(), frame);
    EXPECT_TRUE(frame->isKindOf("CFrame"));
    EXPECT_TRUE(frame->isKindOf("CViewContainer"));
    CView* view = new CView(CRectangle(10, 10, 20, 20));
    frame->appendChild(view);
    // Views reach the editor through the frame, which also forwards idles, edits and the knob mode
    // to it.
    EXPECT_EQ(view->getEditorInterface(), &editor);
    frame->forwardIdle();
    frame->startParameterEdit(3);
    frame->finishParameterEdit(3);
    EXPECT_EQ(editor.idles, 1);
    EXPECT_EQ(editor.edits, "+3-3");
    EXPECT_EQ(frame->knobMode(), 2);

    // A context of the frame starts with the frame's bounds as its clip.
    CDrawContext* context = frame->newDrawContext();
    CRectangle clip;
    context->getClipArea(clip);
    EXPECT_EQ(clip, CRectangle(0, 0, 340, 300));
    context->setClipArea(CRectangle(1, 1, 2, 2));
    context->resetClipArea();
    context->getClipArea(clip);
    // Resetting restores the frame's bounds, not the clip set just before.
    EXPECT_EQ(clip, CRectangle(0, 0, 340, 300));
    EXPECT_FALSE(context->waitForDrag());  // no button is down
    context->release();

    view->setNeedsRepaint(false);
    frame->markDirtyInArea(CRectangle(20, 20, 30, 30));  // touching edges count
    EXPECT_TRUE(view->needsRepaint());

    CView* modal = new CView(CRectangle(0, 0, 5, 5));
    // A view already attached is refused as modal.
    EXPECT_FALSE(frame->makeModal(view));  // already attached
    EXPECT_TRUE(frame->makeModal(modal));
    EXPECT_EQ(frame->modalChild(), modal);
    EXPECT_EQ(frame->viewUnderMouse(), modal);
    // Clearing the modal view detaches it but leaves the caller's reference; clearing again with
    // none set still answers true.
    EXPECT_TRUE(frame->makeModal(nullptr));
    EXPECT_EQ(frame->modalChild(), nullptr);
    EXPECT_FALSE(modal->isAttached());
    EXPECT_EQ(modal->getNbReference(), 1);  // the caller's reference stays
    EXPECT_TRUE(frame->makeModal(nullptr));
    modal->release();

    frame->setWindowOpen(false);
    EXPECT_FALSE(frame->isWindowOpen());
    frame->release();
}


TEST_F(ViewTest, FrameCloneIsAWindowlessFrameWithCopiedChildren) {
    CountingEditor editor;
    CFrame* frame = new CFrame(CRectangle(0, 0, 50, 50), nullptr, &editor);
    ProbeView* view = new ProbeView(CRectangle(1, 1, 9, 9), "view");
    frame->appendChild(view);
    frame->moveFocusTo(view);
    // The clone keeps the editor but has no window and no focus; its copied child is attached to
    // the clone.
    CFrame* copy = static_cast<CFrame*>(frame->clone());
    EXPECT_TRUE(copy->isKindOf("CFrame"));
    EXPECT_EQ(copy->getEditorInterface(), &editor);
    EXPECT_EQ(copy->getWindow(), nullptr);
    EXPECT_EQ(copy->focusedView(), nullptr);
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_TRUE(copy->childAt(0)->isAttached());
    EXPECT_EQ(copy->childAt(0)->getFrame(), copy);
    copy->release();
    frame->release();
}

}  // namespace
}  // namespace toolkit_test
