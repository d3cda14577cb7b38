/*
 * Implements the two effect base classes and the path host calls take into them. The constructor
 * fills the host-visible record with a default layout and the static entry functions. publish()
 * registers the record among the live records, and the destructor removes it. Each entry function
 * looks the effect up there, runs the matching virtual operation under an exception guard, and
 * answers a fixed fallback when the lookup fails. Control calls go through dispatchEffect into the
 * virtual dispatcher. There AudioEffectX decodes the extended opcodes and passes the rest to
 * AudioEffect's decoder, which runs the thread checks and then the default-behaviour operations.
 * The remaining methods supply those defaults, format numbers as short text, or wrap host callback
 * opcodes, turning a missing or zero host answer into a fixed default.
 */
#include "audioeffect.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "floatrange.h"
#include "liverecords.h"
#include "vsttext.h"

namespace {

// Editor key opcodes carry the modifier bits in the float argument; a host
// that sends garbage there must not make the conversion undefined.
unsigned char lowByteOf(float opt) {
    // NaN fails every comparison, and values outside the int32 range would make the conversion
    // undefined, so both give 0. Otherwise only the low byte survives: opt 3.0 gives 3, and opt
    // 260.0 gives 260 & 0xFF = 4.
    if (!(opt > -2147483648.0f && opt < 2147483648.0f)) return 0;
    return static_cast<unsigned char>(static_cast<int32_t>(opt) & 0xFF);
}

// These are the opcodes whose ptr is a character buffer. Both dispatchers answer 0 for any of them
// when ptr is null, before decoding, so no text operation receives a null buffer.
bool isTextOpcode(int32_t opcode) {
    switch (opcode) {
        case effSetProgramName:
        case effGetProgramName:
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
        case effGetProgramNameIndexed:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effString2Parameter:
        case effShellGetNextPlugin:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Builds the record the host will hold, but the entry functions find nothing behind it until
// publish() adds it to the live records. The memset leaves every field not set here at zero, such
// as initialDelay and the quality fields. The layout defaults to one input, two outputs and
// replacing processing, which subclasses change through the setters.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEffect;
    cEffect.process = &AudioEffect::processEffect;
    cEffect.setParameter = &AudioEffect::setParameterEffect;
    cEffect.getParameter = &AudioEffect::getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // object points back at this effect, yet the entry functions in this file resolve the effect
    // through live_records rather than reading this field.
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processReplacingEffect;
    cEffect.processDoubleReplacing = &AudioEffect::processDoubleReplacingEffect;
}

// Pairs the record's address with this object in the live table; once that succeeds, host calls
// through the record reach the virtual operations.
bool AudioEffect::publish() { return live_records::add(&cEffect, this); }

// Removes the record before anything is torn down, so entry calls arriving from now on find
// nothing and answer 0. The editor is deleted here because setEditor handed its ownership to the
// effect.
AudioEffect::~AudioEffect() {
    live_records::remove(&cEffect);
    delete editor;
    editor = nullptr;
}

// A null editor clears effFlagsHasEditor, and the effEdit opcodes then fall to their editor-less
// answers of 0.
void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    // Without a host callback every query answers 0, which the wrappers below turn into their own
    // defaults, such as version 1 or a connected pin.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// --- entry functions -------------------------------------------------------

AudioEffect* AudioEffect::fromRecord(AEffect* e) { return live_records::find(e); }

// Control thread for effClose, whatever thread the host uses for the rest.
// The record is looked up among the live ones without reading it: after
// effClose it is freed memory, and every call through it answers 0.
intptr_t VST_CALL AudioEffect::dispatchEffect(AEffect* e, int32_t opcode, int32_t index,
                                              intptr_t value, void* ptr, float opt) {
    // hold looks e up among the live records without dereferencing it and keeps the found effect
    // for the length of this call. A record that was never published, or was already removed,
    // yields null, and the call answers 0.
    live_records::Hold hold(e);
    AudioEffect* effect = hold.object();
    if (!effect) return 0;
    try {
        if (opcode == effClose) {
            // From here on no new call reaches the effect; it is deleted as
            // the last call inside it returns (normally this one).
            if (!hold.close()) return 0;
            // close() runs after the record has stopped accepting new calls; its outcome is
            // ignored and the host is told 1.
            effect->dispatcher(opcode, index, value, ptr, opt);
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // An exception on the effClose path still answers 1, matching the normal close reply; any
        // other opcode that throws answers 0.
        return opcode == effClose ? 1 : 0;
    }
}

namespace {

// Runs one operation on the effect behind a live record, answering the
// fallback when the record is not ours (or no longer live) or the operation
// throws. Any thread: the lookup neither locks nor allocates.
template <typename R, typename Call>
R guarded(AEffect* e, R fallback, Call call) {
    // R is deduced from fallback, so the lambda must return that same type: the void entries pass
    // 0 and return 0, while getParameterEffect passes 0.0f to make R float.
    live_records::Hold hold(e);
    if (AudioEffect* effect = hold.object()) {
        try {
            return call(*effect);
        } catch (...) {
        }
    }
    return fallback;
}

}  // namespace

void VST_CALL AudioEffect::processEffect(AEffect* e, float** inputs, float** outputs,
                                         int32_t sampleFrames) {
    guarded(e, 0, [&](AudioEffect& fx) {
        // The scope on fx.threads spans exactly the process call and ends when it returns or when
        // an exception leaves it; the same wrapping is used by all three process entries.
        ProcessScope scope(fx.threads);
        fx.process(inputs, outputs, sampleFrames);
        return 0;
    });
}

void VST_CALL AudioEffect::processReplacingEffect(AEffect* e, float** inputs, float** outputs,
                                                  int32_t sampleFrames) {
    guarded(e, 0, [&](AudioEffect& fx) {
        ProcessScope scope(fx.threads);
        fx.processReplacing(inputs, outputs, sampleFrames);
        return 0;
    });
}

// No flag is checked here: this entry calls processDoubleReplacing even when
// effFlagsCanDoubleReplacing is clear.
void VST_CALL AudioEffect::processDoubleReplacingEffect(AEffect* e, double** inputs,
                                                        double** outputs, int32_t sampleFrames) {
    guarded(e, 0, [&](AudioEffect& fx) {
        ProcessScope scope(fx.threads);
        fx.processDoubleReplacing(inputs, outputs, sampleFrames);
        return 0;
    });
}

// Unlike the process entries, the parameter entries open no ProcessScope and run no thread check.
void VST_CALL AudioEffect::setParameterEffect(AEffect* e, int32_t index, float value) {
    guarded(e, 0, [&](AudioEffect& fx) {
        fx.setParameter(index, value);
        return 0;
    });
}

float VST_CALL AudioEffect::getParameterEffect(AEffect* e, int32_t index) {
    // A missing effect or a getParameter that throws reads as 0.0f.
    return guarded(e, 0.0f, [&](AudioEffect& fx) { return fx.getParameter(index); });
}

// --- dispatcher ------------------------------------------------------------

// The opcodes whose thread the contract names (threadcheck.h). A call on
// another thread, or at another time, still goes ahead.
void AudioEffect::checkThread(int32_t opcode) {
    // The editor opcodes are compared with the thread recorded at effEditOpen. The setup opcodes
    // must not overlap processing, and the chunk opcodes only must not come from inside a process
    // call. The string names the opcode for the check.
    switch (opcode) {
        case effEditIdle:
            threads.onEditorThread("effEditIdle");
            return;
        case effEditClose:
            threads.onEditorThread("effEditClose");
            return;
        case effOpen:
            threads.notWhileProcessing("effOpen");
            return;
        case effClose:
            threads.notWhileProcessing("effClose");
            return;
        case effMainsChanged:
            threads.notWhileProcessing("effMainsChanged");
            return;
        case effSetSampleRate:
            threads.notWhileProcessing("effSetSampleRate");
            return;
        case effSetBlockSize:
            threads.notWhileProcessing("effSetBlockSize");
            return;
        case effGetChunk:
            threads.notInsideProcess("effGetChunk");
            return;
        case effSetChunk:
            threads.notInsideProcess("effSetChunk");
            return;
        default:
            return;
    }
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    // Every text opcode writes to or reads from the host's buffer.
    if (isTextOpcode(opcode) && !ptr) return 0;
    // Runs before the switch, so each checked opcode is checked before its operation runs; text
    // calls already rejected for a null ptr skip the check.
    checkThread(opcode);
    switch (opcode) {
        case effOpen:
            open();
            return 0;
        case effClose:
            close();
            return 0;
        case effSetProgram:
            // Program numbers run from 0 to numPrograms - 1; a negative one
            // is as invalid as one past the end, and neither may select.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case effGetProgram:
            // By default this returns curProgram, which is 0 until a program is set.
            return getProgram();
        case effSetProgramName:
            setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            getParameterName(index, static_cast<char*>(ptr));
            return 0;
        case effSetSampleRate:
            // The rate arrives in the float argument, not in value.
            setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            setBlockSize(static_cast<int32_t>(value));
            return 0;
        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect:
            // ptr is the address where the editor stores its ERect pointer; the call answers 1
            // only when an editor exists and its getRect reports success.
            if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
            return 0;
        case effEditOpen:
            if (!editor) return 0;
            // Recorded before open(), so the thread that opens the editor becomes the one that
            // effEditIdle, effEditClose and the key opcodes are checked against.
            threads.noteEditorThread();
            return editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor) editor->close();
            // The thread is forgotten whether or not an editor exists.
            threads.forgetEditorThread();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        case effIdentify:
            return vstFourCC('N', 'v', 'E', 'f');
        case effGetChunk:
            if (!ptr) return 0;
            // A nonzero index sets isPreset. getChunk stores the data address through ptr and
            // returns the chunk's byte size, which becomes the answer.
            return getChunk(static_cast<void**>(ptr), index != 0);
        case effSetChunk:
            // The size travels pointer-wide; the chunk interface is 32-bit.
            if (!ptr || value < 0 || value > INT32_MAX) return 0;
            // On a 64-bit host, a size of 2^31 or more, or a negative one, is refused before the
            // cast could change its value.
            return setChunk(ptr, static_cast<int32_t>(value), index != 0);
        default:
            return 0;
    }
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    // Repeated here because this decoder handles the text opcodes of its own range before the base
    // ever sees the call.
    if (isTextOpcode(opcode) && !ptr) return 0;
    // The base checkThread does not cover the key opcodes, so they are checked here, before the
    // switch.
    if (opcode == effEditKeyDown || opcode == effEditKeyUp)
        threads.onEditorThread(opcode == effEditKeyDown ? "effEditKeyDown" : "effEditKeyUp");
    switch (opcode) {
        case effProcessEvents:
            // An event call without a list answers 0 instead of reaching processEvents.
            return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case effCanBeAutomated:
            // The default answers 1 for every index, including indices past numParams.
            return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter:
            return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProgramNameIndexed:
            // value carries the category and index carries the program.
            return getProgramNameIndexed(static_cast<int32_t>(value), index,
                                         static_cast<char*>(ptr))
                       ? 1
                       : 0;
        case effGetInputProperties:
            return getInputProperties(index, ptr) ? 1 : 0;
        case effGetOutputProperties:
            return getOutputProperties(index, ptr) ? 1 : 0;
        case effGetPlugCategory:
            return getPlugCategory();
        case effOfflineNotify:
            // value carries the file count and index carries the start flag.
            return offlineNotify(ptr, static_cast<int32_t>(value), index != 0) ? 1 : 0;
        case effOfflinePrepare:
            return offlinePrepare(ptr, static_cast<int32_t>(value)) ? 1 : 0;
        case effOfflineRun:
            return offlineRun(ptr, static_cast<int32_t>(value)) ? 1 : 0;
        case effProcessVarIo:
            return processVariableIo(ptr) ? 1 : 0;
        case effSetSpeakerArrangement:
            // The input arrangement travels in value as an integer and is cast back to a pointer;
            // the output arrangement comes in ptr.
            return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                         static_cast<VstSpeakerArrangement*>(ptr))
                       ? 1
                       : 0;
        case effSetBypass:
            return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName:
            return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorString:
            return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProductString:
            return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorVersion:
            return getVendorVersion();
        case effVendorSpecific:
            return vendorSpecific(index, value, ptr, opt);
        case effCanDo:
            return canDo(static_cast<char*>(ptr));
        case effGetTailSize:
            return getGetTailSize();
        case effGetParameterProperties:
            return getParameterProperties(index, ptr) ? 1 : 0;
        case effGetVstVersion:
            return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp:
            // Without an editor, key events answer 0, the same as an editor declining the key.
            if (editor) {
                VstKeyCode key;
                // character comes from index, and virt from the low byte of value (0x1234 gives
                // 0x34). modifier is the low byte of the float opt, taken through lowByteOf.
                key.character = index;
                key.virt = static_cast<unsigned char>(value & 0xFF);
                key.modifier = lowByteOf(opt);
                bool taken = opcode == effEditKeyDown ? editor->onKeyDown(key)
                                                      : editor->onKeyUp(key);
                return taken ? 1 : 0;
            }
            return 0;
        case effSetEditKnobMode:
            if (editor) return editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
            return 0;
        case effGetMidiProgramName:
            return getMidiProgramName(index, ptr);
        case effGetCurrentMidiProgram:
            return getCurrentMidiProgram(index, ptr);
        case effGetMidiProgramCategory:
            return getMidiProgramCategory(index, ptr);
        case effHasMidiProgramsChanged:
            return hasMidiProgramsChanged(index) ? 1 : 0;
        case effGetMidiKeyName:
            return getMidiKeyName(index, ptr) ? 1 : 0;
        case effBeginSetProgram:
            return beginSetProgram() ? 1 : 0;
        case effEndSetProgram:
            return endSetProgram() ? 1 : 0;
        case effGetSpeakerArrangement:
            // As with the setter, the input slot's address travels in value and the output slot's
            // address in ptr.
            return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                         static_cast<VstSpeakerArrangement**>(ptr))
                       ? 1
                       : 0;
        case effShellGetNextPlugin:
            return getNextShellPlugin(static_cast<char*>(ptr));
        case effStartProcess:
            return startProcess();
        case effStopProcess:
            return stopProcess();
        case effSetTotalSampleToProcess:
            // The default setTotalSampleToProcess echoes the count back, after the cast to int32.
            return setTotalSampleToProcess(static_cast<int32_t>(value));
        case effSetPanLaw:
            return setPanLaw(static_cast<int32_t>(value), opt) ? 1 : 0;
        case effBeginLoadBank:
            return beginLoadBank(ptr);
        case effBeginLoadProgram:
            return beginLoadProgram(ptr);
        case effSetProcessPrecision:
            return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
        case effGetNumMidiInputChannels:
            return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels:
            return getNumMidiOutputChannels();
        default:
            // Opcodes of this class's range that have no case here answer 0 instead of falling
            // into the base decoder. Everything else, including opcodes 0 to 24 and unknown
            // opcodes beyond this range, goes to AudioEffect::dispatcher, which answers 0 for the
            // unknown ones.
            if (opcode >= effProcessEvents && opcode <= effGetNumMidiOutputChannels) return 0;
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// --- operations with a default behaviour -----------------------------------

void AudioEffect::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
}

// Default processing writes nothing, so the output buffers keep whatever the host put there.
void AudioEffect::processDoubleReplacing(double** inputs, double** outputs,
                                         int32_t sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
}

void AudioEffect::process(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs, (void)outputs, (void)sampleFrames;
}

void AudioEffect::setParameter(int32_t index, float value) { (void)index, (void)value; }

float AudioEffect::getParameter(int32_t index) {
    (void)index;
    return 0.0f;
}

// The value is stored locally first and then reported to the host, in the float argument, as an
// automation change. A getParameter call made during that host callback therefore already sees the
// new value.
void AudioEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// Each default text getter writes an empty string when given a buffer, so the host never reads
// leftover bytes as a name.
void AudioEffect::getProgramName(char* name) {
    if (name) *name = '\0';
}
void AudioEffect::getParameterLabel(int32_t, char* label) {
    if (label) *label = '\0';
}
void AudioEffect::getParameterDisplay(int32_t, char* text) {
    if (text) *text = '\0';
}
void AudioEffect::getParameterName(int32_t, char* text) {
    if (text) *text = '\0';
}

// The default answers 0 bytes and leaves data untouched.
int32_t AudioEffect::getChunk(void** data, bool isPreset) {
    (void)data, (void)isPreset;
    return 0;
}

int32_t AudioEffect::setChunk(void* data, int32_t byteSize, bool isPreset) {
    (void)data, (void)byteSize, (void)isPreset;
    return 0;
}

// A missing host and a host that answers 0 both read as version 1.
int32_t AudioEffect::getMasterVersion() {
    if (!audioMaster) return 1;
    intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

int32_t AudioEffect::getCurrentUniqueId() {
    return static_cast<int32_t>(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

// The host answers 0 for a connected pin, hence the == 0 test, and without a host every pin counts
// as connected. value picks the direction: 0 for an input, 1 for an output.
bool AudioEffect::isInputConnected(int32_t input) {
    return audioMaster ? callHost(audioMasterPinConnected, input, 0) == 0 : true;
}

bool AudioEffect::isOutputConnected(int32_t output) {
    return audioMaster ? callHost(audioMasterPinConnected, output, 1) == 0 : true;
}

// --- text helpers ----------------------------------------------------------

void AudioEffect::int2string(int32_t value, char* text, int32_t maxLen) {
    // The magnitude is taken in 64 bits so that negating INT32_MIN cannot overflow, and anything
    // above eight digits prints Huge!. For -305 the sign is written, places from 1e8 downward skip
    // the leading zeros, and 3, 0 and 5 follow, giving "-305". Zero writes a digit only at place
    // 1, giving "0".
    char buf[16];
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    if (magnitude > 99999999) {
        vstCopyText(text, "Huge!", maxLen);
        return;
    }
    int n = 0;
    if (value < 0) buf[n++] = '-';
    bool started = false;
    for (int64_t place = 100000000; place > 0; place /= 10) {
        int digit = static_cast<int>(magnitude / place % 10);
        if (digit || started || place == 1) {  // zero is written as "0"
            buf[n++] = static_cast<char>('0' + digit);
            started = true;
        }
    }
    buf[n] = '\0';
    vstCopyText(text, buf, maxLen);
}

void AudioEffect::float2string(float value, char* text, int32_t maxLen) {
    double v = value;
    // Beyond eight characters there is no faithful text; say so rather than
    // leave the host's buffer as it was.
    if (!(v <= 99999999.0 && v >= -9999999.0)) {
        vstCopyText(text, "Huge!", maxLen);
        return;
    }
    char digits[16];
    int count = 0;  // characters used so far
    bool negative = v < 0;
    if (negative) {
        ++count;
        v = -v;
    }
    double integer = std::floor(v);
    int ndigits = 0;
    auto whole = static_cast<int64_t>(integer);
    // Integer digits are collected least significant first and reversed below; the do/while writes
    // a single 0 for values under 1.
    do {
        digits[ndigits++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++count;
    } while (whole > 0 && count < 8);
    char buf[32];
    int n = 0;
    if (negative) buf[n++] = '-';
    while (ndigits > 0) buf[n++] = digits[--ndigits];
    buf[n++] = '.';
    ++count;
    // Whatever of the eight characters the sign, integer digits and point leave over goes to
    // fraction digits, which are truncated, not rounded. For 3.25 that leaves 6, printing
    // 3.250000; for -1.5 it leaves 5, printing -1.50000. 99999999 fills all eight, printing
    // 99999999. with no fraction.
    int left = 8 - count;
    if (left > 0) {
        double fraction = std::fmod(v, 1.0) * std::pow(10.0, left);
        auto f = static_cast<int64_t>(fraction);
        for (int i = left - 1; i >= 0; --i) {
            // Digits are filled from the right, and once f runs out the remaining leading places
            // get 0: 0.05 with six places left prints 0.050000.
            buf[n + i] = f > 0 ? static_cast<char>('0' + f % 10) : '0';
            f /= 10;
        }
        n += left;
    }
    buf[n] = '\0';
    vstCopyText(text, buf, maxLen);
}

void AudioEffect::dB2string(float value, char* text, int32_t maxLen) {
    // Zero or negative gain has no logarithm, so it shows as -oo. Otherwise the text is 20·log10
    // of the gain: 1.0 gives 0, and 0.5 gives about -6.02.
    if (value <= 0.0f)
        vstCopyText(text, "-oo", maxLen);
    else
        float2string(static_cast<float>(20.0 * std::log10(value)), text, maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, int32_t maxLen) {
    // samples is a period length in samples: at 44100 Hz, 441 samples give 100 Hz. A period of 0
    // prints 0 rather than dividing by zero.
    float2string(samples == 0.0f ? 0.0f : getSampleRate() / samples, text, maxLen);
}

// At 44100 Hz, 4410 samples print as 100 ms; the product is formed in double before the division.
void AudioEffect::ms2string(float samples, char* text, int32_t maxLen) {
    // A tiny sample rate puts the quotient beyond the float range.
    float2string(saturatedFloat(samples * 1000.0 / getSampleRate()), text, maxLen);
}

// --- AudioEffectX ----------------------------------------------------------

void AudioEffectX::resume() {
    // Synths ask the host for events unconditionally; other effects ask only when their own canDo
    // answers 1.
    if (cEffect.flags & effFlagsIsSynth) {
        wantEvents(1);
        return;
    }
    // A writable array, because canDo takes char*.
    char text[] = "receiveVstMidiEvent";
    if (canDo(text) == 1) wantEvents(1);
}

bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

double AudioEffectX::updateSampleRate() {
    // The host answers in whole numbers through an intptr_t. An answer of zero or less keeps the
    // cached sampleRate, which is returned either way.
    intptr_t rate = callHost(audioMasterGetSampleRate);
    if (rate > 0) sampleRate = static_cast<float>(rate);
    return sampleRate;
}

int32_t AudioEffectX::updateBlockSize() {
    // As with the sample rate, a non-positive host answer keeps the cached blockSize.
    intptr_t size = callHost(audioMasterGetBlockSize);
    if (size > 0) blockSize = static_cast<int32_t>(size);
    return blockSize;
}

int32_t AudioEffectX::getInputLatency() {
    return static_cast<int32_t>(callHost(audioMasterGetInputLatency));
}
int32_t AudioEffectX::getOutputLatency() {
    return static_cast<int32_t>(callHost(audioMasterGetOutputLatency));
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input,
                                         VstSpeakerArrangement** output) {
    // The default offers no arrangement and nulls both output slots, so the caller finds no
    // leftover pointer.
    if (input) *input = nullptr;
    if (output) *output = nullptr;
    return false;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) {
    // The filter goes in value. The host's answer is a pointer carried as an integer, and it is
    // null when there is no host.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel() {
    return static_cast<int32_t>(callHost(audioMasterGetCurrentProcessLevel));
}
int32_t AudioEffectX::getAutomationState() {
    return static_cast<int32_t>(callHost(audioMasterGetAutomationState));
}

bool AudioEffectX::getHostVendorString(char* text) {
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}
bool AudioEffectX::getHostProductString(char* text) {
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}
int32_t AudioEffectX::getHostVendorVersion() {
    return static_cast<int32_t>(callHost(audioMasterGetVendorVersion));
}
intptr_t AudioEffectX::hostVendorSpecific(int32_t lArg1, intptr_t lArg2, void* ptrArg,
                                          float floatArg) {
    return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}
int32_t AudioEffectX::canHostDo(char* text) {
    // Any nonzero host answer is normalized to 1.
    return callHost(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}
int32_t AudioEffectX::getHostLanguage() {
    return static_cast<int32_t>(callHost(audioMasterGetLanguage));
}
void* AudioEffectX::getDirectory() {
    return reinterpret_cast<void*>(callHost(audioMasterGetDirectory));
}
bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
bool AudioEffectX::openFileSelector(void* selector) {
    // A null selector answers false without calling the host; the same holds for closeFileSelector
    // and getChunkFile below.
    return selector && callHost(audioMasterOpenFileSelector, 0, 0, selector) != 0;
}
bool AudioEffectX::closeFileSelector(void* selector) {
    return selector && callHost(audioMasterCloseFileSelector, 0, 0, selector) != 0;
}
bool AudioEffectX::getChunkFile(void* nativePath) {
    return nativePath && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32_t nbChannels) {
    // A negative count is refused before anything is freed. The old arrangement is freed first, so
    // if calloc then fails, *arrangement is left null.
    if (!arrangement || nbChannels < 0) return false;
    deallocateArrangement(arrangement);
    // The record declares eight speakers; an arrangement for n speakers
    // needs room for n of them after the two header fields.
    size_t size = offsetof(VstSpeakerArrangement, speakers) +
                  static_cast<size_t>(nbChannels) * sizeof(VstSpeakerProperties);
    // For example, 2 channels need less than the declared record and are raised to its full size,
    // while 10 channels get the header plus ten speakers. calloc zeroes every field the caller
    // does not fill.
    if (size < sizeof(VstSpeakerArrangement)) size = sizeof(VstSpeakerArrangement);
    void* memory = std::calloc(1, size);
    if (!memory) return false;
    *arrangement = static_cast<VstSpeakerArrangement*>(memory);
    (*arrangement)->numChannels = nbChannels;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (!arrangement) return false;
    // free accepts null, so an empty slot passes. Because the memory is released with free, the
    // pointer must come from allocateArrangement or be null.
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from) {
    if (!to || !from) return false;
    // The name is copied through vstCopyText with a limit of 63; all numeric fields and the future
    // bytes are copied as they are.
    vstCopyText(to->name, from->name, 63);
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    to->type = from->type;
    std::memcpy(to->future, from->future, sizeof to->future);
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from) {
    // deallocateArrangement fails only for a null to, so this check also rejects a missing
    // destination.
    if (!from || !deallocateArrangement(to)) return false;
    if (!allocateArrangement(to, from->numChannels)) return false;
    (*to)->type = from->type;
    // The speaker count follows the source's numChannels, and allocateArrangement has already
    // refused a negative one.
    for (int32_t i = 0; i < from->numChannels; ++i)
        if (!copySpeaker(&(*to)->speakers[i], &from->speakers[i])) return false;
    return true;
}

bool AudioEffectX::offlineRead(void* offline, int32_t option, bool readSource) {
    // readSource goes in index as 1 or 0, and option in value; offlineStart below puts the
    // new-file count in index and the file count in value.
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}
bool AudioEffectX::offlineWrite(void* offline, int32_t option) {
    return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}
bool AudioEffectX::offlineStart(void* audioFiles, int32_t numAudioFiles,
                                int32_t numNewAudioFiles) {
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, audioFiles) != 0;
}
int32_t AudioEffectX::offlineGetCurrentPass() {
    // Both pass queries reduce the host's answer to 0 or 1.
    return callHost(audioMasterOfflineGetCurrentPass) != 0 ? 1 : 0;
}
int32_t AudioEffectX::offlineGetCurrentMetaPass() {
    return callHost(audioMasterOfflineGetCurrentMetaPass) != 0 ? 1 : 0;
}

// The filter goes in value.
void AudioEffectX::wantEvents(int32_t filter) { callHost(audioMasterWantMidi, 0, filter); }
int32_t AudioEffectX::tempoAt(int32_t pos) {
    return static_cast<int32_t>(callHost(audioMasterTempoAt, 0, pos));
}
int32_t AudioEffectX::getNumAutomatableParameters() {
    return static_cast<int32_t>(callHost(audioMasterGetNumAutomatableParameters));
}
int32_t AudioEffectX::getParameterQuantization() {
    return static_cast<int32_t>(callHost(audioMasterGetParameterQuantization));
}
bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }
AEffect* AudioEffectX::getPreviousPlug(int32_t input) {
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug, input));
}
AEffect* AudioEffectX::getNextPlug(int32_t output) {
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug, output));
}
int32_t AudioEffectX::willProcessReplacing() {
    return static_cast<int32_t>(callHost(audioMasterWillReplaceOrAccumulate));
}
void AudioEffectX::setOutputSamplerate(float samplerate) {
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, samplerate);
}
VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement() {
    return reinterpret_cast<VstSpeakerArrangement*>(
        callHost(audioMasterGetInputSpeakerArrangement));
}
VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement() {
    return reinterpret_cast<VstSpeakerArrangement*>(
        callHost(audioMasterGetOutputSpeakerArrangement));
}
void* AudioEffectX::openWindow(void* window) {
    return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}
bool AudioEffectX::closeWindow(void* window) {
    return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}
