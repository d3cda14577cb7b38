// The editor tests take the path of the module with the test images as
// their first argument. The editor services are installed as the plug-in's
// load hook installs them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "editor/editorservices.h"
#include "fixtures.h"

namespace editor_test {
void* resourceModule = nullptr;
}

namespace {
// A crash ends the program at once instead of waiting for a debugger.
LONG WINAPI endOnCrash(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "crash: exception 0x%08lx\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(endOnCrash);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_tests RESOURCE-DLL [gtest options]\n");
        return 2;
    }
    editor_test::resourceModule = LoadLibraryA(argv[1]);
    if (!editor_test::resourceModule) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    VeSTInstallEditorServices(velmarchEditorServices());
    return RUN_ALL_TESTS();
}
