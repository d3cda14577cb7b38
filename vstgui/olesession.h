// One OleInitialize on the calling thread, given back at destruction only
// when it succeeded: a host thread that already lives in another apartment
// gets RPC_E_CHANGED_MODE, and undoing that failed call would undo the
// host's own initialisation instead. Made and destroyed on the same thread.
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

    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool active = false;
};

}  // namespace VSTGUI
