#include "editor/cvestview.h"

#include "editor/drawtarget.h"
#include "shell/cvest.h"

using namespace VSTGUI;

CVeSTView::CVeSTView(const CRectangle& size, CVeST* shell, editor::FontCache* fonts)
    : CView(size), viewShell(shell), fonts(fonts), viewRect(size) {}

// No backdrop is drawn: without onDraw the frame's background shows.
void CVeSTView::paint(CDrawContext* context) {
    setNeedsRepaint(false);
    if (!viewShell || !context || !viewShell->callbacks.onDraw) return;
    editor::DrawTarget target(*context, fonts);
    // The drawing functions work only while the target is current; it is
    // cleared however onDraw returns.
    struct Current {
        CVeST* shell;
        Current(CVeST* s, VeSTDrawTarget* t) : shell(s) { shell->drawContext = t; }
        ~Current() { shell->drawContext = nullptr; }
    } current(viewShell, &target);
    viewShell->callbacks.onDraw(viewShell, viewRect.width(), viewRect.height());
}

// Every press, move and release is taken, so the frame keeps sending the
// whole sequence here.
CMouseResult CVeSTView::handleMouseDown(const CPosition& where, const CInputState& state) {
    if (viewShell && viewShell->callbacks.onMouseDown)
        viewShell->callbacks.onMouseDown(viewShell, where.x, where.y, state);
    return kMouseHandled;
}

CMouseResult CVeSTView::handleMouseUp(const CPosition& where, const CInputState& state) {
    if (viewShell && viewShell->callbacks.onMouseUp)
        viewShell->callbacks.onMouseUp(viewShell, where.x, where.y, state);
    return kMouseHandled;
}

CMouseResult CVeSTView::handleMouseMove(const CPosition& where, const CInputState& state) {
    if (viewShell && viewShell->callbacks.onMouseMove)
        viewShell->callbacks.onMouseMove(viewShell, where.x, where.y, state);
    return kMouseHandled;
}

int32_t CVeSTView::handleKeyDown(const CKeyCode& key) {
    if (viewShell && viewShell->callbacks.onKeyPress)
        viewShell->callbacks.onKeyPress(viewShell, key.character, key.modifier, key.virt);
    return 1;
}

int32_t CVeSTView::handleKeyUp(const CKeyCode& key) {
    if (viewShell && viewShell->callbacks.onKeyRelease)
        viewShell->callbacks.onKeyRelease(viewShell, key.character, key.modifier, key.virt);
    return 1;
}
