// The library's load hook: records the module handle for every reason code,
// so resource loading and module-relative paths work from the first call,
// and at load installs the editor services, so effects created from now on
// get the toolkit editor. The loader lock is held: nothing here may load
// libraries or wait.
#include <windows.h>

#include "editor/editorservices.h"
#include "platform/module.h"
#include "shell/vesteditorlink.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    platformSetModuleHandle(instance);
    if (reason == DLL_PROCESS_ATTACH) VeSTInstallEditorServices(velmarchEditorServices());
    if (reason == DLL_PROCESS_DETACH) VeSTInstallEditorServices(nullptr);
    return TRUE;
}
