// Command-line test host: loads a plug-in (a DLL on Windows, a shared object
// on Linux) and prints what a host sees.
//   vsthost PLUGIN [ENTRY] [--play SECONDS] [--editor SECONDS [--capture FILE.png]]
//   vsthost PLUGIN [ENTRY] [--set INDEX=VALUE]... --save-state FILE | --load-state FILE
//   vsthost PLUGIN [ENTRY] --session [OPTIONS]   (vsthost --help lists them)
// ENTRY is VSTPluginMain, main or MAIN. With --play the host plays the
// plug-in in real time at 48000 Hz in blocks of 480 frames and reports what
// parameter index 1 (the block counter) showed; --session runs a host
// session (session.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editorwindow.h"
#include "host.h"
#include "options.h"
#include "session.h"
#include "statefile.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vsthost PLUGIN [VSTPluginMain|main|MAIN] [--play SECONDS]\n"
                 "               [--editor SECONDS [--capture FILE.png]]\n"
                 "       vsthost PLUGIN [VSTPluginMain|main|MAIN] [--set INDEX=VALUE]...\n"
                 "               --save-state FILE | --load-state FILE\n"
                 "       vsthost PLUGIN [VSTPluginMain|main|MAIN] --session [OPTIONS]"
                 " (--help lists the options)\n");
    return 2;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

int play(vsthost::EntryProc entry, double seconds) {
    vsthost::Host host;
    AEffect* e = host.instantiate(entry);
    if (!e) {
        std::printf("entry point returned no effect\n");
        return 1;
    }
    host.dispatch(effOpen);
    vsthost::RealTimeRun run = host.runRealTime(seconds, 48000.0, 480);
    std::fputs(vsthost::describeRealTime(run, 1).c_str(), stdout);
    std::printf("effClose: %ld\n", static_cast<long>(host.close()));
    std::fflush(stdout);
    return run.audioUnchanged && run.blocksPlayed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(vsthost::sessionHelp().c_str(), stdout);
            return 0;
        }
    if (argc < 2) return usage();
    const char* entryName = "VSTPluginMain";
    double playSeconds = 0.0;
    double editorSeconds = 0.0;
    const char* capturePath = nullptr;
    bool session = false;
    const char* saveStatePath = nullptr;
    const char* loadStatePath = nullptr;
    std::vector<std::pair<int, float>> settings;
    vsthost::SessionOptions options;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--session") == 0) {
            // Everything after it belongs to the session; bad values end
            // the host before anything is loaded.
            std::string error;
            if (!vsthost::parseSessionOptions(std::vector<std::string>(argv + i + 1, argv + argc),
                                              &options, &error)) {
                std::fprintf(stderr, "vsthost: %s\n", error.c_str());
                return 2;
            }
            session = true;
            break;
        }
        if (std::strcmp(argv[i], "--play") == 0) {
            if (i + 1 >= argc) return usage();
            playSeconds = std::atof(argv[++i]);
            if (!(playSeconds > 0.0)) return usage();
        } else if (std::strcmp(argv[i], "--editor") == 0) {
            if (i + 1 >= argc) return usage();
            editorSeconds = std::atof(argv[++i]);
            if (!(editorSeconds > 0.0)) return usage();
        } else if (std::strcmp(argv[i], "--capture") == 0) {
            if (i + 1 >= argc) return usage();
            capturePath = argv[++i];
        } else if (std::strcmp(argv[i], "--save-state") == 0) {
            if (i + 1 >= argc) return usage();
            saveStatePath = argv[++i];
        } else if (std::strcmp(argv[i], "--load-state") == 0) {
            if (i + 1 >= argc) return usage();
            loadStatePath = argv[++i];
        } else if (std::strcmp(argv[i], "--set") == 0) {
            std::pair<int, float> setting;
            if (i + 1 >= argc || !vsthost::parseParameterSetting(argv[++i], &setting))
                return usage();
            settings.push_back(setting);
        } else {
            entryName = argv[i];
        }
    }
    vsthost::PluginLibrary library;
    std::string error;
    if (!library.load(argv[1], &error)) {
        std::fprintf(stderr, "vsthost: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    vsthost::EntryProc entry = library.entry(entryName);
    if (!entry) {
        std::fprintf(stderr, "vsthost: %s exports no %s\n", argv[1], entryName);
        return 1;
    }
    std::printf("plug-in: %s (entry %s)\n", argv[1], entryName);
    if (session) {
        vsthost::Host host;
        if (!host.instantiate(entry)) {
            std::printf("entry point returned no effect\n");
            return 1;
        }
        vsthost::WindowSessionEditor editor;
        return vsthost::runSession(host, options, options.headless ? nullptr : &editor,
                                   folderOf(argv[0]), stdout);
    }
    if (saveStatePath) return vsthost::saveStateFile(entry, settings, saveStatePath);
    if (loadStatePath) return vsthost::loadStateFile(entry, loadStatePath);
    if (playSeconds > 0.0) return play(entry, playSeconds);
    if (editorSeconds > 0.0) return vsthost::showEditor(entry, editorSeconds, capturePath);
    bool ok = false;
    std::string report = vsthost::describePlugin(entry, &ok);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
