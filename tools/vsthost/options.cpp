/*
 * Turns the words after --session into SessionOptions and answers the settings a session derives
 * from them. parseSessionOptions walks the words once: it sets flags directly and passes each
 * valued option through parseNumber or parseWhole with that option's own range. The first bad word
 * stops the walk with a one-line message, and options read before it stay written into the struct.
 * The check that the test sample starts before the end runs only after the walk, so --duration and
 * --test-sample-at may come in either order.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vsthost {

namespace {

// The whole text must be the number: "48000x", "" and "nan" are refused.
bool parseNumber(const std::string& text, double low, double high, double* out) {
    // The empty check is needed: for "" strtod leaves end at the start, which is also the text's
    // end, so the end test below would pass and read 0. Texts over 64 characters are refused
    // before parsing.
    if (text.empty() || text.size() > 64) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // errno catches out-of-range results such as "1e999", the end test catches trailing text such
    // as "48000x", and isfinite refuses the "inf" and "nan" that strtod accepts.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    // Both bounds are inclusive, so 8000 and 384000 are valid sample rates.
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

// Same rules as parseNumber for whole numbers in base 10 only, so "0x10" stops at the x and is
// refused; errno is set when the text exceeds the range of long.
bool parseWhole(const std::string& text, long low, long high, long* out) {
    if (text.empty() || text.size() > 20) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || v < low || v > high) return false;
    *out = v;
    return true;
}

// Uses the stream's default formatting, so range(0.001, 3600) reads "a number from 0.001 to 3600".
std::string range(double low, double high) {
    std::ostringstream s;
    s << "a number from " << low << " to " << high;
    return s.str();
}

}  // namespace

// An explicit start wins; otherwise the default is 2 s, or a third of the session when it is
// shorter than 3 s, e.g. 1.5 s gives 0.5 s, which keeps the default start inside the session.
double SessionOptions::testSampleStart() const {
    if (testSampleAt >= 0.0) return testSampleAt;
    return seconds >= 3.0 ? 2.0 : seconds / 3.0;
}

// An explicit rate was already limited to the shipped rates by the parser. Without one, the
// session rate is used only when it equals a shipped rate exactly: 44100.0 matches, 44100.5 gives
// 0 and no sample.
uint32_t SessionOptions::testSampleFileRate() const {
    if (!playTestSample) return 0;
    if (testSampleRate) return testSampleRate;
    for (uint32_t rate : samples::kTestSampleRates)
        if (rate == sampleRate) return rate;
    return 0;
}

// automationRate is per second of song time and speed is song time per wall-clock second, so their
// product is changes per wall-clock second. For example, 1.5 at speed 2 makes 3 changes a second
// and the session counts as misbehaving.
bool SessionOptions::wellBehaved() const {
    return automationRate * speed <= 2.0 && deliveredSize() == blockSize && !varyBlockSize &&
           speed == 1.0 && (testSampleRate == 0 || testSampleRate == sampleRate);
}

bool parseSessionOptions(const std::vector<std::string>& args, SessionOptions* o,
                         std::string* error) {
    // Set only by an explicit --test-sample-at, so the default start never triggers the check
    // after the loop.
    bool startGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Writes the message with the option's name in front and yields false for the caller to
        // return.
        auto bad = [&](const std::string& what) {
            *error = name + ": " + what;
            return false;
        };
        // Flags first; every other option takes one value.
        if (name == "--help" || name == "-h") {
            o->help = true;
            continue;
        }
        if (name == "--vary-block") {
            o->varyBlockSize = true;
            continue;
        }
        if (name == "--check") {
            o->check = true;
            continue;
        }
        if (name == "--headless") {
            o->headless = true;
            continue;
        }
        // Every option that takes a value; a word that is neither a flag nor in this list is
        // refused before any value is consumed.
        static const char* const valued[] = {
            "--sample-rate", "--block-size", "--precision", "--duration", "--tempo",
            "--automation", "--deliver-block", "--speed", "--test-sample",
            "--test-sample-format", "--test-sample-at", "--samples", "--idle-rate", "--png"};
        bool known = false;
        for (const char* v : valued) known = known || name == v;
        if (!known) return bad("unknown option (see --help)");
        // An option given as the last word has no value to take.
        if (i + 1 >= args.size()) return bad("needs a value");
        // The next word is taken as the value even when it looks like an option, so "--tempo
        // --check" fails as a bad tempo value rather than as an unknown option.
        const std::string value = args[++i];
        auto badValue = [&](const std::string& expected) {
            // The value is quoted cut to 40 characters so the message stays short.
            return bad("expected " + expected + ", got \"" + value.substr(0, 40) + "\"");
        };
        double number = 0.0;
        long whole = 0;
        if (name == "--sample-rate") {
            if (!parseNumber(value, 8000.0, 384000.0, &number))
                return badValue(range(8000, 384000) + " (Hz)");
            o->sampleRate = number;
        } else if (name == "--block-size" || name == "--deliver-block") {
            // One range serves both options; the conditional below picks which field receives the
            // number.
            if (!parseWhole(value, 1, 65536, &whole))
                return badValue("a whole number of frames from 1 to 65536");
            (name == "--block-size" ? o->blockSize : o->deliveredBlockSize) =
                static_cast<int32_t>(whole);
        } else if (name == "--precision") {
            if (value != "float" && value != "double") return badValue("float or double");
            o->doublePrecision = value == "double";
        } else if (name == "--duration") {
            if (!parseNumber(value, 0.001, 3600.0, &number) || number < 0.001)
                return badValue(range(0.001, 3600) + " (seconds)");
            o->seconds = number;
        } else if (name == "--tempo") {
            if (!parseNumber(value, 1.0, 999.0, &number)) return badValue(range(1, 999) + " (BPM)");
            o->tempo = number;
        } else if (name == "--automation") {
            if (!parseNumber(value, 0.0, 1000.0, &number))
                return badValue(range(0, 1000) + " (changes per second)");
            o->automationRate = number;
        } else if (name == "--speed") {
            if (!parseNumber(value, 0.1, 10.0, &number))
                return badValue(range(0.1, 10) + " (times real time)");
            o->speed = number;
        } else if (name == "--test-sample") {
            // "none" turns the sample off and leaves testSampleRate as it was.
            if (value == "none") {
                o->playTestSample = false;
                continue;
            }
            // The text must first be a whole number from 1 to 1000000, which keeps the cast to
            // uint32_t exact, and then equal one of the shipped rates.
            bool shipped = parseWhole(value, 1, 1000000, &whole);
            if (shipped) {
                shipped = false;
                for (uint32_t rate : samples::kTestSampleRates)
                    shipped = shipped || rate == static_cast<uint32_t>(whole);
            }
            if (!shipped) return badValue("none or 44100, 48000, 88200, 96000 or 192000");
            o->playTestSample = true;
            o->testSampleRate = static_cast<uint32_t>(whole);
        } else if (name == "--test-sample-format") {
            // parseFormat writes the format straight into the options.
            if (!samples::parseFormat(value, &o->testSampleFormat))
                return badValue("int16 or float32");
        } else if (name == "--test-sample-at") {
            if (!parseNumber(value, 0.0, 3600.0, &number)) return badValue(range(0, 3600) + " (seconds)");
            o->testSampleAt = number;
            startGiven = true;
        } else if (name == "--samples" || name == "--png") {
            // Any non-empty text is taken as the path unchanged.
            if (value.empty()) return badValue("a path");
            (name == "--samples" ? o->samplesFolder : o->pngPath) = value;
        } else if (name == "--idle-rate") {
            if (!parseNumber(value, 1.0, 1000.0, &number))
                return badValue(range(1, 1000) + " (calls per second)");
            o->idleRate = number;
        }
    }
    // For example, --duration 6 --test-sample-at 6 is refused because the sample would start as
    // the session ends. The check is skipped when the sample is off or when the start is the
    // default.
    if (startGiven && o->playTestSample && o->testSampleAt >= o->seconds) {
        *error = "--test-sample-at: the test sample must start before the session ends (--duration " +
                 std::to_string(o->seconds) + ")";
        return false;
    }
    return true;
}

// The option list and ranges in this text are written out separately from the checks above.
std::string sessionHelp() {
    return
        "usage: vsthost PLUGIN.dll [VSTPluginMain|main|MAIN] [--play SECONDS]\n"
        "       vsthost PLUGIN.dll [ENTRY] --session [OPTIONS]\n"
        "\n"
        "--session plays the plug-in as a host does: effOpen, sample rate and block size,\n"
        "resume, processing paced by the clock with a playing transport (tempo, 4/4,\n"
        "position), the shipped test sample after two seconds, and one line per second\n"
        "with what the host did and what the plug-in's counter parameters show.\n"
        "\n"
        "  --sample-rate HZ           session sample rate (default 48000)\n"
        "  --block-size FRAMES        block size announced and delivered (default 480)\n"
        "  --precision float|double   processReplacing or processDoubleReplacing (default float)\n"
        "  --duration SECONDS         length of the session (default 6)\n"
        "  --tempo BPM                tempo of the time info (default 120)\n"
        "  --test-sample RATE|none    play the shipped test sample made at RATE; a rate other\n"
        "                             than the session's is resampled to it (default: the\n"
        "                             session's rate, so test 60 shows the session's rate)\n"
        "  --test-sample-format int16|float32   which of the two files (default float32)\n"
        "  --test-sample-at SECONDS   when the test sample starts (default 2)\n"
        "  --samples FOLDER           folder of the test samples (default: samples beside\n"
        "                             the host's folder, where the build makes them)\n"
        "  --idle-rate HZ             effEditIdle calls per second with an editor (default 50)\n"
        "  --png FILE                 where the editor's image is written (default\n"
        "                             velmarch-session.png)\n"
        "  --headless                 do not open the editor (no window needed)\n"
        "  --check                    exit 1 unless every counter, and every row of the\n"
        "                             editor's image, shows what this host's behaviour\n"
        "                             should make it show (77: not judged, the machine\n"
        "                             kept the host from real time)\n"
        "\n"
        "Host misbehaviours, each of which one of the diagnostic's tests exposes:\n"
        "  --automation HZ            change a parameter (\"51\") HZ times a second; test 20\n"
        "                             counts the changes, more than 2 a second is too often\n"
        "                             (default 0, none)\n"
        "  --deliver-block FRAMES     deliver blocks of another size than announced\n"
        "                             (tests 30 and 31)\n"
        "  --vary-block               vary the block size from call to call, never above the\n"
        "                             delivered size (tests 30 and 31)\n"
        "  --speed FACTOR             process FACTOR times faster than real time, as an\n"
        "                             offline render does, or slower below 1 (tests 40, 41)\n"
        "  --test-sample RATE         (above) a sample of another rate, resampled (test 60)\n"
        "\n"
        "Bad option values end the host with a one-line message and status 2.\n";
}

}  // namespace vsthost
