/*
 * Carries the VST 2.4 editor entries over to a toolkit frame. Host keys and wheel turns are
 * converted and passed to the frame, and each paint or wheel turn uses a new draw context that is
 * released afterwards. idleWork limits how often idle, pending paints and the host's idle run. The
 * knob mode is one value for the whole process. Every entry that uses the frame does nothing, or
 * answers false, while the frame is null.
 */
#include "editor/aeffguieditor.h"

#include <utility>

#include "editor/editorplatform.h"
#include "shell/audioeffect.h"
#include "vstgui/cdrawcontext.h"

namespace {
// Shared by every editor of the process, as hosts expect of the knob mode.
int32_t processKnobMode = 0;
}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    if (effect) effect->setEditor(this);
    systemWindow = nullptr;
    // Starting at the current tick means the first idleWork call is not held back.
    lastTicks = editor::tickCount();
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return false;
}

void AEffGUIEditor::close() { systemWindow = nullptr; }

void AEffGUIEditor::idle() {
    if (inIdleWork || !frame) return;
    frame->idleRefresh();
    editor::handleWindowEvents(frame);
}

namespace {
VSTGUI::CKeyCode toolkitKey(const VstKeyCode& keyCode) {
    VSTGUI::CKeyCode key;
    key.character = keyCode.character;
    key.virt = keyCode.virt;
    key.modifier = keyCode.modifier;
    return key;
}
}  // namespace

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) {
    // Only a positive answer from the frame counts as handled; zero or less leaves the key to the
    // host.
    return frame && frame->handleKeyDown(toolkitKey(keyCode)) > 0;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) {
    return frame && frame->handleKeyUp(toolkitKey(keyCode)) > 0;
}

bool AEffGUIEditor::onWheel(float distance) {
    if (!frame) return false;
    // The wheel has no position of its own, so the mouse position is read from a new context.
    VSTGUI::CDrawContext* context = frame->newDrawContext();
    VSTGUI::CPosition where;
    context->mousePosition(where);
    VSTGUI::CInputState state = VSTGUI::currentButtons();
    bool taken = frame->handleWheel(where, distance, state);
    context->release();
    return taken;
}

bool AEffGUIEditor::setKnobMode(int32_t mode) {
    processKnobMode = mode;
    return true;
}

int32_t AEffGUIEditor::knobMode() const { return processKnobMode; }

void AEffGUIEditor::paintEditor(const ERect* area) {
    if (!frame) return;
    VSTGUI::CRectangle update = frame->bounds();
    if (area) {
        double left = area->left, right = area->right, top = area->top, bottom = area->bottom;
        // Corners may arrive swapped: left 200, right 50 becomes 50..200.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        update = VSTGUI::CRectangle(left, top, right, bottom);
    }
    VSTGUI::CDrawContext* context = frame->newDrawContext();
    frame->paintArea(context, update);
    context->release();
}

uint32_t AEffGUIEditor::ticks() const { return editor::tickCount(); }

void AEffGUIEditor::pause(uint32_t milliseconds) { editor::pause(milliseconds); }

void AEffGUIEditor::idleWork() {
    uint32_t now = ticks();
    // Before the deadline it waits 4 ms, then goes on only within 50 ms of it. With the deadline
    // at 1000 and now at 940, 944 < 950 returns; at 960, 964 goes on.
    if (lastTicks > now) {
        pause(4);
        now += 4;
        if (now < lastTicks - 50) return;
    }
    idle();
    editor::dispatchPendingPaint(frame);
    // The host's idle may call the editor's idle again; the frame's refresh
    // then waits for the next round.
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } busy(inIdleWork);
    // The next deadline is 100 ms after this round.
    lastTicks = now + 100;
    if (effect) effect->masterIdle();
}

void AEffGUIEditor::beginEdit(int32_t index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->endEdit(index);
}
