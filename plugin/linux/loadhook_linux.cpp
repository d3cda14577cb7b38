// The library's load hook on Linux: when the host's dlopen maps velmarch.so,
// the constructor records where the library sits (the module handle that
// module-relative paths and per-module names use) and installs the editor
// services, so effects created from then on get the editor; the destructor
// takes them back out before dlclose unmaps the code they point into. Both
// run on the thread that calls dlopen or dlclose, under the loader's lock,
// before any entry point is called and after the last one returned: they
// must neither load libraries nor wait.
#include <dlfcn.h>

#include "platform/module.h"
#include "shell/vestdraw.h"

#ifdef VELMARCH_HAS_EDITOR
#include "editor/editorservices.h"
#endif

namespace {

// The base address this library was mapped at identifies it the way a
// Windows module handle does; dladdr on one of our own functions finds it.
void* ownBaseAddress() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ownBaseAddress), &info) && info.dli_fbase)
        return info.dli_fbase;
    return nullptr;
}

__attribute__((constructor)) void velmarchLoad() {
    platformSetModuleHandle(ownBaseAddress());
#ifdef VELMARCH_HAS_EDITOR
    VeSTInstallEditorServices(velmarchEditorServices());
#endif
}

__attribute__((destructor)) void velmarchUnload() {
    VeSTInstallEditorServices(nullptr);
    platformSetModuleHandle(nullptr);
}

}  // namespace
