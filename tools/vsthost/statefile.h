// The state modes of the command-line host, for comparing plug-in builds:
// one saves a fresh instance's state chunk to a file after setting chosen
// parameters, the other restores a chunk file into a fresh instance; both
// then print every parameter (value, bits, name, display and label), so the
// prints of two builds can be compared line by line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host.h"

namespace vsthost {

// "INDEX=VALUE", VALUE normalised (0 to 1). False for anything else.
bool parseParameterSetting(const char* text, std::pair<int, float>* setting);

// Answer the process exit code: 0, or 1 when the plug-in gave no chunk, the
// file could not be written or read, or the plug-in refused it.
int saveStateFile(EntryProc entry, const std::vector<std::pair<int, float>>& settings,
                  const std::string& path);
int loadStateFile(EntryProc entry, const std::string& path);

}  // namespace vsthost
