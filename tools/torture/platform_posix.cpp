// POSIX side of the suite: each case runs in a forked child, so a plug-in
// that crashes or hangs costs one case, and the calls it was in are read
// from memory the two processes share. The real-time watch patches the
// plug-in's global offset table; the editor's parent is an X11 window
// (libX11 is opened at run time, so the suite needs no X headers and runs
// without a display).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "suite.h"

namespace torture {

namespace {

void* pluginModule = nullptr;

}  // namespace

void setPluginModule(void* module) { pluginModule = module; }

bool prepareCaseProcess(const Options&) { return true; }

// Runs body in a forked child and judges the case from how the child ended and from the Channel
// both processes share; the index argument is not used here. The parent polls every 5 ms until the
// child is reaped or limitSeconds pass, then reads the calls in progress and any result the child
// left behind.
CaseResult runIsolated(const Options&, size_t, unsigned limitSeconds,
                       const std::function<CaseResult()>& body) {
    CaseResult r;
    // An anonymous MAP_SHARED mapping stays shared across fork, so what the child writes here is
    // still readable after it dies or is killed.
    void* memory = mmap(nullptr, sizeof(Channel), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        r.crashed = true;
        r.crash = "no shared memory for the case";
        return r;
    }
    // The Channel is built in place inside the mapping and destroyed explicitly before munmap, so
    // each case starts from a fresh one.
    Channel* shared = new (memory) Channel();
    // Unflushed stdio buffers would be copied into the child and could then be written out twice,
    // once by each process.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The child points the suite at the shared channel before the case runs, so whatever it
        // records there is what callsInProgress reads in the parent.
        useChannel(shared);
        CaseResult mine = body();
        std::string text = encodeResult(mine);
        // A result text longer than the buffer is cut to the buffer's size, and decodeResult in
        // the parent sees only the cut text.
        const size_t n = std::min(text.size(), sizeof shared->result);
        std::memcpy(shared->result, text.data(), n);
        // The length is stored only after the bytes are copied, so a nonzero length means the text
        // is in place; the parent treats 0 as no result.
        shared->resultLength.store(static_cast<uint32_t>(n));
        // _exit skips atexit handlers, static destructors and stdio flushing in the child; status
        // 0 is what the parent reads as a normal end.
        _exit(0);
    }
    // With no child there is nothing to wait for, so only the mapping is released.
    if (child < 0) {
        munmap(memory, sizeof(Channel));
        r.crashed = true;
        r.crash = "fork failed";
        return r;
    }
    int status = 0;
    bool ended = false;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // WNOHANG makes waitpid return 0 while the child still runs; EINTR is retried, and any other
    // error leaves the loop with ended false, which is then handled like a hang.
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Only whole seconds are compared: with a limit of 10 and a start at 3.9 s the loop stops
        // at 13.0 s, after 9.1 s, so the wait lies between limit minus one and limit seconds, plus
        // one 5 ms sleep.
        if (now.tv_sec - start.tv_sec >= static_cast<time_t>(limitSeconds)) break;
        usleep(5000);
    }
    // Calls and result are read from the shared memory whichever way the child ended; a killed or
    // crashed child leaves its last calls there.
    const std::string calls = callsInProgress(*shared);
    const uint32_t length = shared->resultLength.load();
    // decodeResult fills r itself, so the child's own findings are kept and the crash or hang text
    // below is set on top of them.
    const bool complete =
        length && decodeResult(std::string(shared->result, length), &r);
    if (!ended) {
        // SIGKILL cannot be caught, and the blocking waitpid that follows reaps the child,
        // retrying on EINTR, so no zombie stays behind.
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        r.hung = true;
        r.crash = "did not finish in " + std::to_string(limitSeconds) + " s; " +
                  (calls.empty() ? std::string("no call into the plug-in was in progress")
                                 : "the call that did not return: " + calls);
        if (complete) r.crash += " (the case was done; the process did not end)";
    } else if (WIFSIGNALED(status)) {
        r.crashed = true;
        int sig = WTERMSIG(status);
        // strsignal turns the number into its readable name, for example "signal 11 (Segmentation
        // fault)" on Linux.
        r.crash = "signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.crashed = true;
        r.crash = "exit status " + std::to_string(WEXITSTATUS(status)) +
                  " (a sanitizer or the plug-in ended the process)";
    } else if (!complete) {
        r.crashed = true;
        r.crash = "ended without a result";
    }
    // A hang's text already names the calls, so they are added here only to a crash.
    if (r.crashed && !calls.empty()) r.crash += " in " + calls;
    shared->~Channel();
    munmap(memory, sizeof(Channel));
    return r;
}

// Names an address as file, offset from the file's load base and, when dladdr finds one, the
// nearest symbol; an address 0x1234 past the base of /usr/lib/libfoo.so gives "libfoo.so+0x1234",
// with the symbol in parentheses when known.
std::string describeAddress(void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return "an unknown address";
    const char* slash = std::strrchr(info.dli_fname, '/');
    char text[64];
    std::snprintf(text, sizeof text, "+0x%lx",
                  static_cast<unsigned long>(static_cast<char*>(address) -
                                             static_cast<char*>(info.dli_fbase)));
    std::string where = std::string(slash ? slash + 1 : info.dli_fname) + text;
    if (info.dli_sname) where += std::string(" (") + info.dli_sname + ")";
    return where;
}

// --- the real-time watch ---------------------------------------------------

namespace {

// Set by enterProcess and cleared by leaveProcess on the calling thread only; wrappers running on
// other threads, or outside those calls, record nothing.
thread_local bool insideProcess = false;
constexpr uint32_t kEventsKept = 64;
// Fixed storage indexed by eventCount: only the first kEventsKept calls are stored, while the
// count keeps rising past it, so readers must clamp it.
RealTimeEvent events[kEventsKept];
std::atomic<uint32_t> eventCount{0};

// Called from the wrappers below on any thread: records only while this
// thread is inside a process call, and allocates nothing itself.
void record(const char* function, void* caller) {
    if (!insideProcess) return;
    // fetch_add gives each caller its own index, so threads recording at the same time write
    // different slots; from the 65th call on only the count grows.
    uint32_t i = eventCount.fetch_add(1);
    if (i < kEventsKept) events[i] = RealTimeEvent{function, caller};
}

// The wrapper's return address lies inside the code that made the watched call, which is what
// describeAddress can later name.
#define CALLER __builtin_return_address(0)

extern "C" {
// Only the plug-in's relocation slots are redirected, so the calls these wrappers make to the real
// functions go through this program's own linkage and never come back into a wrapper.
void* watchMalloc(size_t n) { record("malloc", CALLER); return std::malloc(n); }
void* watchCalloc(size_t n, size_t m) { record("calloc", CALLER); return std::calloc(n, m); }
void* watchRealloc(void* p, size_t n) { record("realloc", CALLER); return std::realloc(p, n); }
// free and delete of a null pointer do nothing, so they are not recorded.
void watchFree(void* p) { if (p) record("free", CALLER); std::free(p); }
int watchMemalign(void** p, size_t a, size_t n) {
    record("posix_memalign", CALLER);
    return posix_memalign(p, a, n);
}
void* watchNew(size_t n) { record("operator new", CALLER); return ::operator new(n); }
void* watchNewArray(size_t n) { record("operator new[]", CALLER); return ::operator new[](n); }
void* watchNewNothrow(size_t n, const std::nothrow_t& t) {
    record("operator new", CALLER);
    return ::operator new(n, t);
}
void watchDelete(void* p) { if (p) record("operator delete", CALLER); ::operator delete(p); }
void watchDeleteArray(void* p) {
    if (p) record("operator delete[]", CALLER);
    ::operator delete[](p);
}
void watchDeleteSized(void* p, size_t n) {
    if (p) record("operator delete", CALLER);
    ::operator delete(p, n);
}
int watchMutexLock(pthread_mutex_t* m) {
    record("pthread_mutex_lock", CALLER);
    return pthread_mutex_lock(m);
}
int watchRwRead(pthread_rwlock_t* l) {
    record("pthread_rwlock_rdlock", CALLER);
    return pthread_rwlock_rdlock(l);
}
int watchRwWrite(pthread_rwlock_t* l) {
    record("pthread_rwlock_wrlock", CALLER);
    return pthread_rwlock_wrlock(l);
}
int watchCondWait(pthread_cond_t* c, pthread_mutex_t* m) {
    record("pthread_cond_wait", CALLER);
    return pthread_cond_wait(c, m);
}
int watchSemWait(sem_t* s) { record("sem_wait", CALLER); return sem_wait(s); }
int watchUsleep(useconds_t u) { record("usleep", CALLER); return usleep(u); }
int watchNanosleep(const timespec* a, timespec* b) {
    record("nanosleep", CALLER);
    return nanosleep(a, b);
}
unsigned watchSleep(unsigned s) { record("sleep", CALLER); return sleep(s); }
ssize_t watchWrite(int fd, const void* b, size_t n) { record("write", CALLER); return write(fd, b, n); }
ssize_t watchRead(int fd, void* b, size_t n) { record("read", CALLER); return read(fd, b, n); }
// A mode argument exists only when O_CREAT is set; it is read as int, the type a variadic argument
// of mode_t arrives as after promotion.
int watchOpen(const char* path, int flags, ...) {
    record("open", CALLER);
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open(path, flags, mode);
}
FILE* watchFopen(const char* path, const char* mode) { record("fopen", CALLER); return std::fopen(path, mode); }
size_t watchFwrite(const void* b, size_t n, size_t m, FILE* f) {
    record("fwrite", CALLER);
    return std::fwrite(b, n, m, f);
}
int watchPuts(const char* s) { record("puts", CALLER); return std::puts(s); }
int watchFputs(const char* s, FILE* f) { record("fputs", CALLER); return std::fputs(s, f); }
// A variadic call cannot be passed on as is, so the printf wrappers forward their arguments
// through vprintf and vfprintf.
int watchPrintf(const char* format, ...) {
    record("printf", CALLER);
    va_list args;
    va_start(args, format);
    int n = std::vprintf(format, args);
    va_end(args);
    return n;
}
int watchFprintf(FILE* f, const char* format, ...) {
    record("fprintf", CALLER);
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(f, format, args);
    va_end(args);
    return n;
}
}

// Pairs a symbol name, matched exactly against the module's dynamic string table, with the wrapper
// its slots are pointed at.
struct Hook {
    const char* name;
    void* wrapper;
};

// C++ operators are listed under their linker symbol names, since matching is by plain strcmp
// against the names stored in the module.
const Hook kHooks[] = {
    {"malloc", reinterpret_cast<void*>(watchMalloc)},
    {"calloc", reinterpret_cast<void*>(watchCalloc)},
    {"realloc", reinterpret_cast<void*>(watchRealloc)},
    {"free", reinterpret_cast<void*>(watchFree)},
    {"posix_memalign", reinterpret_cast<void*>(watchMemalign)},
    {"_Znwm", reinterpret_cast<void*>(watchNew)},
    {"_Znam", reinterpret_cast<void*>(watchNewArray)},
    {"_ZnwmRKSt9nothrow_t", reinterpret_cast<void*>(watchNewNothrow)},
    {"_ZdlPv", reinterpret_cast<void*>(watchDelete)},
    {"_ZdaPv", reinterpret_cast<void*>(watchDeleteArray)},
    {"_ZdlPvm", reinterpret_cast<void*>(watchDeleteSized)},
    {"pthread_mutex_lock", reinterpret_cast<void*>(watchMutexLock)},
    {"pthread_rwlock_rdlock", reinterpret_cast<void*>(watchRwRead)},
    {"pthread_rwlock_wrlock", reinterpret_cast<void*>(watchRwWrite)},
    {"pthread_cond_wait", reinterpret_cast<void*>(watchCondWait)},
    {"sem_wait", reinterpret_cast<void*>(watchSemWait)},
    {"usleep", reinterpret_cast<void*>(watchUsleep)},
    {"nanosleep", reinterpret_cast<void*>(watchNanosleep)},
    {"sleep", reinterpret_cast<void*>(watchSleep)},
    {"write", reinterpret_cast<void*>(watchWrite)},
    {"read", reinterpret_cast<void*>(watchRead)},
    {"open", reinterpret_cast<void*>(watchOpen)},
    {"fopen", reinterpret_cast<void*>(watchFopen)},
    {"fwrite", reinterpret_cast<void*>(watchFwrite)},
    {"puts", reinterpret_cast<void*>(watchPuts)},
    {"fputs", reinterpret_cast<void*>(watchFputs)},
    {"printf", reinterpret_cast<void*>(watchPrintf)},
    {"fprintf", reinterpret_cast<void*>(watchFprintf)},
};

#undef CALLER

}  // namespace

// A plain flag, not a depth: a leaveProcess ends recording on this thread even if an outer
// enterProcess is still open.
void enterProcess() { insideProcess = true; }
void leaveProcess() { insideProcess = false; }

// exchange(0) reads and resets the count in one step; with 70 calls and a capacity of 16, n is
// clamped to 64, 16 events are copied, and the other 48 are dropped since the count is now 0.
size_t takeRealTimeEvents(RealTimeEvent* out, size_t capacity) {
    uint32_t n = std::min(eventCount.exchange(0), kEventsKept);
    size_t taken = std::min<size_t>(n, capacity);
    std::memcpy(out, events, taken * sizeof(RealTimeEvent));
    return taken;
}

// Patches only on its first call; every later call returns that first verdict, and why is written
// only when watching is not possible, so setPluginModule has to come first.
bool watchRealTime(std::string* why) {
    static int state = 0;  // 0 not tried, 1 watching, -1 cannot
    static std::string reason;
    if (state == 0) {
#if defined(__x86_64__) && defined(__linux__)
        // The link map gives the load bias (l_addr) and the address of the module's dynamic
        // section (l_ld).
        link_map* map = nullptr;
        if (!pluginModule || dlinfo(pluginModule, RTLD_DI_LINKMAP, &map) != 0 || !map) {
            reason = "the module's link map is not available";
        } else {
            // Every slot through which the module calls a watched function,
            // found from its relocations, is pointed at the wrapper.
            const ElfW(Addr) base = map->l_addr;
            // A value below the load base is taken as relative to it and moved by base; one at or
            // above it is already an address in memory.
            auto at = [&](ElfW(Addr) a) { return a < base ? a + base : a; };
            const ElfW(Sym)* symbols = nullptr;
            const char* names = nullptr;
            const ElfW(Rela)* tables[2] = {nullptr, nullptr};
            size_t sizes[2] = {0, 0};
            // Collects the dynamic symbol and string tables and both relocation tables: the one
            // for call slots (DT_JMPREL) and the general one (DT_RELA).
            for (const ElfW(Dyn)* d = map->l_ld; d && d->d_tag != DT_NULL; ++d) {
                switch (d->d_tag) {
                    case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr)); break;
                    case DT_STRTAB: names = reinterpret_cast<const char*>(at(d->d_un.d_ptr)); break;
                    case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
                    case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
                    case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr)); break;
                    case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
                    default: break;
                }
            }
            const long page = sysconf(_SC_PAGESIZE);
            for (int t = 0; t < 2 && symbols && names; ++t) {
                // The byte size over the entry size gives the count: a DT_PLTRELSZ of 480 is 20
                // entries of 24 bytes.
                for (size_t i = 0; tables[t] && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
                    const ElfW(Rela)& r = tables[t][i];
                    const auto type = ELF64_R_TYPE(r.r_info);
                    // The three kinds that store a symbol's address into a slot: call slots,
                    // global offset table entries, and absolute 64-bit pointers, so calls through
                    // a function pointer the module took are covered too.
                    if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT &&
                        type != R_X86_64_64)
                        continue;
                    const auto symbol = ELF64_R_SYM(r.r_info);
                    // Symbol index 0 is the null symbol and has no name to match.
                    if (!symbol) continue;
                    const char* name = names + symbols[symbol].st_name;
                    for (const Hook& h : kHooks) {
                        if (std::strcmp(name, h.name) != 0) continue;
                        // r_offset is relative to the load base, so adding base gives the slot's
                        // address in memory.
                        void** slot = reinterpret_cast<void**>(base + r.r_offset);
                        // Rounded down to its page start: with 4096-byte pages a slot at ...5a38
                        // gives ...5000.
                        uintptr_t first = reinterpret_cast<uintptr_t>(slot) &
                                          ~static_cast<uintptr_t>(page - 1);
                        // The table may be read-only after relocation.
                        mprotect(reinterpret_cast<void*>(first), static_cast<size_t>(page) * 2,
                                 PROT_READ | PROT_WRITE);
                        *slot = h.wrapper;
                    }
                }
            }
            // A module that imports none of the watched names still counts as watched; only
            // missing tables make it fail.
            if (!symbols || !names) reason = "the module has no dynamic symbols";
        }
#else
        reason = "not on this system";
#endif
        state = reason.empty() ? 1 : -1;
    }
    if (state < 0 && why) *why = reason;
    return state > 0;
}

// --- resources ---------------------------------------------------------------

Resources measureResources() {
    Resources r;
    // Names starting with '.' are the "." and ".." entries; a process with the three standard
    // streams open lists them plus the listing's own descriptor.
    if (DIR* d = opendir("/proc/self/fd")) {
        long n = 0;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        r.handles = n - 1;  // the listing's own
    }
    // statm counts pages and its second field is the resident set: 2500 pages with 4096-byte pages
    // give 2500 × 4 = 10000 KiB; if reading fails, memoryKiB keeps its default.
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (statm >> size >> resident) r.memoryKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    return r;
}

// --- X11 parent window -----------------------------------------------------

namespace {

// The few libX11 calls the host needs, by their C signatures.
struct X11 {
    // The library handle is never closed, including in the destructor of X11Window.
    void* library = nullptr;
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    unsigned long (*defaultRoot)(void*) = nullptr;
    unsigned long (*createSimpleWindow)(void*, unsigned long, int, int, unsigned, unsigned,
                                        unsigned, unsigned long, unsigned long) = nullptr;
    int (*mapWindow)(void*, unsigned long) = nullptr;
    int (*resizeWindow)(void*, unsigned long, unsigned, unsigned) = nullptr;
    int (*destroyWindow)(void*, unsigned long) = nullptr;
    int (*pending)(void*) = nullptr;
    int (*nextEvent)(void*, void*) = nullptr;
    int (*sync)(void*, int) = nullptr;
    int (*queryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                     unsigned*) = nullptr;
    int (*free)(void*) = nullptr;
    int (*getGeometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*,
                       unsigned*, unsigned*) = nullptr;

    // Needs all 13 functions; the chain of && stops at the first one missing, and the error text
    // does not say which.
    bool load(std::string* error) {
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            *error = "libX11 is not available";
            return false;
        }
        bool ok = find(openDisplay, "XOpenDisplay") && find(closeDisplay, "XCloseDisplay") &&
                  find(defaultRoot, "XDefaultRootWindow") &&
                  find(createSimpleWindow, "XCreateSimpleWindow") &&
                  find(mapWindow, "XMapWindow") && find(resizeWindow, "XResizeWindow") &&
                  find(destroyWindow, "XDestroyWindow") && find(pending, "XPending") &&
                  find(nextEvent, "XNextEvent") && find(sync, "XSync") &&
                  find(queryTree, "XQueryTree") && find(free, "XFree") &&
                  find(getGeometry, "XGetGeometry");
        if (!ok) *error = "libX11 lacks a needed function";
        return ok;
    }

    template <typename F>
    bool find(F& f, const char* name) {
        // The dlsym result is cast to the exact pointer type of the member, so each call goes
        // through the C signature declared above, with void* for a display and unsigned long for a
        // window.
        f = reinterpret_cast<F>(dlsym(library, name));
        return f != nullptr;
    }
};

// Holds one display connection and one window; window 0 means none or already destroyed, and a
// null display means no connection.
class X11Window : public ParentWindow {
public:
    ~X11Window() override {
        destroy();
        if (display) x.closeDisplay(display);
        // libX11 stays loaded: a plug-in may still hold its own connection.
    }

    bool create(int width, int height, std::string* error) {
        if (!x.load(error)) return false;
        // A server still tearing down the last case's connections may turn
        // a new one away for a moment.
        for (int attempt = 0; attempt < 20 && !display; ++attempt) {
            if (attempt) usleep(100000);
            display = x.openDisplay(nullptr);
        }
        if (!display) {
            *error = "no X display (set DISPLAY)";
            return false;
        }
        // A child of the root window at 0,0 with border width 0 and both colours 0.
        window = x.createSimpleWindow(display, x.defaultRoot(display), 0, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      0, 0, 0);
        if (!window) {
            *error = "XCreateSimpleWindow failed";
            return false;
        }
        x.mapWindow(display, window);
        // With discard 0, XSync waits until the server has handled the map request, so the window
        // exists on the server before its handle is given out.
        x.sync(display, 0);
        return true;
    }

    // The X window id is carried in the pointer's value; it is not an address.
    void* handle() override { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

    void resize(int width, int height) override {
        if (!window) return;
        x.resizeWindow(display, window, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
        x.sync(display, 0);
    }

    void pump() override {
        if (!display) return;
        alignas(16) unsigned char event[192];  // larger than XEvent
        while (x.pending(display) > 0) x.nextEvent(display, event);
    }

    void destroy() override {
        // Setting window to 0 afterwards makes a second call, such as the one the destructor
        // makes, do nothing.
        if (!window) return;
        x.destroyWindow(display, window);
        x.sync(display, 0);
        window = 0;
    }

    // Counts only the direct children of the host window and takes its size from the first child
    // XQueryTree lists; topLevel is left at its default here.
    WindowCount countWindows() override {
        WindowCount count;
        if (!window) return count;
        // The sync makes the server finish this connection's pending requests before the tree is
        // queried.
        x.sync(display, 0);
        unsigned long root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!x.queryTree(display, window, &root, &parent, &children, &n)) return count;
        count.children = static_cast<int>(n);
        if (n && children) {
            int px = 0, py = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            if (x.getGeometry(display, children[0], &root, &px, &py, &w, &h, &border, &depth)) {
                count.childWidth = static_cast<int>(w);
                count.childHeight = static_cast<int>(h);
            }
        }
        // The child list is allocated by Xlib and freed with XFree; it may be null when there are
        // no children.
        if (children) x.free(children);
        return count;
    }

private:
    X11 x;
    void* display = nullptr;
    unsigned long window = 0;
};

}  // namespace

// A window that fails to come up is deleted with its unique_ptr, and its destructor closes any
// display it opened.
std::unique_ptr<ParentWindow> ParentWindow::create(int width, int height, std::string* error) {
    std::unique_ptr<X11Window> w(new X11Window);
    if (!w->create(width, height, error)) return nullptr;
    return w;
}

}  // namespace torture
