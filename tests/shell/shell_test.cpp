// The shell as a host reaches it: through the effect record and its
// dispatcher, with a logging client and with a client of null entries.
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "fixtures.h"

using namespace testing_shell;

namespace {

// Owns one instance through its record; the client sets destroyed when it is torn down, so the
// destructor closes only an instance that a test left open.
struct Shell {
    FakeHost host;
    LoggingClient client;
    AEffect* effect = nullptr;
    bool destroyed = false;

    // withTable false gives a table of null entries; the instance gets 1 program and numParams
    // parameters.
    explicit Shell(bool withTable = true, int32_t numParams = 3) {
        client.destroyed = &destroyed;
        VeSTCallbacks table = withTable ? LoggingClient::table() : VeSTCallbacks{};
        CVeST* s = VeSTCreate(&client, &table, &FakeHost::callback, 1, numParams);
        effect = VeSTGetAEffect(s);
    }
    ~Shell() {
        // Skips the close when a test has already closed the instance or when the client has
        // already been destroyed.
        if (effect && !destroyed) close();
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    intptr_t close() {
        intptr_t r = dispatch(effClose);
        // effClose frees the record, so the pointer is dropped so that nothing uses it after
        // close.
        effect = nullptr;
        return r;
    }
    // The record's object field leads back to the shell behind it.
    CVeST* shell() { return static_cast<CVeST*>(effect->object); }
    std::string lastCall() { return client.log.empty() ? "" : client.log.back(); }
};

TEST(ShellCreation, HostThatAnswersVersionZeroGetsNoShell) {
    FakeHost host;
    host.versionAnswer = 0;
    LoggingClient client;
    VeSTCallbacks table = LoggingClient::table();
    // A version answer of 0 gives no shell: the host is asked exactly once, before any record
    // exists, and no client is created.
    EXPECT_EQ(VeSTCreate(&client, &table, &FakeHost::callback, 1, 0), nullptr);
    EXPECT_EQ(client.created, 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_FALSE(host.calls[0].hadEffect);
    EXPECT_EQ(host.calls[0].opcode, audioMasterVersion);
    // A null host callback also gives no shell.
    EXPECT_EQ(VeSTCreate(&client, &table, nullptr, 1, 0), nullptr);
}

TEST(ShellCreation, RecordAsTheBaseAndShellFillIt) {
    Shell s;
    AEffect* e = s.effect;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s.client.created, 1);
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    // Only the replacing flags are set; with no editor services, the editor flag stays clear.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->uniqueID, 0x4E6F4566);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(VeSTGetClient(s.shell()), &s.client);
    // Every reserved byte of the record is zero.
    for (char c : e->future) EXPECT_EQ(c, 0);
}

// Each host request reaches the client entry of the same name, with the
// arguments converted as the shell promises.
TEST(ShellForwarding, DispatcherOpcodesReachTheirEntries) {
    Shell s;
    char text[256];
    void* chunk = nullptr;
    // One dispatcher call per row: its arguments, the single client call it must log, and the
    // result the host must get.
    struct Case {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        void* ptr;
        float opt;
        const char* call;
        intptr_t result;
    } cases[] = {
        {effOpen, 0, 0, nullptr, 0, "onOpen", 0},
        {effMainsChanged, 0, 1, nullptr, 0, "onResume", 0},
        {effMainsChanged, 0, 0, nullptr, 0, "onSuspend", 0},
        {effMainsChanged, 0, -3, nullptr, 0, "onResume", 0},
        {effSetProgramName, 0, 0, (void*)"abc", 0, "setProgramName(abc)", 0},
        {effGetProgramName, 0, 0, text, 0, "getProgramName", 0},
        {effGetParamLabel, 2, 0, text, 0, "getParameterLabel(2)", 0},
        {effGetParamDisplay, 1, 0, text, 0, "getParameterDisplay(1)", 0},
        {effGetParamName, 0, 0, text, 0, "getParameterName(0)", 0},
        {effGetChunk, 1, 0, &chunk, 0, "getChunk(preset)", 4},
        {effGetChunk, 0, 0, &chunk, 0, "getChunk(bank)", 4},
        {effSetChunk, 0, 7, text, 0, "setChunk(7,bank)", 7},
        {effSetChunk, 5, 9, text, 0, "setChunk(9,preset)", 9},
        {effGetProgramNameIndexed, 4, 2, text, 0, "getProgramNameIndexed(2,4)", 0},
        {effGetEffectName, 0, 0, text, 0, "getEffectName", 1},
        {effGetVendorString, 0, 0, text, 0, "getVendorString", 1},
        {effGetProductString, 0, 0, text, 0, "getProductString", 1},
        {effGetVendorVersion, 0, 0, nullptr, 0, "getVendorVersion", 1234},
    };
    // The log is cleared for each row, so exactly one entry shows that the opcode reached one
    // entry and no other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        s.client.log.clear();
        EXPECT_EQ(s.dispatch(c.opcode, c.index, c.value, c.ptr, c.opt), c.result);
        ASSERT_EQ(s.client.log.size(), 1u);
        EXPECT_EQ(s.client.log[0], c.call);
    }
    // effGetChunk wrote the client's buffer pointer through the ptr argument.
    EXPECT_EQ(chunk, LoggingClient::chunkBytes);

    // A text entry's nonzero answer reads as a bool result.
    s.client.textAnswer = 7;
    // Any nonzero text answer, such as 7, reaches the host as 1.
    EXPECT_EQ(s.dispatch(effGetVendorString, 0, 0, text), 1);
    s.client.textAnswer = 0;
    EXPECT_EQ(s.dispatch(effGetEffectName, 0, 0, text), 0);
}

TEST(ShellForwarding, ProcessAndParameterEntries) {
    Shell s;
    float fin[4] = {}, fout[4] = {};
    float* fi[] = {fin, fin};
    float* fo[] = {fout, fout};
    s.effect->processReplacing(s.effect, fi, fo, 4);
    EXPECT_EQ(s.lastCall(), "processReplacing(4)");
    double din[4] = {}, dout[4] = {};
    double* di[] = {din, din};
    double* dout2[] = {dout, dout};
    s.effect->processDoubleReplacing(s.effect, di, dout2, 3);
    EXPECT_EQ(s.lastCall(), "processDoubleReplacing(3)");
    s.client.log.clear();
    s.effect->process(s.effect, fi, fo, 4);  // the accumulating entry does nothing
    EXPECT_TRUE(s.client.log.empty());

    // The host's float is widened exactly; the client's double is narrowed
    // to the nearest float.
    s.effect->setParameter(s.effect, 1, 0.1f);
    // The float is widened without change, so the log shows 0.1f's exact double value and not 0.1.
    EXPECT_EQ(s.lastCall(), "setParameter(1," + num(static_cast<double>(0.1f)) + ")");
    s.client.parameterAnswer = 0.1;
    // The client's 0.1 narrows to the nearest float, which is 0.1f.
    EXPECT_EQ(s.effect->getParameter(s.effect, 2), 0.1f);
    s.client.parameterAnswer = 1.0 / 3.0;
    EXPECT_EQ(s.effect->getParameter(s.effect, 0), static_cast<float>(1.0 / 3.0));
}

TEST(ShellForwarding, TheHostGetsAFiniteParameterWhateverTheClientHolds) {
    Shell s;
    const double inf = std::numeric_limits<double>::infinity();
    const float largest = std::numeric_limits<float>::max();
    const struct {
        double client;
        float host;
    } cases[] = {
        {-0.25, -0.25f},  // outside 0 to 1 passes unclamped
        {1.5, 1.5f},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f},
        {inf, largest},
        {-inf, -largest},
        {1e300, largest},
        {-1e39, -largest},
    };
    // NaN becomes 0, and infinities or magnitudes beyond the float range saturate to the largest
    // float with their sign; finite values within range pass unchanged.
    for (const auto& c : cases) {
        s.client.parameterAnswer = c.client;
        EXPECT_EQ(s.effect->getParameter(s.effect, 1), c.host) << c.client;
    }
}

TEST(ShellForwarding, ParameterIndicesOutsideTheRecordNeverReachTheClient) {
    Shell s;  // three parameters
    char text[16] = "untouched";
    // With three parameters, only indices 0 to 2 are valid; -1, 3, 1000 and the lowest int32 are
    // each refused without a client call, get answers 0 and the buffer stays as it was.
    for (int32_t index : {-1, 3, 1000, std::numeric_limits<int32_t>::min()}) {
        s.client.log.clear();
        s.effect->setParameter(s.effect, index, 0.5f);
        EXPECT_EQ(s.effect->getParameter(s.effect, index), 0.0f);
        for (int32_t op : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            EXPECT_EQ(s.dispatch(op, index, 0, text), 0);
        EXPECT_TRUE(s.client.log.empty()) << index;
        EXPECT_STREQ(text, "untouched");
    }
}

TEST(ShellForwarding, NullHostPointersAndBadChunkSizesAreRefused) {
    Shell s;
    s.client.log.clear();
    // Each opcode that reads or writes through ptr answers 0 on a null pointer; the value 4 serves
    // as a plausible chunk size, so only the null pointer causes the refusal.
    for (int32_t op : {effGetProgramName, effSetProgramName, effGetParamName, effGetParamLabel,
                       effGetParamDisplay, effGetEffectName, effGetVendorString,
                       effGetProductString, effGetProgramNameIndexed, effGetChunk,
                       effSetChunk, effProcessEvents, effEditGetRect})
        EXPECT_EQ(s.dispatch(op, 0, 4, nullptr), 0) << op;
    char bytes[4] = {};
    // A negative chunk size is refused before the client sees the bytes.
    EXPECT_EQ(s.dispatch(effSetChunk, 0, -1, bytes), 0);
    // 2 to the 33rd needs a 64-bit intptr_t; the test expects that size to be refused as well.
    if (sizeof(intptr_t) == 8) {
        EXPECT_EQ(s.dispatch(effSetChunk, 0, static_cast<intptr_t>(INT64_C(1) << 33), bytes), 0);
    }
    EXPECT_TRUE(s.client.log.empty()) << ::testing::PrintToString(s.client.log);
    // A null string to canDo gets -1, the same as an unknown request.
    EXPECT_EQ(s.dispatch(effCanDo, 0, 0, nullptr), -1);
}

TEST(ShellForwarding, CloseRunsOnCloseThenDestroysShellAndClient) {
    Shell s;
    // Close answers 1, and onClose is logged just before onDestroy.
    EXPECT_EQ(s.close(), 1);
    EXPECT_TRUE(s.destroyed);
    ASSERT_GE(s.client.log.size(), 2u);
    EXPECT_EQ(s.client.log[s.client.log.size() - 2], "onClose");
    EXPECT_EQ(s.client.log.back(), "onDestroy");
}

// Every opcode, decoded or not, is safe with a client of null entries and
// gives the documented default.
TEST(ShellNullClient, EveryOpcodeAnswersItsDefault) {
    // A table of null entries and 2 parameters.
    Shell s(false, 2);
    char text[64];
    void* chunkPtr = reinterpret_cast<void*>(1);
    // Both arrangement pointers start aimed into text; with no client entry, the test expects both
    // set to null.
    VstSpeakerArrangement* in = reinterpret_cast<VstSpeakerArrangement*>(&text);
    VstSpeakerArrangement* out = in;
    // Runs from -2 to 100, beyond the named opcodes; effClose is skipped because it would end the
    // instance partway through the loop.
    for (int32_t op = -2; op <= 100; ++op) {
        if (op == effClose) continue;
        // Filled with 'x' so that a write into the buffer shows in text[0].
        std::memset(text, 'x', sizeof text);
        text[63] = 0;
        void* ptr = text;
        intptr_t value = 0;
        if (op == effGetChunk) ptr = &chunkPtr;
        if (op == effGetSpeakerArrangement) {
            ptr = &out;
            // For speaker arrangement, value carries the address of the input pointer and ptr the
            // address of the output pointer.
            value = reinterpret_cast<intptr_t>(&in);
        }
        if (op == effProcessEvents) {
            // An empty event block; with no client, processEvents still answers 1.
            static VstEvents none{};
            ptr = &none;
        }
        intptr_t r = s.dispatch(op, 0, value, ptr, 0.0f);
        intptr_t expected = 0;
        switch (op) {
            case effIdentify: expected = 0x4E764566; break;
            case effGetVstVersion: expected = 2400; break;
            case effCanBeAutomated: expected = 1; break;
            case effGetCurrentMidiProgram: expected = -1; break;
            case effCanDo: expected = -1; break;
            case effProcessEvents: expected = 1; break;
            default: break;
        }
        EXPECT_EQ(r, expected) << "opcode " << op;
        if (op == effGetSpeakerArrangement) {
            EXPECT_EQ(in, nullptr);
            EXPECT_EQ(out, nullptr);
        } else if (op != effSetProgramName) {
            EXPECT_EQ(text[0], 'x') << "opcode " << op << " touched the buffer";
        }
    }
    float buf[2] = {5, 6};
    float* io[] = {buf, buf};
    // With no process entry the buffer is left as it was.
    s.effect->processReplacing(s.effect, io, io, 2);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(s.effect->getParameter(s.effect, 0), 0.0f);
    s.effect->setParameter(s.effect, 0, 1.0f);
    // Close still answers 1 with no onClose or onDestroy entries.
    EXPECT_EQ(s.close(), 1);
}

TEST(ShellDefaults, ProgramRateBlockAndCategory) {
    Shell s;
    EXPECT_EQ(s.dispatch(effGetProgram), 0);
    s.dispatch(effSetProgram, 0, 1);  // equal to numPrograms: ignored
    EXPECT_EQ(s.dispatch(effGetProgram), 0);
    s.dispatch(effSetProgram, 0, -1);  // negative: ignored as well
    EXPECT_EQ(s.dispatch(effGetProgram), 0);

    // Defaults before the host sets anything: 44100 Hz and 1024 frames.
    EXPECT_EQ(VeSTGetSampleRate(s.shell()), 44100.0f);
    EXPECT_EQ(VeSTGetBlockSize(s.shell()), 1024);
    s.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    s.dispatch(effSetBlockSize, 0, 480);
    EXPECT_EQ(VeSTGetSampleRate(s.shell()), 48000.0f);
    EXPECT_EQ(VeSTGetBlockSize(s.shell()), 480);

    EXPECT_EQ(s.dispatch(effGetPlugCategory), kPlugCategUnknown);
    VeSTSetIsSynth(s.shell(), true);
    EXPECT_EQ(s.dispatch(effGetPlugCategory), kPlugCategSynth);
    // Answers the value it was given.
    EXPECT_EQ(s.dispatch(effSetTotalSampleToProcess, 0, 777), 777);
    EXPECT_EQ(s.dispatch(effGetNumMidiInputChannels), 0);
    // Without an editor a key press answers 0.
    EXPECT_EQ(s.dispatch(effEditKeyDown, 'a', 0, nullptr, 1e30f), 0);  // no editor
    EXPECT_EQ(s.dispatch(effEditOpen, 0, 0, nullptr), 0);
    ERect* rect = nullptr;
    // With no editor the rect pointer is left null.
    EXPECT_EQ(s.dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
}

// The entry functions stored in a record act only on a record of ours.
TEST(ShellEntryFunctions, ForeignOrEmptyRecordsAreLeftAlone) {
    Shell s;
    // A copy with its magic zeroed and a copy with no object: calls through either, or through
    // null, answer 0 and log nothing, and effClose on them does not destroy s.
    AEffect foreign = *s.effect;
    foreign.magic = 0;
    AEffect empty = *s.effect;
    empty.object = nullptr;
    float buf[2] = {1, 2};
    float* io[] = {buf, buf};
    for (AEffect* e : {&foreign, &empty, static_cast<AEffect*>(nullptr)}) {
        s.client.log.clear();
        EXPECT_EQ(AudioEffect::dispatchEffect(e, effIdentify, 0, 0, nullptr, 0.0f), 0);
        EXPECT_EQ(AudioEffect::dispatchEffect(e, effClose, 0, 0, nullptr, 0.0f), 0);
        AudioEffect::processReplacingEffect(e, io, io, 2);
        AudioEffect::setParameterEffect(e, 0, 1.0f);
        EXPECT_EQ(AudioEffect::getParameterEffect(e, 0), 0.0f);
        EXPECT_TRUE(s.client.log.empty());
    }
    EXPECT_FALSE(s.destroyed);
}

TEST(ShellCanDo, OnlyReceiveVstMidiEventIsAnswered) {
    Shell s;
    // Set before the query; the expected answer is read from the record's flags afterwards, plus
    // 256.
    VeSTProgramsAreChunks(s.shell(), true);
    char yes[] = "receiveVstMidiEvent";
    EXPECT_EQ(s.dispatch(effCanDo, 0, 0, yes), s.effect->flags + 256);
    // Matching is exact: a different case, a trailing space or an empty string each get -1.
    for (const char* t : {"receiveVstEvents", "bypass", "midiProgramNames", "offline",
                          "receiveVstTimeInfo", "sendVstMidiEvent", "sendVstEvents",
                          "ReceiveVstMidiEvent", "receiveVstMidiEvent ", ""}) {
        std::string copy(t);
        EXPECT_EQ(s.dispatch(effCanDo, 0, 0, &copy[0]), -1) << t;
    }
}

TEST(ShellResume, TheBaseStepAsksForMidiOnlyForSynths) {
    Shell s;
    s.dispatch(effMainsChanged, 0, 1);
    // Resuming a non-synth asks the host for nothing.
    EXPECT_EQ(s.host.count(audioMasterWantMidi), 0u);
    EXPECT_EQ(s.lastCall(), "onResume");
    VeSTSetIsSynth(s.shell(), true);
    s.dispatch(effMainsChanged, 0, 1);
    ASSERT_EQ(s.host.count(audioMasterWantMidi), 1u);
    // Once the shell is a synth, resume asks for MIDI once, with value 1.
    EXPECT_EQ(s.host.last(audioMasterWantMidi)->value, 1);
}

// Builds a three-byte MIDI event with the given delta.
VstMidiEvent midi(int32_t delta, unsigned char status, unsigned char d1, unsigned char d2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

// Same layout as the host's event list, with room for eight event pointers.
struct EventBlock {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[8];
};

TEST(ShellMidi, OnlyMidiEventsEnterTheRingAndReadBackSigned) {
    Shell s;
    int32_t d = 9, st = 9, a = 9, b = 9;
    // An empty ring answers 0 and zeroes each output.
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), &d, &st, &a, &b), 0);
    EXPECT_EQ(d | st | a | b, 0);

    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof sysex;
    VstMidiEvent note = midi(17, 144, 60, 100);
    // A sysex event, a null pointer and a note: only the note enters the ring.
    EventBlock block{3, 0, {reinterpret_cast<VstEvent*>(&sysex), nullptr,
                            reinterpret_cast<VstEvent*>(&note)}};
    EXPECT_EQ(s.dispatch(effProcessEvents, 0, 0, &block), 1);
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), &d, &st, &a, &b), 1);
    EXPECT_EQ(d, 17);
    // Status 144 is read back as a signed char: 144 − 256 = −112.
    EXPECT_EQ(st, -112);
    EXPECT_EQ(a, 60);
    EXPECT_EQ(b, 100);
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), &d, &st, &a, &b), 0);
    EXPECT_EQ(st, 0);
    // Null outputs are accepted.
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(ShellMidi, ThousandUnreadEventsWrapTheRingToEmpty) {
    Shell s;
    VstMidiEvent note = midi(0, 0x90, 1, 2);
    EventBlock block{1, 0, {reinterpret_cast<VstEvent*>(&note)}};
    // With 1000 slots, 1000 writes bring the write index back to 0, where the read index is, so
    // the ring reads as empty.
    for (int i = 0; i < 1000; ++i) s.dispatch(effProcessEvents, 0, 0, &block);
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), nullptr, nullptr, nullptr, nullptr), 0);
    // 999 more writes put the write index at 999 while the read index is still 0, so one read
    // succeeds and moves the read index to 1.
    for (int i = 0; i < 999; ++i) s.dispatch(effProcessEvents, 0, 0, &block);
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), nullptr, nullptr, nullptr, nullptr), 1);
    s.dispatch(effProcessEvents, 0, 0, &block);
    s.dispatch(effProcessEvents, 0, 0, &block);
    // 1001 written, 1 read: the writer has lapped the reader once.
    EXPECT_EQ(VeSTReceiveMidi(s.shell(), nullptr, nullptr, nullptr, nullptr), 0);
    CVeST* shell = s.shell();
    // Two more writes take the write index to 1001 mod 1000 = 1, equal to the read index.
    EXPECT_EQ(shell->midiWriteIndex, 1);
    EXPECT_EQ(shell->midiReadIndex, 1);
}

}  // namespace

namespace {

// Lifetime across effClose: a host may keep calling through a record it
// closed, and may close on one thread while another is still inside a call.

TEST(ShellLifetime, CallsThroughAClosedRecordAnswerZeroAndTouchNothing) {
    Shell s;
    AEffect* e = s.effect;
    // Close frees the record but keeps e's address for the calls below.
    ASSERT_EQ(s.close(), 1);
    ASSERT_TRUE(s.destroyed);
    float buf[2] = {1, 2};
    float* io[] = {buf, buf};
    double dbuf[2] = {1, 2};
    double* dio[] = {dbuf, dbuf};
    void* chunk = nullptr;
    // The record itself is freed memory now: only its address is used.
    EXPECT_EQ(AudioEffect::dispatchEffect(e, effIdentify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(AudioEffect::dispatchEffect(e, effGetChunk, 0, 0, &chunk, 0.0f), 0);
    EXPECT_EQ(AudioEffect::dispatchEffect(e, effClose, 0, 0, nullptr, 0.0f), 0);
    AudioEffect::processEffect(e, io, io, 2);
    AudioEffect::processReplacingEffect(e, io, io, 2);
    AudioEffect::processDoubleReplacingEffect(e, dio, dio, 2);
    AudioEffect::setParameterEffect(e, 0, 1.0f);
    EXPECT_EQ(AudioEffect::getParameterEffect(e, 0), 0.0f);
    // The closed address no longer maps to a shell.
    EXPECT_EQ(AudioEffect::fromRecord(e), nullptr);
    // effGetChunk left the output pointer untouched.
    EXPECT_EQ(chunk, nullptr);
    EXPECT_EQ(buf[0], 1.0f);
}

// A client whose process call waits inside until told to return.
struct SlowProcess {
    // Function-local atomics shared by the audio thread and the test thread.
    static std::atomic<int>& inside() {
        static std::atomic<int> n{0};
        return n;
    }
    static std::atomic<bool>& mayReturn() {
        static std::atomic<bool> b{false};
        return b;
    }
    static std::atomic<bool>& destroyed() {
        static std::atomic<bool> b{false};
        return b;
    }
    static VeSTCallbacks table() {
        VeSTCallbacks t{};
        // Marks itself inside, then spins until released, so the test can close the instance
        // during the call.
        t.processReplacing = [](CVeST*, float**, float**, int32_t) {
            inside() += 1;
            while (!mayReturn().load()) std::this_thread::yield();
            inside() -= 1;
        };
        // Shows when the client was torn down.
        t.onDestroy = [](CVeST*) { destroyed() = true; };
        return t;
    }
};

// The host closes while its audio thread is still inside a process call:
// the close takes effect at once for every later call, and the effect ends
// only when the running call has returned.
TEST(ShellLifetime, ACloseDuringAProcessCallEndsTheEffectAfterTheCall) {
    FakeHost host;
    // These statics keep their values between runs, so each is reset first.
    SlowProcess::mayReturn() = false;
    SlowProcess::destroyed() = false;
    VeSTCallbacks table = SlowProcess::table();
    // Only its address is passed as the client.
    static int client = 0;
    AEffect* e = VeSTGetAEffect(VeSTCreate(&client, &table, &FakeHost::callback, 1, 1));
    ASSERT_NE(e, nullptr);
    std::thread audio([e] {
        float buf[2] = {};
        float* io[] = {buf, buf};
        e->processReplacing(e, io, io, 2);
    });
    while (SlowProcess::inside().load() == 0) std::this_thread::yield();
    // Close answers 1 while the audio thread is still inside the call, and the client is not yet
    // destroyed.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_FALSE(SlowProcess::destroyed().load());
    // The close already holds for new calls: identify answers 0.
    EXPECT_EQ(AudioEffect::dispatchEffect(e, effIdentify, 0, 0, nullptr, 0.0f), 0);
    SlowProcess::mayReturn() = true;
    audio.join();
    // After the running call returns, the client is destroyed.
    EXPECT_TRUE(SlowProcess::destroyed().load());
    EXPECT_EQ(AudioEffect::dispatchEffect(e, effIdentify, 0, 0, nullptr, 0.0f), 0);
}

// Instances created and closed on one thread while another hammers its own
// instance and calls through records of closed ones: every call answers as
// the record's state says, and nothing freed is touched.
TEST(ShellLifetime, ClosingBesideCallsOnOtherThreads) {
    FakeHost host;
    static int client = 0;
    VeSTCallbacks none{};
    std::vector<AEffect*> closed;
    // Publishes each closed record to the caller thread.
    std::atomic<AEffect*> latestClosed{nullptr};
    std::atomic<bool> stop{false};
    std::thread caller([&] {
        float buf[2] = {};
        float* io[] = {buf, buf};
        while (!stop.load()) {
            if (AEffect* old = latestClosed.load()) {
                // Calls through a closed record; each must answer zero without touching freed
                // memory.
                AudioEffect::processReplacingEffect(old, io, io, 2);
                AudioEffect::setParameterEffect(old, 0, 0.5f);
                AudioEffect::dispatchEffect(old, effGetVstVersion, 0, 0, nullptr, 0.0f);
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        AEffect* e = VeSTGetAEffect(VeSTCreate(&client, &none, &FakeHost::callback, 1, 1));
        ASSERT_NE(e, nullptr);
        // A live instance answers kVstVersion before it is closed.
        EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), kVstVersion);
        EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
        latestClosed = e;
    }
    // Stops the caller and waits for it before the test ends.
    stop = true;
    caller.join();
}

}  // namespace
