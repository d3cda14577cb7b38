// Windows side of the suite: cases run in this process, and a crash is
// reported with the case it happened in before the process ends; the
// editor's parent is a top-level window of the host's own class.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "suite.h"

namespace torture {

namespace {

char currentCase[256] = "";

// Any thread, after a fault nothing caught: names the case and ends the
// process with a status the runner reports.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    unsigned long code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    std::fprintf(stdout,
                 "FAIL  %s\n      - crashed: exception 0x%08lX\n\ncrashes: 1\nresult: FAIL\n",
                 currentCase, code);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const char* const kWindowClass = "TortureHostParent";

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class Win32Window : public ParentWindow {
public:
    explicit Win32Window(HWND window) : window(window) {}
    ~Win32Window() override { destroy(); }

    void* handle() override { return window; }

    void resize(int width, int height) override {
        if (!window) return;
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void pump() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    void destroy() override {
        if (!window) return;
        DestroyWindow(window);
        window = nullptr;
        pump();
    }

private:
    HWND window;
};

}  // namespace

void setCurrentCase(const std::string& label) {
    std::strncpy(currentCase, label.c_str(), sizeof currentCase - 1);
    currentCase[sizeof currentCase - 1] = 0;
}

CaseResult runContained(const std::function<CaseResult()>& body, const std::string& label,
                        unsigned, bool* crashed, std::string* why) {
    static bool installed = false;
    if (!installed) {
        SetUnhandledExceptionFilter(reportCrash);
        // No dialog box stops an unattended run.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        installed = true;
    }
    setCurrentCase(label);
    *crashed = false;
    why->clear();
    return body();
}

std::unique_ptr<ParentWindow> ParentWindow::create(int width, int height, std::string* error) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (!GetClassInfoA(instance, kWindowClass, &existing)) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassA(&wc)) {
            *error = "RegisterClass failed, error " + std::to_string(GetLastError());
            return nullptr;
        }
    }
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, kWindowClass, "torture host", WS_OVERLAPPEDWINDOW, 20, 20,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance,
                                  nullptr);
    if (!window) {
        *error = "CreateWindowEx failed, error " + std::to_string(GetLastError());
        return nullptr;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    std::unique_ptr<Win32Window> w(new Win32Window(window));
    w->pump();
    return w;
}

}  // namespace torture
