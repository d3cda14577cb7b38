// Which thread a host calls an entry on, checked where the contract names
// one: the editor's entries belong to the thread that opened the editor; the
// lifecycle entries (open, close, suspend and resume, rate and block size)
// come only while no process call runs; and the state entries, which may
// run beside processing, never from inside a process call on the audio
// thread. A host that breaks this is told in a debug build, once per entry
// and instance, on the standard error stream; the call itself goes ahead as
// before, and a release build only counts it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/system.h"

class ThreadCheck {
public:
    // Audio thread, around every process entry. No lock, no allocation.
    void enterProcess() { processing.store(platformCurrentThread(), std::memory_order_relaxed); }
    void leaveProcess() { processing.store(0, std::memory_order_relaxed); }
    // Editor thread, at effEditOpen; cleared at effEditClose.
    void noteEditorThread() { editor.store(platformCurrentThread(), std::memory_order_relaxed); }
    void forgetEditorThread() { editor.store(0, std::memory_order_relaxed); }

    // An editor entry: false (and said) when a thread other than the one
    // that opened the editor calls.
    bool onEditorThread(const char* entry);
    // A lifecycle entry: false (and said) while a process call runs.
    bool notWhileProcessing(const char* entry);
    // A state entry: false (and said) from inside a process call.
    bool notInsideProcess(const char* entry);

    // How many calls came on a thread or at a time the contract rules out.
    int32_t misuses() const { return misuseCount.load(std::memory_order_relaxed); }

private:
    void report(const char* entry, const char* how);

    std::atomic<uint64_t> processing{0};  // the thread inside a process call; 0 none
    std::atomic<uint64_t> editor{0};
    std::atomic<int32_t> misuseCount{0};
    // One bit per entry name already said (by a small hash).
    std::atomic<uint32_t> reported{0};
};

// Marks one process call for the checks.
class ProcessScope {
public:
    explicit ProcessScope(ThreadCheck& check) : check(check) { check.enterProcess(); }
    ~ProcessScope() { check.leaveProcess(); }
    ProcessScope(const ProcessScope&) = delete;
    ProcessScope& operator=(const ProcessScope&) = delete;

private:
    ThreadCheck& check;
};
