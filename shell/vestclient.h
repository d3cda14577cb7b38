// The shell's flat client interface, host side: how a client configures the
// effect record, reads the host's rate, block size and transport, and sends
// and receives MIDI. Every function takes the shell first and answers 0 (or
// does nothing) for a null shell. Each names the thread it is meant for
// (control, audio or editor, as in vestcallbacks.h) and the state it
// expects; none takes a lock, and those meant for the audio thread neither
// allocate nor do I/O beyond asking the host.
#pragma once

#include <cstdint>

#include "vst24.h"

class CVeST;
struct VeSTCallbacks;

// The creation function the entry point uses. Control thread, from the
// entry point; null when the host answers its version request with 0.
CVeST* VeSTCreate(void* client, const VeSTCallbacks* callbacks, audioMasterCallback host,
                  int32_t numPrograms, int32_t numParams);

// Any thread, any time while the shell exists.
AEffect* VeSTGetAEffect(CVeST* shell);
// Any thread, any time while the shell exists.
void* VeSTGetClient(CVeST* shell);

// Any thread; the counts change only during onCreate.
int32_t VeSTGetNumInputs(CVeST* shell);
// Any thread; the counts change only during onCreate.
int32_t VeSTGetNumOutputs(CVeST* shell);
// Control thread, during onCreate, before the host reads the record.
int32_t VeSTSetNumInputs(CVeST* shell, int32_t count);
// Control thread, during onCreate, before the host reads the record.
int32_t VeSTSetNumOutputs(CVeST* shell, int32_t count);
// Control thread, during onCreate, before the host reads the record.
int32_t VeSTSetUniqueID(CVeST* shell, int32_t id);
// Control thread, during onCreate, before the host reads the record.
int32_t VeSTProgramsAreChunks(CVeST* shell, bool state);
// Audio thread (block section) or control thread; the host is not told,
// so it sees the change only when it reads the record again.
int32_t VeSTSetInitialDelay(CVeST* shell, int32_t delay);
// Control thread, during onCreate, before the host reads the record.
int32_t VeSTSetIsSynth(CVeST* shell, bool state);

// Control thread (onResume) or audio thread: the last rate the host set.
float VeSTGetSampleRate(CVeST* shell);
// Control thread (onResume) or audio thread: the last size the host set.
int32_t VeSTGetBlockSize(CVeST* shell);
// Control thread (onResume) or audio thread, resumed; asks the host.
double VeSTGetTempo(CVeST* shell);
// Audio thread, inside a process call; asks the host.
double VeSTGetPpqPos(CVeST* shell);
// Audio thread, inside a process call; asks the host.
double VeSTGetBarStartPos(CVeST* shell);
// Audio thread, inside a process call; asks the host.
bool VeSTIsPlaying(CVeST* shell);
// Audio thread, inside a process call; asks the host.
bool VeSTIsRecording(CVeST* shell);
// Audio thread, inside a process call; asks the host. Out arguments may be
// null; answers 1 when the host gave time information.
int32_t VeSTGetTimeSignature(CVeST* shell, double* tempo, double* numerator,
                             double* denominator);
// Audio thread (block section) or control thread, after onCreate.
bool VeSTUpdateDisplay(CVeST* shell);
// Editor or control thread, after onCreate: a change made for the user,
// which the host records; runs setParameter on the calling thread.
int32_t VeSTSetParameterAutomated(CVeST* shell, int32_t index, double value);

// Editor thread (editor idle), while the editor is open: invalidates the
// editor's script view; answers 1 when a view was invalidated.
int32_t VeSTRedraw(CVeST* shell);
// Control thread, during onCreate: creates the shell's editor with the given
// size; answers 1 when created.
int32_t VeSTCreateEditor(CVeST* shell, int32_t width, int32_t height);

// Audio thread, inside a process call: the event belongs to that block.
bool VeSTSendMidi(CVeST* shell, int32_t deltaFrames, uint8_t status, uint8_t data1,
                  uint8_t data2);
// Audio thread, inside a process call; the host copies the dump.
bool VeSTSendSysex(CVeST* shell, int32_t deltaFrames, uint8_t* dump, int32_t dumpBytes);
// Audio thread, the one that delivers MIDI to the shell, inside a process
// call. Status and data bytes come back as signed bytes (144 reads as -112).
int32_t VeSTReceiveMidi(CVeST* shell, int32_t* deltaFrames, int32_t* status, int32_t* data1,
                        int32_t* data2);

// Any thread after onCreate; asks the host.
int32_t VeSTGetMasterVersion(CVeST* shell);
// Any thread after onCreate; asks the host.
int32_t VeSTGetCurrentUniqueId(CVeST* shell);
// Editor or control thread after onCreate; gives the host time to idle.
int32_t VeSTMasterIdle(CVeST* shell);
// Any thread after onCreate; the host writes up to 64 characters and a
// terminating zero into text.
bool VeSTGetHostVendorString(CVeST* shell, char* text);
// Any thread after onCreate; the host writes up to 64 characters and a
// terminating zero into text.
bool VeSTGetHostProductString(CVeST* shell, char* text);
// Any thread after onCreate; asks the host.
int32_t VeSTGetHostVendorVersion(CVeST* shell);
// Any thread after onCreate; asks the host.
int32_t VeSTGetHostLanguage(CVeST* shell);
