#include "vstgui/olesession.h"

#include <windows.h>

#include <ole2.h>

namespace VSTGUI {

namespace {

int32_t systemInitialise() { return OleInitialize(nullptr); }
void systemUninitialise() { OleUninitialize(); }

// Process-wide; replaced only by tests, before any session exists.
OleSession::InitialiseFunction initialiseOle = systemInitialise;
OleSession::UninitialiseFunction uninitialiseOle = systemUninitialise;

}  // namespace

OleSession::OleSession() : active(SUCCEEDED(initialiseOle())) {}

OleSession::~OleSession() {
    if (active) uninitialiseOle();
}

void OleSession::useFunctions(InitialiseFunction initialise, UninitialiseFunction uninitialise) {
    initialiseOle = initialise ? initialise : systemInitialise;
    uninitialiseOle = uninitialise ? uninitialise : systemUninitialise;
}

}  // namespace VSTGUI
