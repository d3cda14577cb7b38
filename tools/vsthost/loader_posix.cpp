#include <dlfcn.h>

#include "host.h"

namespace vsthost {

bool PluginLibrary::load(const std::string& path, std::string* error) {
    // A bare name would make dlopen search the library path; the caller
    // means a file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* why = dlerror();
        *error = why ? why : "dlopen failed";
    }
    return module != nullptr;
}

EntryProc PluginLibrary::entry(const char* name) const {
    if (!module) return nullptr;
    return reinterpret_cast<EntryProc>(dlsym(module, name));
}

PluginLibrary::~PluginLibrary() {
    if (module) dlclose(module);
}

}  // namespace vsthost
