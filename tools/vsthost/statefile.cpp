/*
 * Runs a plug-in through a Host in two modes. saveStateFile opens a fresh instance, applies chosen
 * normalised parameter values, asks for the bank chunk and writes it byte for byte to a file.
 * loadStateFile reads such a file whole and hands it to a fresh instance through effSetChunk. Both
 * modes open through openInstance, which refuses plug-ins without program chunks, and both print
 * every parameter before closing the host. parseParameterSetting turns command-line text into the
 * index and value pairs that saveStateFile takes.
 */
#include "statefile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vsthost {

namespace {

void printParameters(Host& host) {
    AEffect* e = host.effect;
    for (int32_t i = 0; i < e->numParams; ++i) {
        const float value = e->getParameter(e, i);
        uint32_t bits = 0;
        // The raw float bits are printed beside the decimal, so two builds' values can be compared
        // exactly, apart from how printf formats them.
        std::memcpy(&bits, &value, sizeof bits);
        std::printf("param %d: %.9g (0x%08x) name \"%s\" display \"%s\" label \"%s\"\n",
                    static_cast<int>(i), static_cast<double>(value), static_cast<unsigned>(bits),
                    host.readText(effGetParamName, i, kVstMaxParamStrLen).c_str(),
                    host.readText(effGetParamDisplay, i, kVstMaxParamStrLen).c_str(),
                    host.readText(effGetParamLabel, i, kVstMaxParamStrLen).c_str());
    }
    // Flushed so the whole listing is on the stream before the caller goes on to close the
    // plug-in.
    std::fflush(stdout);
}

AEffect* openInstance(Host& host, EntryProc entry) {
    AEffect* e = host.instantiate(entry);
    if (!e) {
        std::printf("entry point returned no effect\n");
        return nullptr;
    }
    // effOpen is dispatched before the flags are tested. On refusal the host is closed here, so
    // callers only have to handle a null result.
    host.dispatch(effOpen);
    // Without effFlagsProgramChunks there is no chunk for effGetChunk or effSetChunk to carry, so
    // both modes stop here.
    if (!(e->flags & effFlagsProgramChunks)) {
        std::printf("the plug-in keeps no state chunk\n");
        host.close();
        return nullptr;
    }
    return e;
}

}  // namespace

bool parseParameterSetting(const char* text, std::pair<int, float>* setting) {
    char* end = nullptr;
    long index = std::strtol(text, &end, 10);
    // For "3=0.5", strtol reads 3 and stops at '='. Missing digits, a missing '=', a negative
    // index or an index above 1000 all give false.
    if (end == text || *end != '=' || index < 0 || index > 1000) return false;
    const char* valueText = end + 1;
    double value = std::strtod(valueText, &end);
    // The rest must be exactly one number: "3=0.5x" fails on the x. The range test is written
    // negated so that NaN, for which every comparison is false, is rejected too.
    if (end == valueText || *end != '\0' || !(value >= 0.0 && value <= 1.0)) return false;
    *setting = {static_cast<int>(index), static_cast<float>(value)};
    return true;
}

int saveStateFile(EntryProc entry, const std::vector<std::pair<int, float>>& settings,
                  const std::string& path) {
    Host host;
    AEffect* e = openInstance(host, entry);
    if (!e) return 1;
    // Indices at or past numParams are skipped silently, so an index the parser accepted may
    // change nothing.
    for (const auto& s : settings)
        if (s.first < e->numParams) e->setParameter(e, s.first, s.second);
    // The plug-in fills data with a pointer into its own memory, so the bytes are written out
    // before host.close().
    void* data = nullptr;
    // The bank chunk (index 0), which is what hosts store with a song.
    const intptr_t size = host.dispatch(effGetChunk, 0, 0, &data);
    int status = 0;
    if (size <= 0 || !data) {
        std::printf("effGetChunk gave no chunk (%ld)\n", static_cast<long>(size));
        status = 1;
    } else {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // flush returns the stream, whose state also holds any failure to open or write, so one
        // test covers all three.
        if (!file.flush()) {
            std::printf("could not write %s\n", path.c_str());
            status = 1;
        } else {
            std::printf("saved a chunk of %ld bytes to %s\n", static_cast<long>(size),
                        path.c_str());
        }
    }
    // Parameters are printed even when saving failed, so the plug-in's state can still be
    // compared.
    printParameters(host);
    host.close();
    return status;
}

int loadStateFile(EntryProc entry, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // istreambuf_iterator does not touch the stream flags, so this test mainly catches a file that
    // failed to open (failbit set without eofbit).
    if (!file.good() && !file.eof()) {
        std::printf("could not read %s\n", path.c_str());
        return 1;
    }
    if (bytes.empty()) {
        std::printf("%s holds no chunk\n", path.c_str());
        return 1;
    }
    Host host;
    AEffect* e = openInstance(host, entry);
    if (!e) return 1;
    // Index 0 names the bank chunk, as in saving; the value argument carries the byte count.
    const intptr_t answer = host.dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()),
                                          bytes.data());
    std::printf("restored a chunk of %zu bytes from %s (effSetChunk %ld)\n", bytes.size(),
                path.c_str(), static_cast<long>(answer));
    printParameters(host);
    host.close();
    // Success needs the plug-in's answer to equal the byte count: a 512-byte file needs
    // effSetChunk to return 512.
    return answer == static_cast<intptr_t>(bytes.size()) ? 0 : 1;
}

}  // namespace vsthost
