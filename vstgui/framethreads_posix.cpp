// The frame's thread rules where no window belongs to a thread: an X11
// frame talks to the server through a connection of its own, which any one
// thread at a time may use, and a headless frame has no window at all. The
// host's GUI calls are serialised by the host, so every call runs where it
// is made; the editor still compares the caller with the thread that
// opened it and notes a stranger.
#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "vstgui/cframe.h"
#include "vstgui/olesession.h"

namespace VSTGUI {

namespace {
std::atomic<uint32_t> foreignThreadCount{0};
}  // namespace

void noteForeignThread(const char* entry, unsigned long expectedThread) {
    foreignThreadCount.fetch_add(1, std::memory_order_relaxed);
#ifndef NDEBUG
    std::fprintf(stderr, "velmarch: %s on thread %lu, expected on thread %lu\n", entry ? entry : "?",
                 static_cast<unsigned long>(pthread_self()), expectedThread);
#else
    (void)entry, (void)expectedThread;
#endif
}

uint32_t foreignThreadNotes() { return foreignThreadCount.load(std::memory_order_relaxed); }

bool CFrame::onWindowThread() const { return true; }

bool CFrame::callOnWindowThread(void (*call)(void*), void* context) {
    call(context);
    return true;
}

// Never needed: every thread is the window's.
void CFrame::postIdleToWindowThread() {}
void CFrame::abandonWindow() {}

// No OLE here, so no session ends on a foreign thread.
uint32_t OleSession::foreignEnds() { return 0; }

}  // namespace VSTGUI
