// Views and a frame for the toolkit tests that record what reaches them.
#pragma once

#include <string>
#include <vector>

#include "fixtures.h"
#include "vstgui/cframe.h"

namespace toolkit_test {

// A frame without a window that records what it would invalidate and
// answers a mouse location set by the test.
class RecordingFrame : public CFrame {
public:
    // The frame is built with null for both other constructor arguments, so the tests drive its
    // paint, input and refresh calls directly.
    explicit RecordingFrame(const CRectangle& size) : CFrame(size, nullptr, nullptr) {}
    // Each invalidation is appended in call order, so a test compares the whole vector and must
    // clear it between phases.
    void invalidateArea(const CRectangle& rect) override { invalidated.push_back(rect); }
    // Reports whatever position the test stored in mouse and returns true, so lookups such as
    // viewUnderMouse work without a real pointer.
    bool currentMouseLocation(CPosition& where) const override {
        where = mouse;
        return true;
    }
    std::vector<CRectangle> invalidated;
    CPosition mouse;
};

// A view that fills its bounds with one colour and records the input it gets.
class ProbeView : public CView {
public:
    ProbeView(const CRectangle& size, const char* name, std::string* log = nullptr)
        : CView(size), name(name), log(log) {}
    // destroyed points at a flag the test owns, which must outlive the view, so a test can see
    // exactly when a release destroyed it.
    ~ProbeView() override {
        if (destroyed) *destroyed = true;
    }
    // The clip and offset are read while paint runs, after the container has set them up for this
    // view.
    void paint(CDrawContext* context) override {
        context->setFillColour(colour);
        context->fillRectangle(boundsRect);
        context->getClipArea(paintedClip);
        paintedOffset = context->drawingOffset;
        ++paints;
        CView::paint(context);
    }
    CMouseResult handleMouseDown(const CPosition& where, const CInputState& state) override {
        // Only presses and releases record the input state; moves, hovers and wheels leave
        // lastState as it was.
        lastState = state;
        return noted("down", where, downResult);
    }
    CMouseResult handleMouseUp(const CPosition& where, const CInputState& state) override {
        lastState = state;
        return noted("up", where, upResult);
    }
    CMouseResult handleMouseMove(const CPosition& where, const CInputState&) override {
        return noted("move", where, moveResult);
    }
    CMouseResult handleMouseEnter(const CPosition& where, const CInputState&) override {
        return noted("hover", where, kMouseHandled);
    }
    CMouseResult handleMouseLeave(const CPosition& where, const CInputState&) override {
        return noted("unhover", where, kMouseHandled);
    }
    void trackMouse(CDrawContext* context, const CPosition& where, CInputState) override {
        // Logs "track(context)" when dispatch passed a context and "track" otherwise, so tests can
        // see which path ran.
        note(context ? "track(context)" : "track");
        last = where;
    }
    bool handleWheel(const CPosition& where, float distance, const CInputState&) override {
        note("wheel");
        last = where;
        wheel = distance;
        return true;
    }
    int32_t handleKeyDown(const CKeyCode& key) override {
        note("key");
        // Answers 1 only for the character in keyTaken and -1 for any other; the default -100
        // matches no character a test sets.
        return key.character == keyTaken ? 1 : -1;
    }
    void handleDragEnter(CDragContainer*, const CPosition&) override { note("enter"); }
    void handleDragLeave(CDragContainer*, const CPosition&) override { note("leave"); }
    void handleDragMove(CDragContainer*, const CPosition&) override { note("dragmove"); }
    bool handleDrop(CDragContainer*, const CPosition&) override {
        note("drop");
        return true;
    }
    void focusGained() override { note("focus"); }
    void focusLost() override { note("unfocus"); }

    void note(const char* what) {
        // Views built without a log record nothing, so a test's log holds exactly the named views
        // it cares about, e.g. "above.down below.key ", each entry ending in a space.
        if (log) *log += std::string(name) + "." + what + " ";
    }
    CMouseResult noted(const char* what, const CPosition& where, CMouseResult result) {
        note(what);
        last = where;
        return result;
    }

    const char* name;
    std::string* log;
    bool* destroyed = nullptr;
    CRgbaColour colour{0, 0, 255, 255};
    // Down and move default to handled and up to not handled; tests change these to steer the
    // containers' dispatch.
    CMouseResult downResult = kMouseHandled;
    CMouseResult upResult = kMouseNotHandled;
    CMouseResult moveResult = kMouseHandled;
    int32_t keyTaken = -100;
    CPosition last{-1, -1};
    CInputState lastState = -1;
    float wheel = 0;
    int paints = 0;
    // The clip and drawing offset of the last paint.
    CRectangle paintedClip;
    CPosition paintedOffset;
};

}  // namespace toolkit_test
