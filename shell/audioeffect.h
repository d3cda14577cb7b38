// The two effect base classes of the plug-in side: they own the record the
// host holds, decode every dispatcher opcode into a virtual operation with a
// default behaviour, and wrap the host callback in named operations.
// Virtual operations are declared in their slot order.
#pragma once

#include <cstdint>

#include "aeffeditor.h"
#include "threadcheck.h"
#include "vst24.h"

// Owns the record the host holds (cEffect) and the editor. Host calls reach an effect only through
// the static entries, which look it up among the live records. The expected order is to construct,
// configure the record through the setters, and then publish().
class AudioEffect {
public:
    // numPrograms and numParams are written both into the record and into the fields that
    // effSetProgram is checked against.
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    // Virtual, so deleting through an AudioEffect pointer runs the subclass destructor first.
    virtual ~AudioEffect();

    // Host's control thread. Decodes opcodes 0 to 24.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    // These are empty hooks reached from effOpen, effClose and effMainsChanged.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // Only caches the rate; getSampleRate, and through it Hz2string and ms2string, read this
    // cache.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    // Reached through processReplacingEffect under a ProcessScope on threads.
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames);
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // Not decoded from any opcode; the effect calls it itself to set the value and report it to
    // the host as automation.
    virtual void setParameterAutomated(int32_t index, float value);
    virtual int32_t getProgram() { return curProgram; }
    // When called from the dispatcher, this runs only with 0 <= program < numPrograms.
    virtual void setProgram(int32_t program) { curProgram = program; }
    // From the dispatcher, the text setters and getters always receive a non-null buffer.
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    // getChunk stores the data address and returns the byte size; setChunk receives a size already
    // checked to be non-negative and to fit in int32.
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
    // These setters write straight into the record, which the host reads directly, so they belong
    // before publish().
    virtual void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    virtual void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    virtual AEffEditor* getEditor() { return editor; }
    // This is the address handed to the host and the key used in the live records.
    virtual AEffect* getAeffect() { return &cEffect; }
    virtual float getSampleRate() { return sampleRate; }
    virtual int32_t getBlockSize() { return blockSize; }
    // Answers 1 when the host is missing or answers 0.
    virtual int32_t getMasterVersion();
    virtual int32_t getCurrentUniqueId();
    virtual void masterIdle();
    // The formatters write through vstCopyText within maxLen; float2string and the formatters
    // built on it keep to eight characters and print Huge! for values out of range.
    virtual void dB2string(float value, char* text, int32_t maxLen);
    virtual void Hz2string(float samples, char* text, int32_t maxLen);
    virtual void ms2string(float samples, char* text, int32_t maxLen);
    virtual void float2string(float value, char* text, int32_t maxLen);
    virtual void int2string(int32_t value, char* text, int32_t maxLen);
    // Target of processEffect, with the same empty default.
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual float getVu() { return 0.0f; }
    virtual void hasVu(bool state) { setFlag(effFlagsHasVu, state); }
    virtual void hasClip(bool state) { setFlag(effFlagsHasClip, state); }
    virtual void canMono(bool state) { setFlag(effFlagsCanMono, state); }
    virtual void setRealtimeQualities(int32_t qualities) { cEffect.realQualities = qualities; }
    virtual void setOfflineQualities(int32_t qualities) { cEffect.offQualities = qualities; }
    // True means connected; it is also true when there is no host.
    virtual bool isInputConnected(int32_t input);
    virtual bool isOutputConnected(int32_t output);

    // Not virtual: makes the record reachable through its entry functions,
    // as the last step of building the whole effect (a stale record at the
    // same address must never reach a half-built object). False when the
    // table of live records is full; the entries then answer nothing.
    // Control thread, once.
    bool publish();

    // Not virtual: stores the editor (owned from now on) and keeps the
    // has-editor flag in step with it.
    void setEditor(AEffEditor* newEditor);

    // Static entry functions stored in the record. Each finds the effect
    // among the live records (liverecords.h), never through the record
    // itself, and lets no exception escape. After effClose they answer 0.
    static intptr_t VST_CALL dispatchEffect(AEffect* e, int32_t opcode, int32_t index,
                                            intptr_t value, void* ptr, float opt);
    static void VST_CALL processEffect(AEffect* e, float** inputs, float** outputs,
                                       int32_t sampleFrames);
    static void VST_CALL processReplacingEffect(AEffect* e, float** inputs, float** outputs,
                                                int32_t sampleFrames);
    static void VST_CALL processDoubleReplacingEffect(AEffect* e, double** inputs,
                                                      double** outputs, int32_t sampleFrames);
    static void VST_CALL setParameterEffect(AEffect* e, int32_t index, float value);
    static float VST_CALL getParameterEffect(AEffect* e, int32_t index);

    // The object behind a live record handed out by this library, or null
    // (also for a record closed already); does not read the record.
    static AudioEffect* fromRecord(AEffect* e);

protected:
    // Checks the calling thread of an opcode whose thread the contract names.
    void checkThread(int32_t opcode);
    // Sets or clears one bit in the record's flags; the flag setters in both classes are one-line
    // calls to it.
    void setFlag(int32_t flag, bool state) {
        if (state)
            cEffect.flags |= flag;
        else
            cEffect.flags &= ~flag;
    }
    // The defaults let wrappers pass only the opcode; the call answers 0 when audioMaster is null.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0,
                      void* ptr = nullptr, float opt = 0.0f);

public:
    // May be null, in which case callHost answers 0.
    audioMasterCallback audioMaster;
    // Owned and deleted by the destructor; set it through setEditor so the has-editor flag stays
    // in step.
    AEffEditor* editor = nullptr;
    // Cached until setSampleRate, setBlockSizeAndSampleRate or updateSampleRate changes it.
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    // The upper bound for effSetProgram, kept apart from the record's copy.
    int32_t numPrograms;
    int32_t numParams;
    // The index reported by the default getProgram.
    int32_t curProgram = 0;
    // Zeroed and filled by the constructor; its address is the effect's key in the live records.
    AEffect cEffect;
    // The threads the host uses, checked by the entries whose thread the
    // contract names.
    ThreadCheck threads;

    // Copying would duplicate cEffect, whose object field points at the source effect.
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
};

// Adds the extended opcode range and the host wrappers that go with it; its dispatcher tries its
// own cases first and passes the rest to the base decoder.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
        : AudioEffect(audioMaster, numPrograms, numParams) {}

    // Decodes opcodes 25 to 79, the rest goes to the base.
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;
    // On resume, asks the host for events when the effect is a synth or its canDo answers 1.
    void resume() override;

    // By default every index is automatable.
    virtual bool canParameterBeAutomated(int32_t index) {
        (void)index;
        return true;
    }
    virtual bool string2parameter(int32_t index, char* text) {
        (void)index, (void)text;
        return false;
    }
    virtual bool getParameterProperties(int32_t index, void* properties) {
        (void)index, (void)properties;
        return false;
    }
    // beginEdit and endEdit report the host's answer, with nonzero counting as true.
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
        (void)category, (void)index, (void)text;
        return false;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int32_t beginLoadBank(void* patchChunkInfo) {
        (void)patchChunkInfo;
        return 0;
    }
    virtual int32_t beginLoadProgram(void* patchChunkInfo) {
        (void)patchChunkInfo;
        return 0;
    }
    virtual bool ioChanged();
    // Asks the host, caches a positive answer, and returns the cache either way.
    virtual double updateSampleRate();
    virtual int32_t updateBlockSize();
    virtual int32_t getInputLatency();
    virtual int32_t getOutputLatency();
    virtual bool getInputProperties(int32_t index, void* properties) {
        (void)index, (void)properties;
        return false;
    }
    virtual bool getOutputProperties(int32_t index, void* properties) {
        (void)index, (void)properties;
        return false;
    }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* input,
                                       VstSpeakerArrangement* output) {
        (void)input, (void)output;
        return false;
    }
    // The default nulls both output slots and returns false.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input,
                                       VstSpeakerArrangement** output);
    virtual bool setBypass(bool onOff) {
        (void)onOff;
        return false;
    }
    virtual bool setPanLaw(int32_t type, float value) {
        (void)type, (void)value;
        return false;
    }
    virtual bool setProcessPrecision(int32_t precision) {
        (void)precision;
        return false;
    }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }
    virtual VstTimeInfo* getTimeInfo(int32_t filter);
    virtual int32_t getCurrentProcessLevel();
    virtual int32_t getAutomationState();
    virtual int32_t processEvents(VstEvents* events) {
        (void)events;
        return 0;
    }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool processVariableIo(void* variableIo) {
        (void)variableIo;
        return false;
    }
    // The default echoes the count back.
    virtual int32_t setTotalSampleToProcess(int32_t value) { return value; }
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual int32_t getHostVendorVersion();
    virtual intptr_t hostVendorSpecific(int32_t lArg1, intptr_t lArg2, void* ptrArg, float floatArg);
    // Answers 1 for any nonzero host answer, and 0 otherwise.
    virtual int32_t canHostDo(char* text);
    virtual int32_t getHostLanguage();
    virtual void isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state) { setFlag(effFlagsNoSoundInStop, state); }
    virtual int32_t getGetTailSize() { return 0; }
    virtual void* getDirectory();
    virtual bool getEffectName(char* name) {
        (void)name;
        return false;
    }
    virtual bool getVendorString(char* text) {
        (void)text;
        return false;
    }
    virtual bool getProductString(char* text) {
        (void)text;
        return false;
    }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t lArg, intptr_t lArg2, void* ptrArg, float floatArg) {
        (void)lArg, (void)lArg2, (void)ptrArg, (void)floatArg;
        return 0;
    }
    virtual int32_t canDo(char* text) {
        (void)text;
        return 0;
    }
    virtual int32_t getVstVersion() { return kVstVersion; }
    // The synth flag alone selects the category, so isSynth must be set before the host asks.
    virtual int32_t getPlugCategory() {
        return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
    }
    virtual int32_t getMidiProgramName(int32_t channel, void* midiProgramName) {
        (void)channel, (void)midiProgramName;
        return 0;
    }
    // Answers -1 by default, unlike the neighbouring MIDI queries, which answer 0.
    virtual int32_t getCurrentMidiProgram(int32_t channel, void* currentProgram) {
        (void)channel, (void)currentProgram;
        return -1;
    }
    virtual int32_t getMidiProgramCategory(int32_t channel, void* category) {
        (void)channel, (void)category;
        return 0;
    }
    virtual bool hasMidiProgramsChanged(int32_t channel) {
        (void)channel;
        return false;
    }
    virtual bool getMidiKeyName(int32_t channel, void* keyName) {
        (void)channel, (void)keyName;
        return false;
    }
    virtual bool updateDisplay();
    virtual bool sizeWindow(int32_t width, int32_t height);
    virtual bool openFileSelector(void* selector);
    virtual bool closeFileSelector(void* selector);
    virtual int32_t getNextShellPlugin(char* name) {
        (void)name;
        return 0;
    }
    // The memory is released with free, so only an arrangement from allocateArrangement, or null,
    // may be passed in.
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, int32_t nbChannels);
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
    // Replaces *to with a copy of from, sized to from's channel count.
    virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);
    virtual bool offlineRead(void* offline, int32_t option, bool readSource);
    virtual bool offlineWrite(void* offline, int32_t option);
    virtual bool offlineStart(void* audioFiles, int32_t numAudioFiles, int32_t numNewAudioFiles);
    virtual int32_t offlineGetCurrentPass();
    virtual int32_t offlineGetCurrentMetaPass();
    virtual bool offlineNotify(void* ptr, int32_t numAudioFiles, bool start) {
        (void)ptr, (void)numAudioFiles, (void)start;
        return false;
    }
    virtual bool offlinePrepare(void* offline, int32_t count) {
        (void)offline, (void)count;
        return false;
    }
    virtual bool offlineRun(void* offline, int32_t count) {
        (void)offline, (void)count;
        return false;
    }
    virtual int32_t offlineGetNumPasses() { return 0; }
    virtual int32_t offlineGetNumMetaPasses() { return 0; }
    virtual void wantEvents(int32_t filter);
    virtual int32_t tempoAt(int32_t pos);
    virtual int32_t getNumAutomatableParameters();
    virtual int32_t getParameterQuantization();
    virtual int32_t getNumCategories() { return 1; }
    virtual bool copyProgram(int32_t destination) {
        (void)destination;
        return false;
    }
    virtual bool needIdle();
    virtual AEffect* getPreviousPlug(int32_t input);
    virtual AEffect* getNextPlug(int32_t output);
    virtual void inputConnected(int32_t index, bool state) { (void)index, (void)state; }
    virtual void outputConnected(int32_t index, bool state) { (void)index, (void)state; }
    virtual int32_t willProcessReplacing();
    virtual void wantAsyncOperation(bool state) { setFlag(effFlagsWantAsyncOperation, state); }
    virtual void hasExternalBuffer(bool state) { setFlag(effFlagsHasExternalBuffer, state); }
    virtual int32_t reportCurrentPosition() { return 0; }
    virtual float* reportDestinationBuffer() { return nullptr; }
    virtual void setOutputSamplerate(float samplerate);
    virtual VstSpeakerArrangement* getInputSpeakerArrangement();
    virtual VstSpeakerArrangement* getOutputSpeakerArrangement();
    virtual void* openWindow(void* window);
    virtual bool closeWindow(void* window);
    // Writes the fields directly, bypassing any override of setSampleRate or setBlockSize.
    virtual void setBlockSizeAndSampleRate(int32_t size, float rate) {
        blockSize = size;
        sampleRate = rate;
    }
    // Deprecated; kept for their slots.
    virtual bool getErrorText(char* text) {
        (void)text;
        return false;
    }
    virtual void* getIcon() { return nullptr; }
    virtual bool setViewPosition(int32_t x, int32_t y) {
        (void)x, (void)y;
        return false;
    }
    virtual int32_t fxIdle() { return 0; }
    virtual bool keysRequired() { return false; }
    // Answers false for a null path without calling the host.
    virtual bool getChunkFile(void* nativePath);

    // Not virtual: true only when the host answers exactly 1.
    bool sendVstEventsToHost(VstEvents* events);
};
