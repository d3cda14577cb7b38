// The plug-in DLL's editor as a host drives it: a window of the host's own,
// effEditOpen into it, idling at a host rate, and what the child window
// shows.
//   editor_host_tests PATH/TO/output.dll [gtest flags]
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "vsthost/editorwindow.h"
#include "vsthost/host.h"
#include "vsthost/screen.h"

namespace {

std::string pluginPath;

class PluginEditor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(library.load(pluginPath, &error)) << pluginPath << ": " << error;
        ASSERT_NE(host.instantiate(library.entry("VSTPluginMain")), nullptr);
        host.dispatch(effOpen);
        ASSERT_TRUE(window.create(340, 340, "editor test"));
    }
    void TearDown() override {
        host.close();
        window.destroy();
    }
    // The class every frame of the plug-in module uses.
    std::wstring frameClass() const {
        wchar_t name[64] = {};
        wsprintfW(name, L"Plugin%p",
                  static_cast<void*>(GetModuleHandleA(pluginPath.c_str())));
        return name;
    }
    std::wstring classOf(void* w) const {
        wchar_t name[64] = {};
        GetClassNameW(static_cast<HWND>(w), name, 64);
        return name;
    }
    vsthost::PluginLibrary library;
    vsthost::Host host;
    vsthost::EditorWindow window;
};

TEST_F(PluginEditor, AnnouncedOpenedIdledCapturedAndClosed) {
    EXPECT_EQ(host.effect->flags, 4145);
    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 4401);

    ASSERT_EQ(window.open(host), 1);
    EXPECT_EQ(window.editorRect[0], 0);
    EXPECT_EQ(window.editorRect[1], 0);
    EXPECT_EQ(window.editorRect[2], 340);
    EXPECT_EQ(window.editorRect[3], 340);
    std::vector<void*> children = window.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(classOf(children[0]), frameClass());
    RECT client;
    GetClientRect(static_cast<HWND>(children[0]), &client);
    EXPECT_EQ(client.right, 340);
    EXPECT_EQ(client.bottom, 340);

    host.dispatch(effMainsChanged, 0, 1);
    EXPECT_GE(window.run(host, 400, 30), 5);
    vsthost::Capture shown;
    ASSERT_TRUE(window.capture(shown));
    EXPECT_EQ(shown.width, 340);
    EXPECT_EQ(shown.height, 340);
    EXPECT_EQ(host.dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
    host.dispatch(effMainsChanged, 0, 0);

    void* first = children[0];
    window.close(host);
    EXPECT_TRUE(window.children().empty());
    EXPECT_FALSE(IsWindow(static_cast<HWND>(first)));
    window.close(host);  // a second close finds nothing to close

    // Open again: a new frame and window; a second open keeps one window.
    ASSERT_EQ(window.open(host), 1);
    ASSERT_EQ(window.open(host), 1);
    children = window.children();
    ASSERT_EQ(children.size(), 1u);
    window.run(host, 100, 30);
    window.close(host);
    EXPECT_TRUE(window.children().empty());
}

TEST_F(PluginEditor, ClosingTheEffectWithTheEditorOpenLeavesNoWindow) {
    ASSERT_EQ(window.open(host), 1);
    window.run(host, 200, 30);
    std::vector<void*> children = window.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(host.close(), 1);
    window.pump();
    EXPECT_TRUE(window.children().empty());
    EXPECT_FALSE(IsWindow(static_cast<HWND>(children[0])));
    WNDCLASSW info;
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleA(pluginPath.c_str()), frameClass().c_str(), &info));
}

// Opened while the effect is suspended, before any processing, the editor
// paints its screen; it keeps painting the same while other instances of
// the module are created and closed on another thread.
TEST_F(PluginEditor, PaintsBeforeAnyProcessingAndWhileOtherInstancesComeAndGo) {
    using namespace vsthost::screen;
    ASSERT_EQ(window.open(host), 1);
    window.run(host, 300, 30);
    vsthost::Capture before;
    ASSERT_TRUE(window.capture(before));
    EXPECT_GT(countIn(before, 0, 0, kSize, kSize, isBorderBlue), 0u);

    std::atomic<bool> done{false}, painting{false};
    std::atomic<int> made{0};
    std::thread churn([&] {
        while (!painting) Sleep(1);
        for (int k = 0; k < 30; ++k) {
            vsthost::Host other;
            if (!other.instantiate(library.entry("VSTPluginMain"))) continue;
            other.dispatch(effOpen);
            other.dispatch(effMainsChanged, 0, 1);
            other.dispatch(effMainsChanged, 0, 0);
            other.close();
            ++made;
        }
        done = true;
    });
    HWND child = static_cast<HWND>(window.children().at(0));
    do {
        InvalidateRect(child, nullptr, FALSE);  // painted all through
        window.run(host, 50, 30);
        painting = true;
    } while (!done);
    churn.join();
    EXPECT_EQ(made.load(), 30);
    window.run(host, 200, 30);
    vsthost::Capture after;
    ASSERT_TRUE(window.capture(after));
    // The same screen: the border and every light-blue row drawn. Pixels
    // are not compared one by one: the mouse lines follow a pointer that
    // other programs on the display may move.
    EXPECT_EQ(countIn(after, 0, 0, kSize, kSize, isBorderBlue),
              countIn(before, 0, 0, kSize, kSize, isBorderBlue));
    for (int y : kHeadingRows) {
        EXPECT_GE(countInRow(before, y, isLightBlue), kTextPixels) << y;
        EXPECT_GE(countInRow(after, y, isLightBlue), kTextPixels) << y;
    }
    window.close(host);
    EXPECT_TRUE(window.children().empty());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_host_tests PATH/TO/output.dll [gtest flags]\n");
        return 2;
    }
    pluginPath = argv[1];
    return RUN_ALL_TESTS();
}
