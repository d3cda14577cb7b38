// One OleInitialize on the calling thread, given back at destruction only
// when it succeeded and only on the thread that made it: a host thread that
// already lives in another apartment gets RPC_E_CHANGED_MODE, and undoing
// that failed call would undo the host's own initialisation instead; an
// uninitialisation on another thread would take that thread's own away and
// leave the first initialised for good. Made and destroyed on the same
// thread; a destruction elsewhere gives nothing back and is counted.
#pragma once

#include <cstdint>

namespace VSTGUI {

class OleSession {
public:
    OleSession();
    ~OleSession();
    bool initialised() const { return active; }

    // Tests replace the system's two calls; null functions restore them.
    // The result is an HRESULT.
    typedef int32_t (*InitialiseFunction)();
    typedef void (*UninitialiseFunction)();
    static void useFunctions(InitialiseFunction initialise, UninitialiseFunction uninitialise);
    // Sessions of the process ended on a thread other than their own.
    static uint32_t foreignEnds();

    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool active = false;
    unsigned long thread = 0;
};

}  // namespace VSTGUI
