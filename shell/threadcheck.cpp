/*
 * Checks host calls against the threads they must run on; each check answers true when its rule
 * holds, otherwise counts the misuse through report and answers false.
 */
#include "threadcheck.h"

#include <cstdio>

// Passes when no editor thread is recorded (0) or the caller is that thread.
bool ThreadCheck::onEditorThread(const char* entry) {
    const uint64_t owner = editor.load(std::memory_order_relaxed);
    if (owner == 0 || owner == platformCurrentThread()) return true;
    report(entry, "on another thread than the one that opened the editor");
    return false;
}

bool ThreadCheck::notWhileProcessing(const char* entry) {
    if (processing.load(std::memory_order_relaxed) == 0) return true;
    report(entry, "while a process call runs");
    return false;
}

bool ThreadCheck::notInsideProcess(const char* entry) {
    // Fails only when the caller is the thread recorded as processing.
    if (processing.load(std::memory_order_relaxed) != platformCurrentThread()) return true;
    report(entry, "from inside a process call");
    return false;
}

void ThreadCheck::report(const char* entry, const char* how) {
    misuseCount.fetch_add(1, std::memory_order_relaxed);
    // Each entry name hashes to one of 32 bits, so only its first misuse prints; names sharing a
    // bit share that one message, though every misuse is counted.
    uint32_t hash = 0;
    for (const char* c = entry; *c; ++c) hash = hash * 31u + static_cast<unsigned char>(*c);
    const uint32_t bit = 1u << (hash % 32u);
    if (reported.fetch_or(bit, std::memory_order_relaxed) & bit) return;
#ifndef NDEBUG
    std::fprintf(stderr, "velmarch: the host called %s %s\n", entry, how);
#else
    (void)how;
#endif
}
