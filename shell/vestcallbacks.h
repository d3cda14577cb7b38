// The client callback record: every host request and editor event the shell
// hands to its client. Each entry takes the shell first and may be null.
// Each carries the thread it runs on and the state it may rely on. Threads:
// the host's control thread (the dispatcher; it also loads the plug-in),
// its audio thread (the process entries, often the parameter entries) and
// the editor thread (the host's GUI thread, which runs the editor window).
// Audio-thread entries must not allocate, lock or do I/O. The shell
// synchronises only the effect's lifetime (no entry runs on a closed
// effect); a client shares its own values between the threads without data
// races, and a host may run any entry not named for the audio thread on
// several threads at once.
#pragma once

#include <cstdint>

class CVeST;

struct VeSTCallbacks {
    // Control thread, once, as the shell's construction ends: the record is
    // not yet handed to the host and the client's own link to the shell is
    // not set, so this handle is the only way to reach it.
    int32_t (*onCreate)(CVeST* shell);
    // Control thread, while the shell is deleted after onClose: the client
    // ends itself; no other entry runs afterwards.
    void (*onDestroy)(CVeST* shell);
    // Control thread, effOpen: created and not yet resumed.
    void (*onOpen)(CVeST* shell);
    // Control thread: processing stops; no process entry runs until onResume.
    void (*onSuspend)(CVeST* shell);
    // Control thread, after the base resume step: sample rate and block
    // size are current; process entries may follow once it returns.
    void (*onResume)(CVeST* shell);
    // Editor thread, editor idle while the editor has its frame and view.
    void (*onEditorIdle)(CVeST* shell);
    // Control thread, effClose: processing has ended; the shell is deleted
    // next.
    void (*onClose)(CVeST* shell);
    // Editor thread, inside the script view's paint: the shell's draw
    // context is set for exactly this call.
    void (*onDraw)(CVeST* shell, double width, double height);
    // Editor thread, from the script view: coordinates in the view, buttons
    // and modifiers as the platform layer's input bits.
    void (*onMouseDown)(CVeST* shell, double x, double y, int32_t buttons);
    // Editor thread, as onMouseDown.
    void (*onMouseUp)(CVeST* shell, double x, double y, int32_t buttons);
    // Editor thread, as onMouseDown.
    void (*onMouseMove)(CVeST* shell, double x, double y, int32_t buttons);
    // Editor thread, from the script view while the editor is open.
    void (*onKeyPress)(CVeST* shell, int32_t character, uint8_t modifier, uint8_t virt);
    // Editor thread, as onKeyPress.
    void (*onKeyRelease)(CVeST* shell, int32_t character, uint8_t modifier, uint8_t virt);
    // Control thread, any time after onCreate.
    int32_t (*getVendorVersion)(CVeST* shell);
    // The text entries write into host buffers of the interface's fixed
    // capacities (vendor and product 64, effect name 32, program name 24,
    // parameter texts 8 characters, each plus a terminating zero).
    // Control thread, any time after onCreate.
    int32_t (*getVendorString)(CVeST* shell, char* text);
    // Control thread, any time after onCreate.
    int32_t (*getProductString)(CVeST* shell, char* text);
    // Control thread, any time after onCreate.
    int32_t (*getEffectName)(CVeST* shell, char* text);
    // Control thread, any time after onCreate.
    int32_t (*getProgramName)(CVeST* shell, char* text);
    // Control thread, any time after onCreate; the name is the host's.
    void (*setProgramName)(CVeST* shell, const char* name);
    // Control thread, any time after onCreate.
    int32_t (*getProgramNameIndexed)(CVeST* shell, int32_t category, int32_t index, char* text);
    // Audio or control thread, any state after onCreate: audio-thread rules.
    double (*getParameter)(CVeST* shell, int32_t index);
    // Audio, control or editor thread, any state after onCreate, possibly
    // during a process call on another thread: audio-thread rules.
    void (*setParameter)(CVeST* shell, int32_t index, double value);
    // Control thread, any time after onCreate.
    void (*getParameterName)(CVeST* shell, int32_t index, char* text);
    // Control thread, any time after onCreate.
    void (*getParameterLabel)(CVeST* shell, int32_t index, char* text);
    // Control thread, any time after onCreate, possibly during a process
    // call on the audio thread.
    void (*getParameterDisplay)(CVeST* shell, int32_t index, char* text);
    // Audio thread, between onResume and onSuspend; the host may pass the
    // same buffers for input and output.
    void (*processReplacing)(CVeST* shell, float** inputs, float** outputs, int32_t sampleFrames);
    // Audio thread, as processReplacing.
    void (*processDoubleReplacing)(CVeST* shell, double** inputs, double** outputs,
                                   int32_t sampleFrames);
    // Control thread, after onOpen, resumed or not, possibly during a
    // process call and beside a setChunk on another thread (autosave beside
    // undo): the block stays the client's and valid until the next call.
    int32_t (*getChunk)(CVeST* shell, void** data, bool isPreset);
    // Control thread, after onOpen, resumed or not, possibly during a
    // process call and beside a getChunk on another thread: the block is the
    // host's and valid only during the call.
    int32_t (*setChunk)(CVeST* shell, void* data, int32_t byteSize, bool isPreset);
};

static_assert(sizeof(VeSTCallbacks) == 29 * sizeof(void (*)()), "29 entries, no padding");
