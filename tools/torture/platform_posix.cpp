// POSIX side of the suite: each case runs in a child process, so a plug-in
// that crashes or hangs costs one case, and the editor's parent is an X11
// window (libX11 is opened at run time, so the suite needs no X headers and
// runs without a display).
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "suite.h"

namespace torture {

namespace {

std::string oneLine(std::string s) {
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

std::string encode(const CaseResult& r) {
    std::ostringstream out;
    out << static_cast<int>(r.outcome) << ' ' << r.calls << ' ' << r.invariantsBroken << ' '
        << r.bytesLost << '\n';
    for (const auto& f : r.failures) out << "F " << oneLine(f) << '\n';
    for (const auto& n : r.notes) out << "N " << oneLine(n) << '\n';
    if (!r.skipReason.empty()) out << "S " << oneLine(r.skipReason) << '\n';
    out << "END\n";
    return out.str();
}

bool decode(const std::string& text, CaseResult* r) {
    std::istringstream in(text);
    int outcome = 0;
    if (!(in >> outcome >> r->calls >> r->invariantsBroken >> r->bytesLost)) return false;
    r->outcome = static_cast<Outcome>(outcome);
    std::string line;
    std::getline(in, line);
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "END") {
            ended = true;
            break;
        }
        if (line.size() < 2) continue;
        std::string body = line.substr(2);
        if (line[0] == 'F') r->failures.push_back(body);
        if (line[0] == 'N') r->notes.push_back(body);
        if (line[0] == 'S') r->skipReason = body;
    }
    return ended;
}

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void setCurrentCase(const std::string&) {}

CaseResult runContained(const std::function<CaseResult()>& body, const std::string&,
                        unsigned limitSeconds, bool* crashed, std::string* why) {
    *crashed = false;
    int fds[2];
    if (pipe(fds) != 0) {
        *crashed = true;
        *why = "no pipe for the case";
        return CaseResult{};
    }
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        alarm(limitSeconds);
        CaseResult r = body();
        writeAll(fds[1], encode(r));
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        *crashed = true;
        *why = "fork failed";
        return CaseResult{};
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    CaseResult r;
    bool complete = decode(text, &r);
    if (WIFSIGNALED(status)) {
        *crashed = true;
        int sig = WTERMSIG(status);
        *why = sig == SIGALRM ? std::string("did not finish in time")
                              : "signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *crashed = true;
        *why = "exit status " + std::to_string(WEXITSTATUS(status)) +
               " (a sanitizer or the plug-in ended the process)";
    } else if (!complete) {
        *crashed = true;
        *why = "ended without a result";
    }
    return r;
}

// --- X11 parent window -----------------------------------------------------

namespace {

// The few libX11 calls the host needs, by their C signatures.
struct X11 {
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
                  find(nextEvent, "XNextEvent") && find(sync, "XSync");
        if (!ok) *error = "libX11 lacks a needed function";
        return ok;
    }

    template <typename F>
    bool find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(library, name));
        return f != nullptr;
    }
};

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
        window = x.createSimpleWindow(display, x.defaultRoot(display), 0, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      0, 0, 0);
        if (!window) {
            *error = "XCreateSimpleWindow failed";
            return false;
        }
        x.mapWindow(display, window);
        x.sync(display, 0);
        return true;
    }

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
        if (!window) return;
        x.destroyWindow(display, window);
        x.sync(display, 0);
        window = 0;
    }

private:
    X11 x;
    void* display = nullptr;
    unsigned long window = 0;
};

}  // namespace

std::unique_ptr<ParentWindow> ParentWindow::create(int width, int height, std::string* error) {
    std::unique_ptr<X11Window> w(new X11Window);
    if (!w->create(width, height, error)) return nullptr;
    return w;
}

}  // namespace torture
