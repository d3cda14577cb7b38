#include "vstgui/olesession.h"

#include <windows.h>

#include <ole2.h>

#include <atomic>

#include "vstgui/cframe.h"

namespace VSTGUI {

namespace {

int32_t systemInitialise() { return OleInitialize(nullptr); }
void systemUninitialise() { OleUninitialize(); }

// Process-wide; replaced only by tests, before any session exists.
OleSession::InitialiseFunction initialiseOle = systemInitialise;
OleSession::UninitialiseFunction uninitialiseOle = systemUninitialise;
std::atomic<uint32_t> foreignEndCount{0};

}  // namespace

OleSession::OleSession() : active(SUCCEEDED(initialiseOle())), thread(GetCurrentThreadId()) {}

OleSession::~OleSession() {
    if (!active) return;
    if (GetCurrentThreadId() == thread) {
        uninitialiseOle();
        return;
    }
    // The initialisation stays with its thread: better one count left on
    // it than another thread's own taken away.
    foreignEndCount.fetch_add(1, std::memory_order_relaxed);
    noteForeignThread("OLE session end", thread);
}

void OleSession::useFunctions(InitialiseFunction initialise, UninitialiseFunction uninitialise) {
    initialiseOle = initialise ? initialise : systemInitialise;
    uninitialiseOle = uninitialise ? uninitialise : systemUninitialise;
}

uint32_t OleSession::foreignEnds() { return foreignEndCount.load(std::memory_order_relaxed); }

}  // namespace VSTGUI
