// The VST 2.4 editor over the toolkit: it owns the open frame, passes the
// host's idle, keys and knob mode on to it, and is the editor interface
// through which the frame reaches back (idle work, knob mode, parameter
// edits). Host GUI thread: the thread of effEditOpen, which the frame's
// window belongs to. Hosts do not all keep to it: every entry checks the
// thread and says so in a debug build; a close, idle, key or wheel from
// another thread is carried out on the window's thread.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/aeffeditor.h"
#include "vstgui/cframe.h"
#include "vstgui/olesession.h"

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    bool setKnobMode(int32_t mode) override;

    virtual void emptyHook() {}
    // Paints the given area (the frame's bounds for null) at once.
    virtual void paintEditor(const ERect* area);
    // The frame's idle forwarding: at most every 100 ms runs the editor's
    // idle, one pending paint of the thread and the host's idle.
    virtual void idleWork();
    virtual int32_t knobMode() const;
    // VSTGUIEditorInterface: the frame's parameter edits reach the host.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    void doIdleStuff() override { idleWork(); }
    void idleOnWindowThread() override;
    int32_t getKnobMode() const override { return knobMode(); }

    VSTGUI::CFrame* getFrame() const { return frame; }
    // The thread recorded at the last effEditOpen; 0 before it.
    unsigned long guiThread() const { return openThread; }
    uint32_t idleDeadline() const { return lastTicks; }

protected:
    // The clock and pause idleWork uses, replaceable by tests.
    virtual uint32_t ticks() const;
    virtual void pause(uint32_t milliseconds);

    // One reference, held while open.
    VSTGUI::CFrame* frame = nullptr;
    ERect rect = {0, 0, 0, 0};
    uint32_t lastTicks = 0;
    bool inIdleWork = false;

    // effEditOpen: records the calling thread as the editor's and starts
    // OLE on it for the open editor.
    void beginGuiThread();
    // effEditClose, on that thread: ends the editor's OLE session.
    void endGuiThread();
    // Whether the calling thread is the one recorded at open (or none was);
    // when not, says so for the entry.
    bool onGuiThread(const char* entry) const;
    // A close from a thread other than the window's: runs close() on the
    // window's thread and answers true. When that thread does not answer,
    // the window is left inert to close there, the frame is windowless and
    // false is returned: the caller closes it on this thread.
    bool closeOnWindowThread();

private:
    unsigned long openThread = 0;
    std::optional<VSTGUI::OleSession> ole;
};
