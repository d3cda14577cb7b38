// The one view of the editor's frame. It has no drawing or input of its
// own: paints and mouse and key events go to the shell's client through the
// callback record, and for the length of a paint the frame's draw context
// is the shell's current draw target. Editor window thread.
#pragma once

#include "vstgui/cview.h"

class CVeST;

namespace editor {
class FontCache;
}

class CVeSTView : public VSTGUI::CView {
public:
    // The shell and the font cache belong to the editor, which outlives its
    // frame and so this view.
    CVeSTView(const VSTGUI::CRectangle& size, CVeST* shell, editor::FontCache* fonts);

    void paint(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseResult handleMouseDown(const VSTGUI::CPosition& where,
                                         const VSTGUI::CInputState& state) override;
    VSTGUI::CMouseResult handleMouseUp(const VSTGUI::CPosition& where,
                                       const VSTGUI::CInputState& state) override;
    VSTGUI::CMouseResult handleMouseMove(const VSTGUI::CPosition& where,
                                         const VSTGUI::CInputState& state) override;
    int32_t handleKeyDown(const VSTGUI::CKeyCode& key) override;
    int32_t handleKeyUp(const VSTGUI::CKeyCode& key) override;

    // The rectangle the view was built with: the size onDraw is told and
    // the area a redraw invalidates.
    const VSTGUI::CRectangle& originalRect() const { return viewRect; }

private:
    CVeST* viewShell;
    editor::FontCache* fonts;
    VSTGUI::CRectangle viewRect;
};
