/*
 * Shared fixtures for the editor tests. Client records every shell callback as a log string and
 * then runs the test's optional hook. Plugin builds a shell from that callback table and a
 * counting host callback, attaches a 340×340 editor, and ends it with effClose. EditorTest creates
 * one top-level window per suite and a child host window per test. SetUp points the platform
 * module handle at the test executable so the frame's window class is named after it, and TearDown
 * restores the saved handle.
 */
#include "fixtures.h"

#include "editor/editorservices.h"
#include "platform/module.h"

namespace editor_test {

int Plugin::hostIdles = 0;
HWND EditorTest::topLevel = nullptr;

size_t Client::count(const std::string& prefix) const {
    size_t n = 0;
    // compare is 0 only when the first prefix.size() characters equal the prefix; the bool adds 1
    // or 0. For example, "draw" counts "draw 340x340" but not "idle", and an empty prefix counts
    // every entry.
    for (const std::string& s : log) n += s.compare(0, prefix.size(), prefix) == 0;
    return n;
}

namespace {

// This returns the client pointer that the Plugin constructor passed to VeSTCreate.
Client* clientOf(CVeST* shell) { return static_cast<Client*>(VeSTGetClient(shell)); }

intptr_t VST_CALL hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Every other opcode answers 0; idle requests are only counted, so idleWork tests can see
    // whether the host was asked.
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterIdle) ++Plugin::hostIdles;
    return 0;
}

VeSTCallbacks tableFor(bool withDraw) {
    VeSTCallbacks t{};
    t.onDestroy = [](CVeST* s) { clientOf(s)->add("destroy"); };
    t.onEditorIdle = [](CVeST* s) {
        Client* c = clientOf(s);
        c->add("idle");
        if (c->editorIdle) c->editorIdle(s);
    };
    // Without withDraw, onDraw stays null and the shell is offered no draw handler.
    if (withDraw)
        t.onDraw = [](CVeST* s, double w, double h) {
            Client* c = clientOf(s);
            // Sizes are truncated to int, so 340.0 by 340.0 logs "draw 340x340".
            c->add("draw " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
            if (c->draw) c->draw(s, w, h);
        };
    t.onMouseDown = [](CVeST* s, double x, double y, int32_t b) {
        Client* c = clientOf(s);
        c->add("down");
        c->lastX = x, c->lastY = y, c->lastButtons = b;
        if (c->mouseDown) c->mouseDown(s, x, y, b);
    };
    t.onMouseUp = [](CVeST* s, double x, double y, int32_t b) {
        Client* c = clientOf(s);
        c->add("up");
        c->lastX = x, c->lastY = y, c->lastButtons = b;
    };
    t.onMouseMove = [](CVeST* s, double x, double y, int32_t b) {
        Client* c = clientOf(s);
        c->add("move");
        c->lastX = x, c->lastY = y, c->lastButtons = b;
    };
    t.onKeyPress = [](CVeST* s, int32_t, uint8_t, uint8_t) { clientOf(s)->add("key"); };
    t.onKeyRelease = [](CVeST* s, int32_t, uint8_t, uint8_t) { clientOf(s)->add("keyup"); };
    return t;
}

}  // namespace

Plugin::Plugin(Client& client, bool withDraw, bool withEditor) {
    VeSTInstallEditorServices(velmarchEditorServices());
    VeSTCallbacks table = tableFor(withDraw);
    // The client is kept by address; it must outlive the Plugin, because close still logs
    // "destroy" into it.
    shell = VeSTCreate(&client, &table, hostCallback, 1, 1);
    if (shell && withEditor) VeSTCreateEditor(shell, 340, 340);
}

Plugin::~Plugin() { close(); }

intptr_t Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    AEffect* e = effect();
    return e ? e->dispatcher(e, opcode, index, value, ptr, opt) : 0;
}

void Plugin::close() {
    if (!shell) return;
    // Clearing the shell turns later close calls, including the destructor's, into no-ops.
    dispatch(effClose);
    shell = nullptr;
}

void EditorTest::SetUpTestSuite() {
    topLevel = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 60, 60, 400, 400,
                               nullptr, nullptr, nullptr, nullptr);
}

void EditorTest::TearDownTestSuite() {
    DestroyWindow(topLevel);
    topLevel = nullptr;
}

void EditorTest::SetUp() {
    // The frame names its class after the module, as the plug-in's would be.
    savedModule = platformModuleHandle();
    platformSetModuleHandle(GetModuleHandleW(nullptr));
    // An ASSERT here ends the test before any window is made if the suite's window failed.
    ASSERT_NE(topLevel, nullptr);
    host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 400, topLevel,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
}

void EditorTest::TearDown() {
    if (host) DestroyWindow(host);
    platformSetModuleHandle(savedModule);
}

std::vector<HWND> EditorTest::childrenOf(HWND parent) {
    std::vector<HWND> list;
    // This collects only direct children, in z-order.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    return list;
}

std::wstring EditorTest::frameClassName() {
    wchar_t name[64] = {};
    wsprintfW(name, L"Plugin%p", static_cast<void*>(GetModuleHandleW(nullptr)));
    return name;
}

bool EditorTest::classRegistered() {
    WNDCLASSW info;
    return GetClassInfoW(GetModuleHandleW(nullptr), frameClassName().c_str(), &info) != 0;
}

void EditorTest::pump() {
    MSG msg;
    // Drains what is queued without blocking.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace editor_test
