/*
 * Thin forwarders from the flat client functions to the shell. Each checks the shell pointer
 * first, so a null shell answers 0, false or 0.0 without reaching the host. The transport readers
 * ask getTimeInfo for the validity flags they need and read a field only when a record comes back.
 * The MIDI senders build a one-event list on the stack for sendVstEventsToHost, and
 * VeSTCreateEditor stores the link that VeSTRedraw later uses.
 */
#include "vestclient.h"

#include "cvest.h"
#include "floatrange.h"
#include "vesteditorlink.h"

CVeST* VeSTCreate(void* client, const VeSTCallbacks* callbacks, audioMasterCallback host,
                  int32_t numPrograms, int32_t numParams) {
    // A null record becomes a value-initialised one, so create always receives a record; in that
    // case every callback entry is null.
    VeSTCallbacks none{};
    return CVeST::create(client, callbacks ? *callbacks : none, host, numPrograms, numParams);
}

AEffect* VeSTGetAEffect(CVeST* shell) { return shell ? shell->getAeffect() : nullptr; }
void* VeSTGetClient(CVeST* shell) { return shell ? shell->client : nullptr; }

int32_t VeSTGetNumInputs(CVeST* shell) { return shell ? shell->getAeffect()->numInputs : 0; }
int32_t VeSTGetNumOutputs(CVeST* shell) { return shell ? shell->getAeffect()->numOutputs : 0; }

// The answer reflects only that a shell exists, not anything setNumInputs does with count; the
// other setters below follow the same pattern.
int32_t VeSTSetNumInputs(CVeST* shell, int32_t count) {
    if (!shell) return 0;
    shell->setNumInputs(count);
    return 1;
}

int32_t VeSTSetNumOutputs(CVeST* shell, int32_t count) {
    if (!shell) return 0;
    shell->setNumOutputs(count);
    return 1;
}

int32_t VeSTSetUniqueID(CVeST* shell, int32_t id) {
    if (!shell) return 0;
    shell->setUniqueID(id);
    return 1;
}

int32_t VeSTProgramsAreChunks(CVeST* shell, bool state) {
    if (!shell) return 0;
    shell->programsAreChunks(state);
    return 1;
}

int32_t VeSTSetInitialDelay(CVeST* shell, int32_t delay) {
    if (!shell) return 0;
    shell->setInitialDelay(delay);  // the host is not told
    return 1;
}

int32_t VeSTSetIsSynth(CVeST* shell, bool state) {
    if (!shell) return 0;
    shell->isSynth(state);
    return 1;
}

float VeSTGetSampleRate(CVeST* shell) { return shell ? shell->getSampleRate() : 0.0f; }
int32_t VeSTGetBlockSize(CVeST* shell) { return shell ? shell->getBlockSize() : 0; }

double VeSTGetTempo(CVeST* shell) {
    // Each transport reader passes the validity flags it needs to getTimeInfo and reads the field
    // only when a record comes back; with no record it answers 0.0.
    const VstTimeInfo* info = shell ? shell->getTimeInfo(kVstTempoValid) : nullptr;
    return info ? info->tempo : 0.0;
}

double VeSTGetPpqPos(CVeST* shell) {
    const VstTimeInfo* info = shell ? shell->getTimeInfo(kVstPpqPosValid) : nullptr;
    return info ? info->ppqPos : 0.0;
}

double VeSTGetBarStartPos(CVeST* shell) {
    const VstTimeInfo* info = shell ? shell->getTimeInfo(kVstBarsValid) : nullptr;
    return info ? info->barStartPos : 0.0;
}

bool VeSTIsPlaying(CVeST* shell) {
    const VstTimeInfo* info = shell ? shell->getTimeInfo(kVstTransportPlaying) : nullptr;
    // A returned record is not enough here: its flags must also have the playing bit set, so a
    // stopped transport answers false.
    return info && (info->flags & kVstTransportPlaying) != 0;
}

bool VeSTIsRecording(CVeST* shell) {
    const VstTimeInfo* info = shell ? shell->getTimeInfo(kVstTransportRecording) : nullptr;
    return info && (info->flags & kVstTransportRecording) != 0;
}

int32_t VeSTGetTimeSignature(CVeST* shell, double* tempo, double* numerator,
                             double* denominator) {
    const VstTimeInfo* info =
        shell ? shell->getTimeInfo(kVstTimeSigValid | kVstTempoValid) : nullptr;
    // Returning before the writes leaves every out argument untouched when the host gives no time
    // information, so callers should not read them after a 0.
    if (!info) return 0;
    if (tempo) *tempo = info->tempo;
    if (numerator) *numerator = info->timeSigNumerator;
    if (denominator) *denominator = info->timeSigDenominator;
    return 1;
}

bool VeSTUpdateDisplay(CVeST* shell) { return shell && shell->updateDisplay(); }

int32_t VeSTSetParameterAutomated(CVeST* shell, int32_t index, double value) {
    if (!shell) return 0;
    // The host records the value as a float: NaN and values beyond its range
    // are narrowed by the same rule as getParameter's answers.
    shell->setParameterAutomated(index, saturatedFloat(value));
    return 1;
}

int32_t VeSTRedraw(CVeST* shell) {
    // Without an editor link there is no view to invalidate, so the answer is 0 before redrawView
    // is asked.
    if (!shell || !shell->editorLink) return 0;
    return shell->editorLink->redrawView() ? 1 : 0;
}

// Only a build with an editor (which installs the editor services) creates
// one; elsewhere the request is answered with 0 and the record announces
// no editor.
int32_t VeSTCreateEditor(CVeST* shell, int32_t width, int32_t height) {
    const VeSTEditorServices* services = VeSTInstalledEditorServices();
    if (!shell || !services || !services->createEditor) return 0;
    VeSTEditorLink* link = services->createEditor(shell, width, height);
    if (!link) return 0;
    // The link is stored only after a successful create, so a failed request leaves any earlier
    // link as it was; VeSTRedraw and VeSTGetEditorSize reach the editor through it.
    shell->editorLink = link;
    return 1;
}

bool VeSTSendMidi(CVeST* shell, int32_t deltaFrames, uint8_t status, uint8_t data1,
                  uint8_t data2) {
    if (!shell) return false;
    // The event and its list live in this stack frame, so the pointers handed to
    // sendVstEventsToHost are valid only until this function returns.
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    // Bytes above 127 keep their bits through the char cast; where char is signed they are stored
    // as negative values, 144 as -112.
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    return shell->sendVstEventsToHost(&events);
}

bool VeSTSendSysex(CVeST* shell, int32_t deltaFrames, uint8_t* dump, int32_t dumpBytes) {
    if (!shell) return false;
    VstMidiSysexEvent event{};
    event.type = kVstSysExType;
    event.byteSize = sizeof(VstMidiSysexEvent);
    event.deltaFrames = deltaFrames;
    event.dumpBytes = dumpBytes;
    // The dump is passed by pointer, not copied here, and dumpBytes is forwarded unchecked, so the
    // caller's buffer must hold that many bytes for the call.
    event.sysexDump = reinterpret_cast<char*>(dump);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    return shell->sendVstEventsToHost(&events);
}

int32_t VeSTReceiveMidi(CVeST* shell, int32_t* deltaFrames, int32_t* status, int32_t* data1,
                        int32_t* data2) {
    // The locals start at 0 and every non-null out argument is written even when the answer is 0:
    // without a shell each receives 0, otherwise whatever readMidi left in them.
    int32_t d = 0, s = 0, a = 0, b = 0;
    bool got = shell && shell->readMidi(d, s, a, b);
    if (deltaFrames) *deltaFrames = d;
    if (status) *status = s;
    if (data1) *data1 = a;
    if (data2) *data2 = b;
    return got ? 1 : 0;
}

int32_t VeSTGetMasterVersion(CVeST* shell) { return shell ? shell->getMasterVersion() : 0; }
int32_t VeSTGetCurrentUniqueId(CVeST* shell) { return shell ? shell->getCurrentUniqueId() : 0; }

int32_t VeSTMasterIdle(CVeST* shell) {
    if (!shell) return 0;
    shell->masterIdle();
    return 1;
}

bool VeSTGetHostVendorString(CVeST* shell, char* text) {
    return shell && shell->getHostVendorString(text);
}

bool VeSTGetHostProductString(CVeST* shell, char* text) {
    return shell && shell->getHostProductString(text);
}

int32_t VeSTGetHostVendorVersion(CVeST* shell) {
    return shell ? shell->getHostVendorVersion() : 0;
}

int32_t VeSTGetHostLanguage(CVeST* shell) { return shell ? shell->getHostLanguage() : 0; }
