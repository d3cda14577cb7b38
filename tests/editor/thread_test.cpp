// The editor under hosts that use more than one thread: OLE kept per
// thread, a close or idle from a thread that does not own the window, two
// editors on two GUI threads at once, a window the host destroys first, and
// what many opens and closes leave behind.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "editor/cvesteditor.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/olesession.h"
#include "fixtures.h"

namespace editor_test {
namespace {

CVeSTEditor* editorOf(const Plugin& p) { return dynamic_cast<CVeSTEditor*>(p.shell->getEditor()); }

void pumpThread() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the work on a thread of its own while this one keeps handling its
// messages, as a host's GUI thread does.
void onOtherThread(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        work();
        done = true;
    });
    while (!done) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpThread();
    }
    other.join();
    pumpThread();
}

// OLE that keeps, per thread, how many initialisations are still to be
// given back and how many were made there at all.
struct ThreadOle {
    static std::mutex lock;
    static std::map<DWORD, int> open;
    static std::map<DWORD, int> made;
    ThreadOle() {
        open.clear();
        made.clear();
        VSTGUI::OleSession::useFunctions(
            [] {
                std::lock_guard<std::mutex> hold(lock);
                ++open[GetCurrentThreadId()];
                ++made[GetCurrentThreadId()];
                return int32_t(S_OK);
            },
            [] {
                std::lock_guard<std::mutex> hold(lock);
                --open[GetCurrentThreadId()];
            });
    }
    ~ThreadOle() { VSTGUI::OleSession::useFunctions(nullptr, nullptr); }
};
std::mutex ThreadOle::lock;
std::map<DWORD, int> ThreadOle::open;
std::map<DWORD, int> ThreadOle::made;

TEST_F(EditorTest, OleIsInitialisedAndGivenBackOnTheEditorsThreadOnly) {
    ThreadOle ole;
    Client c;
    Plugin* p = nullptr;
    DWORD loader = 0;
    std::thread([&] {
        loader = GetCurrentThreadId();
        p = new Plugin(c);
    }).join();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->dispatch(effEditOpen, 0, 0, host), 1);
    p->dispatch(effEditClose);
    ASSERT_EQ(p->dispatch(effEditOpen, 0, 0, host), 1);
    HWND window = childrenOf(host).at(0);
    onOtherThread([&] { delete p; });  // effClose elsewhere, the editor open
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(ThreadOle::made.count(loader), 0u);
    EXPECT_EQ(ThreadOle::made[GetCurrentThreadId()], 4);  // editor and frame, twice
    for (const auto& entry : ThreadOle::open) EXPECT_EQ(entry.second, 0) << entry.first;
}

TEST_F(EditorTest, ACloseOrIdleFromAnotherThreadRunsOnTheWindowsThread) {
    Client c;
    Plugin p(c);
    DWORD idleThread = 0;
    c.editorIdle = [&](CVeST*) { idleThread = GetCurrentThreadId(); };
    uint32_t notes = VSTGUI::foreignThreadNotes();
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    HWND window = childrenOf(host).at(0);
    EXPECT_EQ(editorOf(p)->guiThread(), GetCurrentThreadId());

    onOtherThread([&] { p.dispatch(effEditIdle); });
    EXPECT_EQ(idleThread, GetCurrentThreadId());
    onOtherThread([&] { p.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f); });
    onOtherThread([&] {
        auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        CallWindowProcW(procedure, window, WM_NULL, 0, 0);
    });
    EXPECT_EQ(VSTGUI::foreignThreadNotes(), notes + 3);

    onOtherThread([&] { p.dispatch(effEditClose); });
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(childrenOf(host).empty());
    EXPECT_EQ(editorOf(p)->getFrame(), nullptr);
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(VSTGUI::foreignThreadNotes(), notes + 4);

    // Reopened and closed on its own thread: nothing said.
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    p.dispatch(effEditIdle);
    SendMessageW(childrenOf(host).at(0), WM_NULL, 0, 0);
    p.dispatch(effEditClose);
    EXPECT_EQ(VSTGUI::foreignThreadNotes(), notes + 4);
}

TEST_F(EditorTest, AHostWindowDestroyedFirstLeavesNoHandleInTheFrame) {
    Client c;
    Plugin p(c);
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    VSTGUI::CFrame* frame = editorOf(p)->getFrame();
    ASSERT_NE(frame->getWindow(), nullptr);
    DestroyWindow(host);
    host = nullptr;
    EXPECT_EQ(frame->getWindow(), nullptr);
    EXPECT_FALSE(frame->isWindowOpen());
    // The class is still counted for the frame until it goes.
    EXPECT_TRUE(classRegistered());
    p.dispatch(effEditClose);
    EXPECT_FALSE(classRegistered());
}

// Each thread makes its own host window and instance, opens, paints with
// text and closes its editor many times, while the other does the same.
TEST_F(EditorTest, EditorsOnTwoThreadsPaintAndCloseWithoutTouchingEachOther) {
    const int32_t systemFontReferences = VSTGUI::kFontSystem->getNbReference();
    std::atomic<int> failedOpens{0}, draws{0};
    auto gui = [&] {
        HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                                   nullptr, nullptr, nullptr, nullptr);
        Client c;
        c.draw = [&](CVeST* s, double, double) {
            VeSTSetFont(s, "Arial", 12, 0);
            VeSTDrawTextAt(s, "threads", 10, 20, 0);
            ++draws;
        };
        for (int round = 0; round < 150; ++round) {
            Plugin p(c);
            if (p.dispatch(effEditOpen, 0, 0, top) != 1) {
                ++failedOpens;
                continue;
            }
            editorOf(p)->paintEditor(nullptr);
            p.dispatch(effEditIdle);
            if (round % 2) p.dispatch(effEditClose);  // else effClose closes it
        }
        DestroyWindow(top);
    };
    std::thread first(gui), second(gui);
    first.join();
    second.join();
    EXPECT_EQ(failedOpens.load(), 0);
    EXPECT_GE(draws.load(), 300);
    EXPECT_EQ(VSTGUI::kFontSystem->getNbReference(), systemFontReferences);
    EXPECT_EQ(VSTGUI::GdiplusHolder, nullptr);
    EXPECT_FALSE(classRegistered());
}

// Blocks in use on the process heap, where GDI+ keeps its objects.
size_t processHeapBlocks() {
    HANDLE heap = GetProcessHeap();
    size_t blocks = 0;
    if (!HeapLock(heap)) return 0;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++blocks;
    HeapUnlock(heap);
    return blocks;
}

bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The process's GDI objects. Wine answers GetGuiResources with 0, but it
// finds an object by the index in the low word of its handle alone, so
// every index is asked for its object's type.
size_t gdiObjects() {
    if (!underWine()) return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    size_t objects = 0;
    for (uintptr_t index = 1; index <= 0xffff; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++objects;
    return objects;
}

BOOL CALLBACK countChildWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<size_t*>(count);
    return TRUE;
}

BOOL CALLBACK countTopWindow(HWND top, LPARAM count) {
    ++*reinterpret_cast<size_t*>(count);
    EnumChildWindows(top, countChildWindow, count);
    return TRUE;
}

// The process's USER objects; under Wine the windows there are, which are
// the only ones the editor makes (its class is checked on its own).
size_t userObjects() {
    if (!underWine()) return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    size_t windows = 0;
    EnumWindows(countTopWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

TEST_F(EditorTest, TwoHundredOpensAndClosesLeaveNoObjectBehind) {
    Client c;
    c.draw = [](CVeST* s, double, double) {
        VeSTSetFont(s, "Arial", 12, 0);
        VeSTSetFont(s, "Arial", 14, 1);
        VeSTDrawTextAt(s, "objects", 10, 20, 0);
    };
    Plugin p(c);
    auto openPaintClose = [&] {
        ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
        UpdateWindow(childrenOf(host).at(0));
        editorOf(p)->paintEditor(nullptr);
        p.dispatch(effEditClose);
    };
    openPaintClose();  // the first run makes what stays for the process
    ASSERT_EQ(editorOf(p)->fontCache().size(), 2u);
    const size_t gdi = gdiObjects(), user = userObjects(), heapBlocks = processHeapBlocks();
    ASSERT_GT(gdi, 0u);
    ASSERT_GT(user, 0u);
    for (int k = 0; k < 200; ++k) openPaintClose();
    EXPECT_EQ(gdiObjects(), gdi);
    EXPECT_EQ(userObjects(), user);
    EXPECT_EQ(processHeapBlocks(), heapBlocks);
    // The cached fonts gave their GDI+ fonts (blocks on the process heap)
    // back before GDI+ ended.
    EXPECT_EQ(VSTGUI::GdiplusHolder, nullptr);
    EXPECT_FALSE(VSTGUI::kFontSystem->hasPlatformFont());
    editor::FontCache& fonts = editorOf(p)->fontCache();
    for (const char* face : {"Arial"}) {
        EXPECT_FALSE(fonts.find(face, 12, 0)->hasPlatformFont());
        EXPECT_FALSE(fonts.find(face, 14, 1)->hasPlatformFont());
    }
    EXPECT_EQ(fonts.size(), 2u);
}

// The window's thread does not answer for the few seconds the close waits.
TEST_F(EditorTest, ACloseFromAnotherThreadWhileTheWindowsThreadHangsLeavesAnInertWindow) {
    Client c;
    Plugin p(c);
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    HWND window = childrenOf(host).at(0);
    // This thread does not handle messages while the other closes.
    std::thread([&] { p.dispatch(effEditClose); }).join();
    EXPECT_EQ(editorOf(p)->getFrame(), nullptr);
    ASSERT_TRUE(IsWindow(window));
    size_t logged = c.log.size();
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_EQ(c.log.size(), logged);  // nothing reaches the closed editor
    pumpThread();                      // the window closes itself on its thread
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(childrenOf(host).empty());
    // The class outlived the count while the window used it; the next
    // frame to go takes it away.
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, host), 1);
    p.dispatch(effEditClose);
    EXPECT_FALSE(classRegistered());
}

}  // namespace
}  // namespace editor_test
