// The editor the shell hands to the host: a frame of the creation size in
// the host's window with the script view in it, the client's timed redraw
// on every host idle, and the shell's link for redraws and the size. It
// lives from the client's creation request until the shell is deleted.
// Host GUI thread.
#pragma once

#include <cstdint>

#include "editor/aeffguieditor.h"
#include "editor/drawtarget.h"
#include "shell/vesteditorlink.h"

class CVeST;
class CVeSTView;

class CVeSTEditor : public AEffGUIEditor, public VeSTEditorLink {
public:
    // Becomes the shell's editor (which announces it to the host).
    CVeSTEditor(CVeST* shell, int32_t width, int32_t height);
    // An editor the host did not close closes its frame first: the window
    // must not outlive the objects its messages reach.
    ~CVeSTEditor() override;

    // A second open without a close replaces the first window; a host
    // window that is missing or refuses a child window answers false.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;

    bool redrawView() override;
    void editorSize(int32_t& width, int32_t& height) override;

    CVeSTView* getScriptView() const { return scriptView; }
    editor::FontCache& fontCache() { return fonts; }

private:
    CVeST* editorShell;
    // Owned by the frame; null while closed.
    CVeSTView* scriptView = nullptr;
    int32_t editorWidth;
    int32_t editorHeight;
    editor::FontCache fonts;
};
