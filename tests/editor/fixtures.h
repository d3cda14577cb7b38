// Shared pieces of the editor tests: a client whose callbacks log and run
// what a test gives them, a shell with the toolkit editor, and a host window
// of the test's own that editors open into.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/cvest.h"
#include "shell/vestcallbacks.h"
#include "shell/vestclient.h"
#include "shell/vesteditorlink.h"

// The module with the test images, loaded by the toolkit tests' main.
namespace toolkit_test {
extern void* resourceModule;
}

namespace editor_test {

using toolkit_test::resourceModule;

struct Client {
    std::vector<std::string> log;
    // Run by the callbacks when set; onDraw is offered to the shell only
    // when draw is set at creation.
    std::function<void(CVeST*, double, double)> draw;
    std::function<void(CVeST*, double, double, int32_t)> mouseDown;
    std::function<void(CVeST*)> editorIdle;
    int32_t lastButtons = -1;
    double lastX = -1, lastY = -1;

    void add(const std::string& s) { log.push_back(s); }
    // How many log entries start with the prefix.
    size_t count(const std::string& prefix) const;
};

// A shell whose editor comes from the services the plug-in's load hook
// installs. The host callback answers the version request and counts the
// host idle requests.
struct Plugin {
    explicit Plugin(Client& client, bool withDraw = true, bool withEditor = true);
    ~Plugin();
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // effClose; the shell is gone afterwards.
    void close();
    AEffect* effect() const { return VeSTGetAEffect(shell); }

    CVeST* shell = nullptr;
    static int hostIdles;
};

// A visible top-level window with one child the editors open into.
class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static std::vector<HWND> childrenOf(HWND parent);
    static std::wstring frameClassName();
    static bool classRegistered();
    // Lets the windows paint what is pending.
    static void pump();

    static HWND topLevel;
    HWND host = nullptr;
    void* savedModule = nullptr;
};

}  // namespace editor_test
