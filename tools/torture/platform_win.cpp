// Windows side of the suite: each case runs in this program started again
// for that case alone, ended after its time limit; a fault in the plug-in is
// recorded as it happens, so one the system swallows inside a window message
// still fails the case. The real-time watch patches the plug-in's import
// table; the editor's parent is a top-level window of the host's own class.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>

#include "suite.h"

namespace torture {

namespace {

// firstChance compares fault addresses against this module, and watchRealTime patches its import
// table; both do nothing while it is null.
HMODULE pluginModule = nullptr;

// Finds the loaded module containing an address without changing its reference count; returns null
// for an address in no module, such as a heap address or null.
HMODULE moduleOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}

// Codes that count as a crash; any other code, such as one raised for a C++ throw, passes without
// being recorded.
bool fatal(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        case 0xC0000409:  // a failed stack cookie or fast fail
            return true;
        default:
            return false;
    }
}

// Any thread, while the exception is first seen: records a fault of the
// plug-in's code before anything can swallow it (Wine runs window
// procedures inside handlers that do), then lets handling go on.
void recordFault(EXCEPTION_POINTERS* info, const char* how) {
    // exchange(1) lets only the first fault on any thread write the text; later faults return at
    // once, so crash always describes the first one.
    Channel& ch = channel();
    if (ch.crashClaimed.exchange(1)) return;
    const EXCEPTION_RECORD* e = info ? info->ExceptionRecord : nullptr;
    const unsigned long code = e ? e->ExceptionCode : 0;
    const void* address = e ? e->ExceptionAddress : nullptr;
    char module[MAX_PATH] = "";
    HMODULE m = moduleOf(address);
    if (m) GetModuleFileNameA(m, module, sizeof module);
    const char* base = std::strrchr(module, '\\');
    base = base ? base + 1 : module;
    char where[MAX_PATH + 32];
    if (m)
        std::snprintf(where, sizeof where, "%s+0x%lx", base,
                      static_cast<unsigned long>(static_cast<const char*>(address) -
                                                 reinterpret_cast<const char*>(m)));
    else
        std::snprintf(where, sizeof where, "%p, outside every module", address);
    const CallSlot* call = callOfThisThread();
    // The text reads as "exception 0x%08lX at file+0xoffset", then how, then " in " and the call
    // text when this thread is inside a call; %.*s bounds the read because the slot's text need
    // not end in a zero.
    std::snprintf(ch.crash, sizeof ch.crash, "exception 0x%08lX at %s%s%s%.*s", code, where, how,
                  call ? " in " : "", call ? static_cast<int>(sizeof call->text) : 0,
                  call ? call->text : "");
    // Stored only after the text is complete, so a reader who sees crashed set also sees the
    // finished text.
    ch.crashed.store(1);
}

// A vectored handler runs before any frame-based handler, so the fault is seen even if one of them
// later swallows it; a stack overflow is recorded from any module, every other fatal code only
// from the plug-in's own code.
LONG CALLBACK firstChance(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* e = info ? info->ExceptionRecord : nullptr;
    if (e && fatal(e->ExceptionCode) && pluginModule &&
        (moduleOf(e->ExceptionAddress) == pluginModule ||
         e->ExceptionCode == EXCEPTION_STACK_OVERFLOW))
        recordFault(info, "");
    // Handling then goes on as if this handler were not there.
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI unhandled(EXCEPTION_POINTERS* info) {
    // If firstChance already claimed the crash, this returns at once and the first text stays.
    recordFault(info, ", not handled");
    // Another thread's fault may still be writing its text.
    Channel& ch = channel();
    // The claim and the crashed flag are set in two steps, so this waits up to 50 × 2 ms, about
    // 100 ms, for the other thread to finish before ending the process with code 3.
    for (int i = 0; i < 50 && !ch.crashed.load(); ++i) Sleep(2);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const char* const kWindowClass = "TortureHostParent";

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Context handed through EnumWindows' LPARAM: the process to match, the host's own window to skip,
// and the running count.
struct TopLevelCount {
    DWORD process;
    HWND host;
    int count;
};

BOOL CALLBACK countTopLevel(HWND window, LPARAM data) {
    auto* c = reinterpret_cast<TopLevelCount*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Counts visible top-level windows of this process other than the host's parent window;
    // returning TRUE keeps the enumeration going.
    if (process == c->process && window != c->host && IsWindowVisible(window)) ++c->count;
    return TRUE;
}

class Win32Window : public ParentWindow {
public:
    explicit Win32Window(HWND window) : window(window) {}
    ~Win32Window() override { destroy(); }

    void* handle() override { return window; }

    // Width and height are the client area; AdjustWindowRectEx grows the rectangle by the frame
    // and caption of the same style used at creation to get the outer size.
    void resize(int width, int height) override {
        if (!window) return;
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void pump() override {
        MSG message;
        // Dispatches every message queued for this thread, for any of its windows, and returns
        // when the queue is empty.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    void destroy() override {
        if (!window) return;
        DestroyWindow(window);
        window = nullptr;
        // Pumping after DestroyWindow handles the messages the destruction queued before the call
        // returns.
        pump();
    }

    // topLevel is counted even after the host window is gone; children are its direct children
    // only, and the size is that of the first one GetWindow returns, taken from its screen
    // rectangle.
    WindowCount countWindows() override {
        WindowCount count;
        TopLevelCount top = {GetCurrentProcessId(), window, 0};
        EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&top));
        count.topLevel = top.count;
        if (!window) return count;
        count.children = 0;
        for (HWND child = GetWindow(window, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (count.children++ == 0) {
                RECT r;
                if (GetWindowRect(child, &r)) {
                    count.childWidth = r.right - r.left;
                    count.childHeight = r.bottom - r.top;
                }
            }
        }
        return count;
    }

private:
    HWND window;
};

}  // namespace

void setPluginModule(void* module) { pluginModule = static_cast<HMODULE>(module); }

// Runs in the child process runIsolated started: the channel option holds the mapping handle as a
// decimal number, and an inherited handle keeps its value in the child. A missing or non-numeric
// value parses as 0 and fails here.
bool prepareCaseProcess(const Options& options) {
    HANDLE mapping = reinterpret_cast<HANDLE>(
        static_cast<uintptr_t>(std::strtoull(options.channel.c_str(), nullptr, 10)));
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Channel))
                         : nullptr;
    if (!view) return false;
    useChannel(static_cast<Channel*>(view));
    // No dialog box stops an unattended run.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // A first argument of 1 puts firstChance ahead of other vectored handlers.
    AddVectoredExceptionHandler(1, firstChance);
    // Catches a fault no handler took, records it and ends the process.
    SetUnhandledExceptionFilter(unhandled);
    return true;
}

// Does not call body: it starts this program again with its own command line plus the case index
// and the mapping handle, for example "host.exe plug.dll --child-case 7 --channel 412", and the
// child runs the case itself.
CaseResult runIsolated(const Options&, size_t index, unsigned limitSeconds,
                       const std::function<CaseResult()>&) {
    CaseResult r;
    // The mapping handle is made inheritable, and CreateProcessA passes TRUE for inheriting
    // handles, so the child gets the same handle value.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                        sizeof(Channel), nullptr);
    Channel* shared = mapping ? static_cast<Channel*>(MapViewOfFile(
                                    mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Channel)))
                              : nullptr;
    if (!shared) {
        if (mapping) CloseHandle(mapping);
        r.crashed = true;
        r.crash = "no shared memory for the case, error " + std::to_string(GetLastError());
        return r;
    }
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string command = std::string(GetCommandLineA()) + " --child-case " +
                          std::to_string(index) + " --channel " +
                          std::to_string(reinterpret_cast<uintptr_t>(mapping));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The command is passed as &command[0] because CreateProcessA may write into its command-line
    // buffer.
    if (!CreateProcessA(program, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        r.crashed = true;
        r.crash = "CreateProcess failed, error " + std::to_string(GetLastError());
    } else {
        // The limit is converted to milliseconds: 30 s becomes 30000 ms.
        const DWORD waited = WaitForSingleObject(process.hProcess, limitSeconds * 1000u);
        const std::string calls = callsInProgress(*shared);
        const uint32_t length = shared->resultLength;
        const bool complete = length && decodeResult(std::string(shared->result, length), &r);
        DWORD status = 0;
        // A timeout and a failed wait are both treated as a hang; the child is ended with code 4
        // and waited on for up to 10 s more.
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 4);
            WaitForSingleObject(process.hProcess, 10000);
            r.hung = true;
            r.crash = "did not finish in " + std::to_string(limitSeconds) + " s; " +
                      (calls.empty() ? std::string("no call into the plug-in was in progress")
                                     : "the call that did not return: " + calls);
            if (complete) r.crash += " (the case was done; the process did not end)";
        } else if (shared->crashed) {
            r.crashed = true;
            r.crash = std::string(shared->crash, strnlen(shared->crash, sizeof shared->crash));
            GetExitCodeProcess(process.hProcess, &status);
            if (status == 0 && complete) r.crash += " (swallowed by the system; the case went on)";
        } else if (!GetExitCodeProcess(process.hProcess, &status) || status != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "exit status 0x%08lX",
                          static_cast<unsigned long>(status));
            r.crashed = true;
            r.crash = text;
            if (!calls.empty()) r.crash += " in " + calls;
        } else if (!complete) {
            r.crashed = true;
            r.crash = "ended without a result";
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The child's copy of the handle ends with the child; this releases the parent's view and
    // handle.
    UnmapViewOfFile(shared);
    CloseHandle(mapping);
    return r;
}

// Like the POSIX version but without a symbol name: the offset is taken from the module handle,
// which is its load address, so 0x1a2b past the base of plug.dll gives "plug.dll+0x1a2b".
std::string describeAddress(void* address) {
    HMODULE m = moduleOf(address);
    if (!m) return "an unknown address";
    char module[MAX_PATH] = "";
    GetModuleFileNameA(m, module, sizeof module);
    const char* base = std::strrchr(module, '\\');
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%lx",
                  static_cast<unsigned long>(static_cast<char*>(address) -
                                             reinterpret_cast<char*>(m)));
    return std::string(base ? base + 1 : module) + offset;
}

// --- the real-time watch ---------------------------------------------------

namespace {

// Allocated on the first watchRealTime call; until then record, enterProcess and leaveProcess do
// nothing.
DWORD insideSlot = TLS_OUT_OF_INDEXES;
constexpr uint32_t kEventsKept = 64;
RealTimeEvent events[kEventsKept];
std::atomic<uint32_t> eventCount{0};

void record(const char* function, void* caller) {
    if (insideSlot == TLS_OUT_OF_INDEXES) return;
    // TlsGetValue clears the last error; the wrapped call sets its own.
    if (!TlsGetValue(insideSlot)) return;
    uint32_t i = eventCount.fetch_add(1);
    if (i < kEventsKept) events[i] = RealTimeEvent{function, caller};
}

// Indexes originals; wCount is the number of watched functions.
enum Watched {
    wHeapAlloc, wHeapReAlloc, wHeapFree, wLocalAlloc, wGlobalAlloc, wVirtualAlloc,
    wEnterCriticalSection, wWaitForSingleObject, wWaitForSingleObjectEx,
    wWaitForMultipleObjects, wSleep, wSleepEx, wAcquireSRWLockExclusive,
    wAcquireSRWLockShared, wCreateFileA, wCreateFileW, wWriteFile, wReadFile, wMalloc, wCalloc,
    wRealloc, wFree, wCount
};
// What each import slot held before it was patched; every wrapper calls through its entry, which
// is set before any slot is pointed at that wrapper.
void* originals[wCount];

// Each wrapper has the same signature as the function it replaces, so it casts the saved pointer
// to its own type.
template <typename F>
F original(Watched w) {
    return reinterpret_cast<F>(originals[w]);
}

// The wrapper's return address lies inside the plug-in code that made the imported call.
#define CALLER __builtin_return_address(0)

LPVOID WINAPI watchHeapAlloc(HANDLE h, DWORD f, SIZE_T n) {
    record("HeapAlloc", CALLER);
    return original<decltype(&watchHeapAlloc)>(wHeapAlloc)(h, f, n);
}
LPVOID WINAPI watchHeapReAlloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n) {
    record("HeapReAlloc", CALLER);
    return original<decltype(&watchHeapReAlloc)>(wHeapReAlloc)(h, f, p, n);
}
BOOL WINAPI watchHeapFree(HANDLE h, DWORD f, LPVOID p) {
    record("HeapFree", CALLER);
    return original<decltype(&watchHeapFree)>(wHeapFree)(h, f, p);
}
HLOCAL WINAPI watchLocalAlloc(UINT f, SIZE_T n) {
    record("LocalAlloc", CALLER);
    return original<decltype(&watchLocalAlloc)>(wLocalAlloc)(f, n);
}
HGLOBAL WINAPI watchGlobalAlloc(UINT f, SIZE_T n) {
    record("GlobalAlloc", CALLER);
    return original<decltype(&watchGlobalAlloc)>(wGlobalAlloc)(f, n);
}
LPVOID WINAPI watchVirtualAlloc(LPVOID p, SIZE_T n, DWORD t, DWORD f) {
    record("VirtualAlloc", CALLER);
    return original<decltype(&watchVirtualAlloc)>(wVirtualAlloc)(p, n, t, f);
}
void WINAPI watchEnterCriticalSection(LPCRITICAL_SECTION c) {
    record("EnterCriticalSection", CALLER);
    original<decltype(&watchEnterCriticalSection)>(wEnterCriticalSection)(c);
}
DWORD WINAPI watchWaitForSingleObject(HANDLE h, DWORD ms) {
    record("WaitForSingleObject", CALLER);
    return original<decltype(&watchWaitForSingleObject)>(wWaitForSingleObject)(h, ms);
}
DWORD WINAPI watchWaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL a) {
    record("WaitForSingleObjectEx", CALLER);
    return original<decltype(&watchWaitForSingleObjectEx)>(wWaitForSingleObjectEx)(h, ms, a);
}
DWORD WINAPI watchWaitForMultipleObjects(DWORD n, const HANDLE* h, BOOL all, DWORD ms) {
    record("WaitForMultipleObjects", CALLER);
    return original<decltype(&watchWaitForMultipleObjects)>(wWaitForMultipleObjects)(n, h, all,
                                                                                      ms);
}
void WINAPI watchSleep(DWORD ms) {
    record("Sleep", CALLER);
    original<decltype(&watchSleep)>(wSleep)(ms);
}
DWORD WINAPI watchSleepEx(DWORD ms, BOOL a) {
    record("SleepEx", CALLER);
    return original<decltype(&watchSleepEx)>(wSleepEx)(ms, a);
}
void WINAPI watchAcquireSRWLockExclusive(PSRWLOCK l) {
    record("AcquireSRWLockExclusive", CALLER);
    original<decltype(&watchAcquireSRWLockExclusive)>(wAcquireSRWLockExclusive)(l);
}
void WINAPI watchAcquireSRWLockShared(PSRWLOCK l) {
    record("AcquireSRWLockShared", CALLER);
    original<decltype(&watchAcquireSRWLockShared)>(wAcquireSRWLockShared)(l);
}
HANDLE WINAPI watchCreateFileA(LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c,
                               DWORD f, HANDLE t) {
    record("CreateFileA", CALLER);
    return original<decltype(&watchCreateFileA)>(wCreateFileA)(n, a, s, sa, c, f, t);
}
HANDLE WINAPI watchCreateFileW(LPCWSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c,
                               DWORD f, HANDLE t) {
    record("CreateFileW", CALLER);
    return original<decltype(&watchCreateFileW)>(wCreateFileW)(n, a, s, sa, c, f, t);
}
BOOL WINAPI watchWriteFile(HANDLE h, LPCVOID b, DWORD n, LPDWORD w, LPOVERLAPPED o) {
    record("WriteFile", CALLER);
    return original<decltype(&watchWriteFile)>(wWriteFile)(h, b, n, w, o);
}
BOOL WINAPI watchReadFile(HANDLE h, LPVOID b, DWORD n, LPDWORD r, LPOVERLAPPED o) {
    record("ReadFile", CALLER);
    return original<decltype(&watchReadFile)>(wReadFile)(h, b, n, r, o);
}
// The C runtime functions use __cdecl and the system functions WINAPI, matching how the plug-in
// calls each one.
void* __cdecl watchMalloc(size_t n) {
    record("malloc", CALLER);
    return original<decltype(&watchMalloc)>(wMalloc)(n);
}
void* __cdecl watchCalloc(size_t n, size_t m) {
    record("calloc", CALLER);
    return original<decltype(&watchCalloc)>(wCalloc)(n, m);
}
void* __cdecl watchRealloc(void* p, size_t n) {
    record("realloc", CALLER);
    return original<decltype(&watchRealloc)>(wRealloc)(p, n);
}
void __cdecl watchFree(void* p) {
    // free of a null pointer does nothing and is not recorded.
    if (p) record("free", CALLER);
    original<decltype(&watchFree)>(wFree)(p);
}

#undef CALLER

// Pairs an import name with its entry in originals and the wrapper its slot is pointed at.
struct Hook {
    const char* name;
    Watched which;
    void* wrapper;
};

// Token pasting builds each entry: HOOK("Sleep", Sleep) becomes {"Sleep", wSleep, watchSleep}.
#define HOOK(name, fn) {name, w##fn, reinterpret_cast<void*>(watch##fn)}
const Hook kHooks[] = {
    HOOK("HeapAlloc", HeapAlloc), HOOK("HeapReAlloc", HeapReAlloc), HOOK("HeapFree", HeapFree),
    HOOK("LocalAlloc", LocalAlloc), HOOK("GlobalAlloc", GlobalAlloc),
    HOOK("VirtualAlloc", VirtualAlloc), HOOK("EnterCriticalSection", EnterCriticalSection),
    HOOK("WaitForSingleObject", WaitForSingleObject),
    HOOK("WaitForSingleObjectEx", WaitForSingleObjectEx),
    HOOK("WaitForMultipleObjects", WaitForMultipleObjects), HOOK("Sleep", Sleep),
    HOOK("SleepEx", SleepEx), HOOK("AcquireSRWLockExclusive", AcquireSRWLockExclusive),
    HOOK("AcquireSRWLockShared", AcquireSRWLockShared), HOOK("CreateFileA", CreateFileA),
    HOOK("CreateFileW", CreateFileW), HOOK("WriteFile", WriteFile), HOOK("ReadFile", ReadFile),
    HOOK("malloc", Malloc), HOOK("calloc", Calloc), HOOK("realloc", Realloc),
    HOOK("free", Free),
};
#undef HOOK

}  // namespace

void enterProcess() {
    if (insideSlot != TLS_OUT_OF_INDEXES) TlsSetValue(insideSlot, reinterpret_cast<void*>(1));
}

void leaveProcess() {
    if (insideSlot != TLS_OUT_OF_INDEXES) TlsSetValue(insideSlot, nullptr);
}

// Same as the POSIX version: 70 calls with a capacity of 16 copy 16 events, and the rest are
// dropped with the reset count.
size_t takeRealTimeEvents(RealTimeEvent* out, size_t capacity) {
    uint32_t n = eventCount.exchange(0);
    if (n > kEventsKept) n = kEventsKept;
    size_t taken = n < capacity ? n : capacity;
    std::memcpy(out, events, taken * sizeof(RealTimeEvent));
    return taken;
}

// Patches on the first call only and keeps that verdict; the thread slot is allocated even when
// patching then fails.
bool watchRealTime(std::string* why) {
    static int state = 0;  // 0 not tried, 1 watching, -1 cannot
    static const char* reason = "";
    if (state == 0) {
        insideSlot = TlsAlloc();
        auto* base = reinterpret_cast<unsigned char*>(pluginModule);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        if (!base || insideSlot == TLS_OUT_OF_INDEXES) {
            reason = "no module or thread slot";
        } else if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
            reason = "the module has no DOS header";
        } else {
            // e_lfanew is the offset of the NT headers from the module base, and each directory's
            // VirtualAddress is likewise relative to the base.
            const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
            const IMAGE_DATA_DIRECTORY& dir =
                nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
            auto* d = dir.VirtualAddress
                          ? reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress)
                          : nullptr;
            // Every import slot of a watched function, found by name, is
            // pointed at its wrapper; the wrapper calls what the slot held.
            for (; d && d->Name; ++d) {
                if (!d->OriginalFirstThunk) continue;  // names are gone once bound
                auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
                auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
                // Both thunk arrays end at a zero entry and run in step: name entry i describes
                // slot i.
                for (; names->u1.AddressOfData; ++names, ++slots) {
                    // An import by ordinal has no name to match, so its slot is left alone.
                    if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                    const auto* byName =
                        reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                    const char* name = reinterpret_cast<const char*>(byName->Name);
                    for (const Hook& h : kHooks) {
                        if (std::strcmp(name, h.name) != 0) continue;
                        DWORD old = 0;
                        // If the slot cannot be made writable, it is skipped and keeps its target.
                        if (!VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE,
                                            &old))
                            continue;
                        // The first slot seen for a watched name decides which function the
                        // wrapper calls.
                        if (!originals[h.which])
                            originals[h.which] = reinterpret_cast<void*>(slots->u1.Function);
                        // A second import of the same name from another
                        // library stays as it was: the wrapper calls one.
                        if (reinterpret_cast<void*>(slots->u1.Function) == originals[h.which])
                            slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(
                                h.wrapper);
                        // Puts back whatever protection the slot had before.
                        VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
                    }
                }
            }
        }
        // Only the failure branches set a reason; a module that imports none of the watched names
        // still counts as watched.
        state = *reason ? -1 : 1;
    }
    if (state < 0 && why) *why = reason;
    return state > 0;
}

// --- resources ---------------------------------------------------------------

Resources measureResources() {
    Resources r;
    HANDLE self = GetCurrentProcess();
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles) && handles) {
        r.handles = static_cast<long>(handles);
    } else {
        // Some systems answer 0: count the handle values that name an
        // open handle instead.
        long open = 0;
        DWORD flags = 0;
        // Handle values are multiples of 4, so 4 through 65532 gives 16383 values to test.
        for (uintptr_t h = 4; h < 65536; h += 4)
            if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++open;
        r.handles = open;
    }
    // GDI and USER objects are added into one count.
    const DWORD gui = GetGuiResources(self, GR_GDIOBJECTS) + GetGuiResources(self, GR_USEROBJECTS);
    // A process with a window has USER objects; 0 means the system does not count.
    if (gui) r.guiObjects = static_cast<long>(gui);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    // The extended structure is passed as its base type, and cb tells the call that the larger one
    // is there; PrivateUsage is in bytes, so 52428800 becomes 51200 KiB.
    if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory))
        r.memoryKiB = static_cast<long>(memory.PrivateUsage / 1024);
    return r;
}

std::unique_ptr<ParentWindow> ParentWindow::create(int width, int height, std::string* error) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    // The class is registered once per process; later windows find it already there.
    if (!GetClassInfoA(instance, kWindowClass, &existing)) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour index plus one is how a window class names that system colour as its
        // background brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kWindowClass;
        // Two GUI threads may register at once; the second finds it done.
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            *error = "RegisterClass failed, error " + std::to_string(GetLastError());
            return nullptr;
        }
    }
    // Width and height are the client area; the window is made larger by its frame and caption and
    // placed at 20,20.
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, kWindowClass, "torture host", WS_OVERLAPPEDWINDOW, 20, 20,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance,
                                  nullptr);
    if (!window) {
        *error = "CreateWindowEx failed, error " + std::to_string(GetLastError());
        return nullptr;
    }
    // Shown without being activated, so the host window does not take focus.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    std::unique_ptr<Win32Window> w(new Win32Window(window));
    // Pumped once so the messages from creating and showing the window are handled before the
    // window is given out.
    w->pump();
    return w;
}

}  // namespace torture
