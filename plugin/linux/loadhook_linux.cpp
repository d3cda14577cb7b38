// The library's load hook on Linux: when the host's dlopen maps velmarch.so,
// the constructor installs the editor services, so effects created from then
// on get the editor; the destructor takes them back out before dlclose
// unmaps the code they point into. Both run on the thread that calls dlopen
// or dlclose, under the loader's lock, before any entry point is called and
// after the last one returned: they must neither load libraries nor wait.
//
// Unlike DllMain, the hook records no module handle: the only one Linux has
// is what the host's dlopen answered, which the library never sees, and
// taking one of its own (dlopen of itself) would keep it loaded past the
// host's dlclose. Without a recorded handle the platform layer finds this
// library's file through the address of its own code, which is the same
// file.
#include "shell/vesteditorlink.h"

#ifdef VELMARCH_HAS_EDITOR
#include "editor/editorservices.h"
#endif

namespace {

__attribute__((constructor)) void velmarchLoad() {
#ifdef VELMARCH_HAS_EDITOR
    VeSTInstallEditorServices(velmarchEditorServices());
#endif
}

__attribute__((destructor)) void velmarchUnload() { VeSTInstallEditorServices(nullptr); }

}  // namespace
