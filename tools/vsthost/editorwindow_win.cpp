/*
 * Windows side of the editor window. It registers one window class whose procedure gives every
 * message default handling and creates a fixed-size top-level window whose HWND is passed to the
 * plug-in with effEditOpen. After create, open and close act, each drains the calling thread's
 * message queue through pump. run interleaves draining, effEditIdle at a fixed period and short
 * waits. Captures copy a child window's client pixels through a 32-bit DIB section as 0x00RRGGBB
 * words, and savePng makes them opaque and writes them with the GDI+ PNG encoder, starting and
 * stopping GDI+ around each save.
 */
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "editorwindow.h"

namespace vsthost {

namespace {

const wchar_t kClassName[] = L"VsthostEditorWindow";

// Every message gets default handling; the host window paints only its gray class background.
LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers once per process: the static flag skips later calls, and a class already registered
// under this name also counts as success.
bool registerClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = kClassName;
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

}  // namespace

EditorWindow::~EditorWindow() { destroy(); }

bool EditorWindow::create(int clientWidth, int clientHeight, const char* title) {
    // A second create on a live window keeps it and answers true; a failed registration answers
    // false without creating anything.
    if (window || !registerClass()) return window != nullptr;
    RECT r = {0, 0, clientWidth, clientHeight};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Grows the rectangle by this style's caption and frame so the client area, not the outer
    // window, gets the requested size; CreateWindowExW then receives the outer width and height.
    AdjustWindowRect(&r, style, FALSE);
    // Widens each byte to one wide character, so the title is taken byte for byte; a null title
    // gives an empty one.
    std::wstring wideTitle(title ? title : "", title ? title + std::strlen(title) : nullptr);
    HWND w = CreateWindowExW(0, kClassName, wideTitle.c_str(), style | WS_VISIBLE, 40, 40,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    window = w;
    if (w) {
        UpdateWindow(w);
        // Drains the creation and first-paint messages so the window is shown before an editor
        // opens into it.
        pump();
    }
    return w != nullptr;
}

void EditorWindow::destroy() {
    if (window) DestroyWindow(static_cast<HWND>(window));
    window = nullptr;
}

intptr_t EditorWindow::open(Host& host) {
    ERect* rect = nullptr;
    // The plug-in answers by storing a pointer to its own rectangle through &rect; when it stores
    // none, editorRect keeps its earlier values.
    host.dispatch(effEditGetRect, 0, 0, &rect);
    if (rect) {
        editorRect[0] = rect->top;
        editorRect[1] = rect->left;
        editorRect[2] = rect->bottom;
        editorRect[3] = rect->right;
    }
    // The parent HWND goes in ptr; the pump afterwards lets the windows the editor just made
    // handle their first messages.
    intptr_t opened = host.dispatch(effEditOpen, 0, 0, window);
    pump();
    return opened;
}

intptr_t EditorWindow::close(Host& host) {
    intptr_t result = host.dispatch(effEditClose);
    pump();
    return result;
}

void EditorWindow::pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int EditorWindow::run(Host& host, int milliseconds, int idleRate) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    // At the default rate of 30 the period is 1000000 / 30 = 33333 microseconds. nextIdle starts
    // at now, so the first idle goes out on the first pass, and because it advances by the period,
    // a loop that falls behind sends idles on consecutive passes until it catches up.
    const auto period = idleRate > 0 ? std::chrono::microseconds(1000000 / idleRate)
                                     : std::chrono::microseconds(0);
    auto nextIdle = clock::now();
    int idles = 0;
    while (clock::now() < end) {
        pump();
        if (idleRate > 0 && clock::now() >= nextIdle) {
            host.dispatch(effEditIdle);
            ++idles;
            nextIdle += period;
        }
        // Waits at most 1 ms, returning early when input arrives for this thread, so the loop does
        // not spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    // One last drain for anything the final idle posted.
    pump();
    return idles;
}

// Lists children in z-order, topmost first: GW_CHILD gives the top child and GW_HWNDNEXT the one
// below each; capture takes the first.
std::vector<void*> EditorWindow::children() const {
    std::vector<void*> list;
    if (!window) return list;
    // Direct children only.
    for (HWND c = GetWindow(static_cast<HWND>(window), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        list.push_back(c);
    return list;
}

bool EditorWindow::capture(Capture& out) const {
    std::vector<void*> list = children();
    return !list.empty() && captureWindow(list.front(), out);
}

bool EditorWindow::captureWindow(void* handle, Capture& out) {
    HWND w = static_cast<HWND>(handle);
    RECT r;
    if (!w || !GetClientRect(w, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC source = GetDC(w);
    if (!source) return false;
    // The blit target is a 32-bit DIB section in a memory DC, whose bits pointer gives direct
    // access to rows packed without padding.
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        ok = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
        // Completes pending GDI drawing so the blit is in the DIB's memory before the bits are
        // read.
        GdiFlush();
        SelectObject(memory, old);
        if (ok) {
            out.width = width;
            out.height = height;
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            out.pixels.assign(p, p + static_cast<size_t>(width) * height);
            // BI_RGB pixels sit in memory as blue, green, red, unused, which read as a
            // little-endian word put red in bits 16 to 23; clearing the top byte leaves exactly
            // 0x00RRGGBB.
            for (uint32_t& px : out.pixels) px &= 0x00FFFFFFu;
        }
    }
    // The DIB was deselected above, so it can be deleted before its DC.
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(w, source);
    return ok;
}

bool savePng(const Capture& capture, const std::string& path) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    if (capture.width <= 0 || capture.height <= 0) return false;
    // GDI+ is started for each save and shut down before returning, so no GDI+ state outlives the
    // call.
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = nullptr;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) return false;
    bool saved = false;
    {
        std::vector<uint32_t> opaque(capture.pixels);
        // Captures hold a zero top byte, which 32bppARGB reads as fully transparent; setting it
        // makes every pixel opaque in the PNG.
        for (uint32_t& px : opaque) px |= 0xFF000000u;
        GpBitmap* bitmap = nullptr;
        // The stride is width * 4 since capture rows are packed; the bitmap is made over opaque's
        // memory, so opaque is kept until the bitmap is disposed.
        GdipCreateBitmapFromScan0(capture.width, capture.height, capture.width * 4,
                                  PixelFormat32bppARGB, reinterpret_cast<BYTE*>(opaque.data()),
                                  &bitmap);
        UINT count = 0, bytes = 0;
        // The encoder list has variable length: this first call answers the count and byte size,
        // and the second fills a buffer of that size.
        GdipGetImageEncodersSize(&count, &bytes);
        std::vector<unsigned char> buffer(bytes);
        auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
        if (bitmap && count && GdipGetImageEncoders(count, bytes, encoders) == Ok) {
            for (UINT i = 0; i < count; ++i) {
                // The PNG encoder is picked by MIME type; when none matches, saved stays false.
                if (std::wcscmp(encoders[i].MimeType, L"image/png") != 0) continue;
                std::wstring widePath(path.begin(), path.end());
                saved = GdipSaveImageToFile(bitmap, widePath.c_str(), &encoders[i].Clsid,
                                            nullptr) == Ok;
                break;
            }
        }
        if (bitmap) GdipDisposeImage(bitmap);
    }
    GdiplusShutdown(token);
    return saved;
}

}  // namespace vsthost
