// The effect base on its own: host wrappers with and without a host, the
// text helpers and the speaker-arrangement tools.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "fixtures.h"
#include "shell/audioeffect.h"

using namespace testing_shell;

namespace {

// One program and no parameters, so the base class can be reached directly; a null host exercises
// the paths that have no host to call.
struct Base : AudioEffectX {
    explicit Base(audioMasterCallback host) : AudioEffectX(host, 1, 0) {}
};

TEST(HostWrappers, SendTheirOpcodeAndReadTheAnswer) {
    FakeHost host;
    Base fx(&FakeHost::callback);
    char text[8] = "t";
    // Each row calls one wrapper under a given host answer and checks both the single callback it
    // sends and how the answer is translated. An answer of 0 to the version query gives 1. The
    // output-connected answer is inverted. Answers of 5, 2 or -1 become true. sizeWindow(300, 200)
    // sends the width as index and the height as value, and offlineStart(text, 3, 2) sends 2 as
    // index and 3 as value.
    struct Case {
        const char* name;
        std::function<intptr_t()> call;
        int32_t opcode;
        int32_t index;
        intptr_t value;
        intptr_t hostAnswer;
        intptr_t expected;
    } cases[] = {
        {"getMasterVersion", [&] { return fx.getMasterVersion(); }, audioMasterVersion, 0, 0, 0, 1},
        {"getCurrentUniqueId", [&] { return fx.getCurrentUniqueId(); }, audioMasterCurrentId, 0, 0, 77, 77},
        {"isInputConnected", [&] { return (intptr_t)fx.isInputConnected(3); }, audioMasterPinConnected, 3, 0, 0, 1},
        {"isOutputConnected", [&] { return (intptr_t)fx.isOutputConnected(1); }, audioMasterPinConnected, 1, 1, 1, 0},
        {"tempoAt", [&] { return (intptr_t)fx.tempoAt(99); }, audioMasterTempoAt, 0, 99, 1200000, 1200000},
        {"ioChanged", [&] { return (intptr_t)fx.ioChanged(); }, audioMasterIOChanged, 0, 0, 5, 1},
        {"needIdle", [&] { return (intptr_t)fx.needIdle(); }, audioMasterNeedIdle, 0, 0, 0, 0},
        {"sizeWindow", [&] { return (intptr_t)fx.sizeWindow(300, 200); }, audioMasterSizeWindow, 300, 200, 1, 1},
        {"getInputLatency", [&] { return (intptr_t)fx.getInputLatency(); }, audioMasterGetInputLatency, 0, 0, 64, 64},
        {"getHostVendorString", [&] { return (intptr_t)fx.getHostVendorString(text); }, audioMasterGetVendorString, 0, 0, 2, 1},
        {"canHostDo", [&] { return (intptr_t)fx.canHostDo(text); }, audioMasterCanDo, 0, 0, -1, 1},
        {"updateDisplay", [&] { return (intptr_t)fx.updateDisplay(); }, audioMasterUpdateDisplay, 0, 0, 3, 1},
        {"beginEdit", [&] { return (intptr_t)fx.beginEdit(4); }, audioMasterBeginEdit, 4, 0, 1, 1},
        {"endEdit", [&] { return (intptr_t)fx.endEdit(4); }, audioMasterEndEdit, 4, 0, 0, 0},
        {"offlineStart", [&] { return (intptr_t)fx.offlineStart(text, 3, 2); }, audioMasterOfflineStart, 2, 3, 1, 1},
        {"getHostLanguage", [&] { return (intptr_t)fx.getHostLanguage(); }, audioMasterGetLanguage, 0, 0, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.defaultAnswer = c.hostAnswer;
        // Both answer fields are set, so each row's answer reaches the wrapper whichever field
        // FakeHost reads for that opcode.
        host.versionAnswer = c.hostAnswer;
        EXPECT_EQ(c.call(), c.expected);
        ASSERT_EQ(host.calls.size(), 1u);
        // The wrapper passes its own effect record to the host, not null.
        EXPECT_TRUE(host.calls[0].hadEffect);
        EXPECT_EQ(host.calls[0].opcode, c.opcode);
        EXPECT_EQ(host.calls[0].index, c.index);
        EXPECT_EQ(host.calls[0].value, c.value);
    }

    host.calls.clear();
    host.defaultAnswer = 96000;
    EXPECT_EQ(fx.updateSampleRate(), 96000.0);
    host.defaultAnswer = 0;
    // An answer of 0 is not taken as a rate, so the previous 96000 is kept.
    EXPECT_EQ(fx.updateSampleRate(), 96000.0);  // 0 keeps the last rate
    host.defaultAnswer = 256;
    EXPECT_EQ(fx.updateBlockSize(), 256);

    // Selectors and chunk files are only sent when there is something to send.
    host.calls.clear();
    EXPECT_FALSE(fx.openFileSelector(nullptr));
    EXPECT_FALSE(fx.getChunkFile(nullptr));
    // A null argument must not reach the host at all.
    EXPECT_TRUE(host.calls.empty());

    host.calls.clear();
    // The parameter index goes out as the index, and the value travels in the float argument.
    fx.setParameterAutomated(2, 0.25f);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 2);
    EXPECT_EQ(host.calls[0].opt, 0.25f);
}

// With no host, each wrapper falls back to a fixed default: version 1, both pins connected, no
// time info, 44100 Hz and a block of 1024. The void wrappers at the end only have to return
// without calling anything.
TEST(HostWrappers, WithoutAHostAnswerTheirDefaults) {
    Base fx(nullptr);
    char text[4] = "";
    EXPECT_EQ(fx.getMasterVersion(), 1);
    EXPECT_EQ(fx.getCurrentUniqueId(), 0);
    EXPECT_TRUE(fx.isInputConnected(0));
    EXPECT_TRUE(fx.isOutputConnected(0));
    EXPECT_EQ(fx.getTimeInfo(1024), nullptr);
    EXPECT_FALSE(fx.sendVstEventsToHost(nullptr));
    EXPECT_FALSE(fx.ioChanged());
    EXPECT_FALSE(fx.getHostProductString(text));
    EXPECT_EQ(fx.updateSampleRate(), 44100.0);
    EXPECT_EQ(fx.updateBlockSize(), 1024);
    EXPECT_EQ(fx.getPreviousPlug(0), nullptr);
    EXPECT_EQ(fx.getDirectory(), nullptr);
    fx.masterIdle();
    fx.wantEvents(1);
    fx.setParameterAutomated(0, 1.0f);
}

// Text helpers write at most maxLen characters and terminate at maxLen.
TEST(TextHelpers, FormatsAndBounds) {
    Base fx(nullptr);
    struct Case {
        const char* name;
        std::function<void(char*, int32_t)> call;
        const char* expected;
    } cases[] = {
        {"int -42", [&](char* t, int32_t n) { fx.int2string(-42, t, n); }, "-42"},
        {"int 100000000", [&](char* t, int32_t n) { fx.int2string(100000000, t, n); }, "Huge!"},
        {"int 99999999", [&](char* t, int32_t n) { fx.int2string(99999999, t, n); }, "99999999"},
        {"int 0", [&](char* t, int32_t n) { fx.int2string(0, t, n); }, "0"},
        {"int 1000", [&](char* t, int32_t n) { fx.int2string(1000, t, n); }, "1000"},
        {"float 1.5", [&](char* t, int32_t n) { fx.float2string(1.5f, t, n); }, "1.500000"},
        {"float -1.5", [&](char* t, int32_t n) { fx.float2string(-1.5f, t, n); }, "-1.50000"},
        {"float 0", [&](char* t, int32_t n) { fx.float2string(0.0f, t, n); }, "0.000000"},
        {"float 1234.5", [&](char* t, int32_t n) { fx.float2string(1234.5f, t, n); }, "1234.500"},
        {"float 1e9", [&](char* t, int32_t n) { fx.float2string(1e9f, t, n); }, "Huge!"},
        {"dB 0", [&](char* t, int32_t n) { fx.dB2string(0.0f, t, n); }, "-oo"},
        {"dB 1", [&](char* t, int32_t n) { fx.dB2string(1.0f, t, n); }, "0.000000"},
        {"dB 10", [&](char* t, int32_t n) { fx.dB2string(10.0f, t, n); }, "20.00000"},
        {"Hz 0", [&](char* t, int32_t n) { fx.Hz2string(0.0f, t, n); }, "0.000000"},
        {"Hz 441", [&](char* t, int32_t n) { fx.Hz2string(441.0f, t, n); }, "100.0000"},
        {"ms 44100", [&](char* t, int32_t n) { fx.ms2string(44100.0f, t, n); }, "1000.000"},
    };
    // Each case runs twice. With a limit of 8 the text must match exactly, with the terminator in
    // buf[8] and buf[9] untouched. With a limit of 2 the text must be the first two characters,
    // with buf[3] untouched. Worked cases: 99999999 still fits 8 digits but 100000000 gives
    // "Huge!". 20·log10(10) gives "20.00000". Hz 441 divides the default 44100 Hz by 441 to get
    // 100. 44100 samples at 44100 Hz are 1000 ms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        c.call(buf, 8);
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(buf[9], '#');
        // A shorter limit cuts and still terminates.
        std::memset(buf, '#', sizeof buf);
        c.call(buf, 2);
        EXPECT_EQ(std::string(buf), std::string(c.expected).substr(0, 2));
        EXPECT_EQ(buf[3], '#');
    }
}

TEST(SpeakerTools, AllocateMatchAndCopy) {
    Base fx(nullptr);
    VstSpeakerArrangement* from = nullptr;
    ASSERT_TRUE(fx.allocateArrangement(&from, 2));
    EXPECT_EQ(from->numChannels, 2);
    from->type = 7;
    // The name is filled to its last byte with no terminator, so the copy has to add one.
    std::memset(from->speakers[1].name, 'n', sizeof from->speakers[1].name);  // unterminated
    from->speakers[1].azimuth = 0.5f;
    from->speakers[1].type = 3;
    from->speakers[1].future[27] = 9;

    VstSpeakerArrangement* to = nullptr;
    ASSERT_TRUE(fx.matchArrangement(&to, from));
    EXPECT_EQ(to->type, 7);
    EXPECT_EQ(to->numChannels, 2);
    EXPECT_EQ(to->speakers[1].azimuth, 0.5f);
    EXPECT_EQ(to->speakers[1].type, 3);
    EXPECT_EQ(to->speakers[1].future[27], 9);
    // A length of 63 after filling a 64-byte name shows that the copy keeps all but the last byte
    // and terminates there.
    EXPECT_EQ(std::strlen(to->speakers[1].name), 63u);

    // Matching from a null arrangement and copying into a null speaker must both refuse.
    EXPECT_FALSE(fx.matchArrangement(&to, nullptr));
    EXPECT_FALSE(fx.copySpeaker(nullptr, &from->speakers[0]));
    EXPECT_TRUE(fx.deallocateArrangement(&to));
    // Deallocating also clears the caller's pointer.
    EXPECT_EQ(to, nullptr);
    EXPECT_TRUE(fx.deallocateArrangement(&from));

    // Arrangements larger than the declared eight speakers get their room.
    VstSpeakerArrangement* big = nullptr;
    ASSERT_TRUE(fx.allocateArrangement(&big, 24));
    // Touch the last speaker's bytes (ASan checks the allocation's size).
    auto* bytes = reinterpret_cast<unsigned char*>(big);
    // The offset of the 24th speaker (index 23); writing all of its bytes shows the allocation was
    // sized for 24 entries rather than for the struct's declared eight.
    size_t last = offsetof(VstSpeakerArrangement, speakers) + 23 * sizeof(VstSpeakerProperties);
    std::memset(bytes + last, 1, sizeof(VstSpeakerProperties));
    fx.deallocateArrangement(&big);
}

}  // namespace

namespace {

// An editor that opens on any parent and counts its idle calls.
struct CountingEditor : AEffEditor {
    using AEffEditor::AEffEditor;
    int idles = 0;
    // Delegates to the base and then reports success whatever the parent is.
    bool open(void* parent) override {
        AEffEditor::open(parent);
        return true;
    }
    void idle() override { ++idles; }
};

size_t occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    // The search restarts one character after each hit, so overlapping matches are counted too.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A host that calls the state and the lifecycle from inside a process call
// (through one of its callbacks on the audio thread).
struct ReentrantHost : AudioEffectX {
    explicit ReentrantHost(audioMasterCallback host) : AudioEffectX(host, 1, 0) {}
    bool reenter = false;
    // Until reenter is set, processing does nothing. Afterwards, each process call asks for the
    // state, suspends and resumes from inside itself, which is three entries called during
    // processing.
    void processReplacing(float**, float**, int32_t) override {
        if (!reenter) return;
        void* chunk = nullptr;
        dispatcher(effGetChunk, 0, 0, &chunk, 0.0f);
        dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
        dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    }
};

// Entries whose thread the contract names, called on another: the call
// still runs, the misuse is counted, and a debug build says so once per
// entry.
TEST(ThreadChecks, EntriesOnAThreadTheContractDoesNotNameRunAndAreSaid) {
    FakeHost host;
    ReentrantHost fx(&FakeHost::callback);
    auto* editor = new CountingEditor(&fx);
    fx.setEditor(editor);
    ASSERT_TRUE(fx.publish());
    float buf[2] = {};
    float* io[] = {buf, buf};
    int parent = 0;
    void* chunk = nullptr;
    // Opening the editor on this thread ties the editor's entries to it; this idle is the first
    // counted one.
    EXPECT_EQ(fx.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 1);
    fx.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    // One thread processing and then asking for the state and suspending
    // (an offline render) is within the contract.
    AudioEffect::processReplacingEffect(&fx.cEffect, io, io, 2);
    fx.dispatcher(effGetChunk, 0, 0, &chunk, 0.0f);
    fx.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    // Processing and then asking for state and suspending, one after another on one thread, adds
    // no misuse.
    EXPECT_EQ(fx.threads.misuses(), 0);

    ::testing::internal::CaptureStderr();
    std::thread other([&] {
        fx.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
        fx.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    });
    other.join();
    fx.reenter = true;
    AudioEffect::processReplacingEffect(&fx.cEffect, io, io, 2);
    fx.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);  // the editor's own thread: fine
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(editor->idles, 4);
    // Two idles from the other thread plus the three entries called from inside processing give 5.
    // Of the four idles in total, only the final one on the opening thread is not a misuse.
    EXPECT_EQ(fx.threads.misuses(), 5);
#ifndef NDEBUG
    // Each entry is reported once even though effEditIdle and effMainsChanged were each misused
    // twice.
    EXPECT_EQ(occurrences(said, "effEditIdle"), 1u) << said;
    EXPECT_EQ(occurrences(said, "effGetChunk"), 1u) << said;
    EXPECT_EQ(occurrences(said, "effMainsChanged"), 1u) << said;
#else
    EXPECT_EQ(occurrences(said, "velmarch"), 0u) << said;  // release builds keep quiet
#endif
    // Once closed, the editor's entries belong to no thread until reopened.
    fx.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    std::thread([&] { fx.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f); }).join();
    // After the editor is closed, an idle from another thread adds no misuse, so the count stays
    // 5.
    EXPECT_EQ(fx.threads.misuses(), 5);
}

}  // namespace
