// torture: puts a VST 2.4 plug-in through the torture suite and prints a
// report. Exit status 0 when every case passed or was skipped, 1 when any
// failed (a crash or a hang included), 2 for a usage error or a file that is
// not a plug-in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "suite.h"

namespace {

// Printed to stdout by --help and to stderr after every usage error; --child-case and --channel
// are parsed below but left out of this text.
const char* const kUsage =
    "usage: torture PLUGIN [options]\n"
    "Drives a VST 2.4 plug-in the way hosts drive plug-ins and checks what a host\n"
    "can observe after every step.\n"
    "\n"
    "  --groups LIST    comma-separated groups to run: lifecycle, process,\n"
    "                   numbers, protocol, parameters, state, sweeps, threads,\n"
    "                   editor, resources, soak (default: all)\n"
    "  --level N        strictness 1 to 10 (default 5): a case above it is skipped;\n"
    "                   4 adds the real-time watch and the numbers, 10 the strict cases\n"
    "  --timeout SECONDS  a case still running after this hangs (default 120)\n"
    "  --json FILE      also write the report as JSON\n"
    "  --junit FILE     also write the report as JUnit XML\n"
    "  --soak SECONDS   length of the soak (default 60)\n"
    "  --seed N         seed of the random sizes, values and chunks (default 1)\n"
    "  --entry NAME     entry point (default: VSTPluginMain, else main, else MAIN)\n"
    "  --pass-through   the plug-in must give every input channel back bit for bit\n"
    "  --list           list the cases and exit\n"
    "  --help           this text\n"
    "\n"
    "Each case runs on fresh instances in a process of its own; the report lists\n"
    "every case as PASS, FAIL, HANG or SKIP with the reason and its time, then the\n"
    "calls made, cases tried, crashes, hangs, invariants broken and state bytes lost.\n";

// Every rejected command line ends here, so exit status 2 covers all usage errors; the reason
// comes first, then the full usage text.
int usageError(const std::string& what) {
    std::fprintf(stderr, "torture: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// Splits on commas and skips empty pieces, so "process,,state," names two groups; an unknown name
// fails the whole list. Names are appended, so repeating --groups adds to the earlier groups, and
// duplicates are kept.
bool parseGroups(const std::string& list, std::vector<std::string>* groups) {
    std::stringstream in(list);
    std::string name;
    const auto& known = torture::groupNames();
    while (std::getline(in, name, ',')) {
        if (name.empty()) continue;
        bool found = false;
        for (const auto& k : known) found = found || k == name;
        if (!found) return false;
        groups->push_back(name);
    }
    // This tests the whole vector, not just this list: "--groups ," fails on its own but passes
    // after an earlier valid --groups.
    return !groups->empty();
}

}  // namespace

int main(int argc, char** argv) {
    torture::Options options;
    std::string plugin, entryName;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop index past the value so the value is not read as an argument in turn;
        // it gives nullptr when the option is the last argument.
        auto value = [&](const char* option) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)option;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list") {
            for (const auto& c : torture::allCases())
                std::printf("%s: %s (level %d)\n", c.group.c_str(), c.name.c_str(), c.level);
            return 0;
        } else if (arg == "--groups") {
            const char* v = value("--groups");
            if (!v || !parseGroups(v, &options.groups)) return usageError("bad --groups");
        } else if (arg == "--soak") {
            const char* v = value("--soak");
            char* end = nullptr;
            // A nullptr value is turned into -1.0 here so the check below rejects it like a bad
            // number.
            options.soakSeconds = v ? std::strtod(v, &end) : -1.0;
            // *end catches trailing text such as "10s"; !(x >= 0.0) rejects both negatives and
            // NaN, for example "-1" and "nan".
            if (!v || *end || !(options.soakSeconds >= 0.0)) return usageError("bad --soak");
        } else if (arg == "--seed") {
            const char* v = value("--seed");
            char* end = nullptr;
            // strtoul's result is narrowed to 32 bits, so a larger number keeps only its low 32
            // bits.
            options.seed = v ? static_cast<uint32_t>(std::strtoul(v, &end, 10)) : 0;
            if (!v || *end) return usageError("bad --seed");
        } else if (arg == "--entry") {
            const char* v = value("--entry");
            if (!v) return usageError("--entry needs a name");
            entryName = v;
        } else if (arg == "--level") {
            const char* v = value("--level");
            char* end = nullptr;
            long level = v ? std::strtol(v, &end, 10) : 0;
            // The range comes from kMinLevel and kMaxLevel, while the message names 1 to 10, so a
            // change to the constants needs the message changed too.
            if (!v || *end || level < torture::kMinLevel || level > torture::kMaxLevel)
                return usageError("bad --level (1 to 10)");
            options.level = static_cast<int>(level);
        } else if (arg == "--timeout") {
            const char* v = value("--timeout");
            char* end = nullptr;
            long seconds = v ? std::strtol(v, &end, 10) : 0;
            // Whole seconds from 1 up to one day; "0" and "1.5" are both rejected.
            if (!v || *end || seconds < 1 || seconds > 86400) return usageError("bad --timeout");
            options.timeoutSeconds = static_cast<unsigned>(seconds);
        } else if (arg == "--json" || arg == "--junit") {
            const char* v = value(arg.c_str());
            // An empty file name is refused as well as a missing one.
            if (!v || !*v) return usageError(arg + " needs a file");
            (arg == "--json" ? options.jsonPath : options.junitPath) = v;
        } else if (arg == "--child-case") {
            // Internal: this program started again to run one case.
            const char* v = value("--child-case");
            char* end = nullptr;
            // Any index of 0 or more switches this process to child mode further down.
            options.childCase = v ? std::strtol(v, &end, 10) : -1;
            if (!v || *end || options.childCase < 0) return usageError("bad --child-case");
        } else if (arg == "--channel") {
            const char* v = value("--channel");
            if (!v) return usageError("bad --channel");
            options.channel = v;
        } else if (arg == "--pass-through") {
            options.passThrough = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (plugin.empty()) {
            plugin = arg;
        } else {
            return usageError("one plug-in at a time");
        }
    }
    if (plugin.empty()) return usageError("no plug-in given");

    // Checked before loading so that a missing path gets its own message instead of a loader
    // error.
    if (!std::ifstream(plugin, std::ios::binary).good()) {
        std::fprintf(stderr, "torture: %s: no such file\n", plugin.c_str());
        return 2;
    }
    // Owned through a pointer so that the release callback below can destroy the library before
    // main returns.
    std::unique_ptr<vsthost::PluginLibrary> held(new vsthost::PluginLibrary);
    vsthost::PluginLibrary& library = *held;
    std::string error;
    if (!library.load(plugin, &error)) {
        std::fprintf(stderr, "torture: %s is not a plug-in: %s\n", plugin.c_str(), error.c_str());
        return 2;
    }
    vsthost::EntryProc entry = nullptr;
    // A name given with --entry is the only one tried; the defaults are not used as a fallback.
    if (!entryName.empty()) {
        entry = library.entry(entryName.c_str());
    } else {
        // The first export found in this order wins, and its name is kept for the header line and
        // the error message.
        for (const char* name : {"VSTPluginMain", "main", "MAIN"}) {
            if ((entry = library.entry(name))) {
                entryName = name;
                break;
            }
        }
    }
    if (!entry) {
        std::fprintf(stderr, "torture: %s is not a VST 2.4 plug-in: it exports no %s\n",
                     plugin.c_str(),
                     entryName.empty() ? "VSTPluginMain, main or MAIN" : entryName.c_str());
        return 2;
    }
    options.plugin = plugin;
    options.entryName = entryName;
    torture::setPluginModule(library.handle());
    // The lambda holds held by reference, so it may only be called while main is still running,
    // which covers both runChildCase and runSuite.
    torture::setPluginLibraryRelease([&held] { held.reset(); });
    // A child returns its own status at once and skips the header, so only the parent prints that
    // line.
    if (options.childCase >= 0) return torture::runChildCase(entry, options);
    std::printf("torture: %s (entry %s, seed %u, level %d%s)\n", plugin.c_str(),
                entryName.c_str(), options.seed, options.level,
                options.passThrough ? ", pass-through expected" : "");
    // The report goes to stdout, and the suite's result becomes the exit status (0 or 1).
    return torture::runSuite(entry, options, stdout);
}
