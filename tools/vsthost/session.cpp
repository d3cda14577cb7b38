#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace vsthost {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// The parameter of test 51 is the one the session automates: every change
// runs the slider section (test 20), and test 51's own target (above zero)
// cannot be missed through a write, since the pass that closes its window
// adds one to whatever was written.
constexpr int32_t kAutomatedParameter = 6;

// Below the sample-rate test's threshold, so only the test sample counts,
// yet not silence, so the pass-through check compares real values.
constexpr double kBedLevel = 0.0004;

// A counter parameter in the slider's own units. The counters hold whole
// numbers in a session (the host writes none other); rounding undoes the
// host's single-precision view of large counts such as frames per second.
double counterValue(AEffect* effect, int32_t index) {
    return std::round(static_cast<double>(effect->getParameter(effect, index)) * 100.0);
}

// Counts what the audio thread did, for the main thread's report.
struct Shared {
    explicit Shared(size_t seconds)
        : blocksIn(seconds), framesIn(seconds), idleIn(seconds) {
        for (int i = 0; i < kCounterCount; ++i) {
            lastResult[i] = 0.0;
            resultCount[i] = 0;
        }
    }
    // Adds to the count of the session's second that t (seconds since
    // the start) falls in.
    static void count(std::vector<std::atomic<int64_t>>& perSecond, double t, int64_t n) {
        if (t >= 0.0 && t < static_cast<double>(perSecond.size()))
            perSecond[static_cast<size_t>(t)] += n;
    }

    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> frames{0};
    std::atomic<int64_t> idleCalls{0};
    // By the second each block was due in, so a report that comes a little
    // late still tells each second's own blocks.
    std::vector<std::atomic<int64_t>> blocksIn, framesIn, idleIn;
    std::atomic<double> lastResult[kCounterCount];
    std::atomic<int> resultCount[kCounterCount];
    std::atomic<size_t> test60Count{0};
    std::atomic<bool> audioUnchanged{true};
    // How late the latest-starting block began, in seconds: a busy machine
    // makes the host fall behind real time without meaning to.
    std::atomic<double> lateness{0.0};
};

// A counter read before and after calls of the section that counts in it:
// unless it rose by exactly the calls, the plug-in closed a window, whose
// result was the count before plus the calls up to the closing one, and
// the counter now holds the calls after it.
void observe(SessionResults& results, Shared& shared, int index, double before, double calls,
             double after) {
    if (std::fabs(after - (before + calls)) < 0.5) return;
    double result = before + calls - after;
    results.results[index].push_back(result);
    shared.lastResult[index] = result;
    ++shared.resultCount[index];
}

struct TestSample {
    samples::Sound sound;  // at the session's rate
    std::string name;
    uint32_t fileRate = 0;
    int64_t startFrame = 0;
};

bool loadTestSample(const SessionOptions& o, const std::string& hostFolder, TestSample* sample,
                    std::string* error) {
    const uint32_t rate = o.testSampleFileRate();
    std::string folder = o.samplesFolder.empty() ? hostFolder + "/../samples" : o.samplesFolder;
    sample->name = samples::testSampleName(rate, o.testSampleFormat);
    samples::Sound file;
    std::string why;
    if (!samples::readWavFile(folder + "/" + sample->name, &file, &why)) {
        *error = folder + "/" + sample->name + ": " + why;
        return false;
    }
    sample->fileRate = file.sampleRate;
    const uint32_t sessionRate = static_cast<uint32_t>(std::lround(o.sampleRate));
    sample->sound = file.sampleRate == sessionRate ? file : samples::resample(file, sessionRate);
    // The start is in the session's time, which song time outruns in an
    // offline render.
    sample->startFrame = std::llround(o.testSampleStart() * o.sampleRate * o.speed);
    return true;
}

// A playing transport at the session's tempo in 4/4, at the given frame.
void setTimeInfo(VstTimeInfo& t, const SessionOptions& o, int64_t frame) {
    t.samplePos = static_cast<double>(frame);
    t.sampleRate = o.sampleRate;
    t.tempo = o.tempo;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.ppqPos = static_cast<double>(frame) / o.sampleRate * o.tempo / 60.0;
    t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
    t.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid |
              kVstBarsValid;
}

// The audio thread: blocks paced by the clock from start, with the time
// info advanced for each. Everything it touches is made before it runs.
template <typename T>
class AudioRun {
public:
    AudioRun(Host& host, const SessionOptions& o, const TestSample* sample, Shared& shared,
             SessionResults& results)
        : host(host), o(o), sample(sample), shared(shared), results(results),
          cycle(sessionBlockCycle(o)) {
        const size_t most = static_cast<size_t>(*std::max_element(cycle.begin(), cycle.end()));
        for (int k = 0; k < 2; ++k) {
            in[k].assign(most, T(0));
            out[k].assign(most, T(0));
            inputs[k] = in[k].data();
            outputs[k] = out[k].data();
        }
        totalFrames = std::llround(o.seconds * o.sampleRate * o.speed);
    }

    void run(Clock::time_point start) {
        AEffect* e = host.effect;
        int64_t frame = 0;
        int64_t nextChange = 0;
        int64_t changes = 0;
        for (size_t call = 0; frame < totalFrames; ++call) {
            const int32_t n = static_cast<int32_t>(
                std::min<int64_t>(cycle[call % cycle.size()], totalFrames - frame));
            const Clock::time_point due =
                start + seconds(static_cast<double>(frame) / (o.sampleRate * o.speed));
            std::this_thread::sleep_until(due);
            const double late = std::chrono::duration<double>(Clock::now() - due).count();
            if (late > shared.lateness) shared.lateness = late;
            while (o.automationRate > 0.0 && nextChange <= frame) {
                automate(e);
                ++changes;
                nextChange = std::llround(static_cast<double>(changes) * o.sampleRate /
                                          o.automationRate);
            }
            fill(frame, n);
            setTimeInfo(host.timeInfo, o, frame);
            double before[kCounterCount];
            for (int i = 1; i <= 4; ++i) before[i] = counterValue(e, i);
            if constexpr (sizeof(T) == sizeof(double))
                e->processDoubleReplacing(e, inputs, outputs, n);
            else
                e->processReplacing(e, inputs, outputs, n);
            for (int k = 0; k < 2; ++k)
                if (std::memcmp(in[k].data(), out[k].data(), sizeof(T) * n) != 0)
                    shared.audioUnchanged = false;
            // Tests 30 and 31 count one call per block, 40 and 41 a frame.
            for (int i = 1; i <= 4; ++i)
                observe(results, shared, i, before[i], i <= 2 ? 1.0 : n, counterValue(e, i));
            const double dueSecond = static_cast<double>(frame) / (o.sampleRate * o.speed);
            Shared::count(shared.blocksIn, dueSecond, 1);
            Shared::count(shared.framesIn, dueSecond, n);
            frame += n;
            ++shared.blocks;
            shared.frames += n;
        }
    }

private:
    void automate(AEffect* e) {
        double before = counterValue(e, 0);
        // A value that differs from the present one, so the slider section
        // runs for every change.
        float value = e->getParameter(e, kAutomatedParameter) != 0.0f ? 0.0f : 0.01f;
        e->setParameter(e, kAutomatedParameter, value);
        observe(results, shared, 0, before, 1.0, counterValue(e, 0));
    }

    void fill(int64_t first, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const int64_t f = first + i;
            const double bed =
                kBedLevel * std::sin(6.283185307179586 * 440.0 * static_cast<double>(f) /
                                     o.sampleRate);
            double left = bed, right = -bed;
            if (sample && f >= sample->startFrame &&
                f - sample->startFrame < static_cast<int64_t>(sample->sound.frames())) {
                const size_t s = static_cast<size_t>(f - sample->startFrame);
                left += sample->sound.left[s];
                right += sample->sound.right[s];
            }
            in[0][static_cast<size_t>(i)] = static_cast<T>(left);
            in[1][static_cast<size_t>(i)] = static_cast<T>(right);
            // What the sample-rate test counts: the larger channel, signed.
            const double larger = std::max(static_cast<double>(in[0][static_cast<size_t>(i)]),
                                           static_cast<double>(in[1][static_cast<size_t>(i)]));
            if (larger > samples::kThreshold) ++shared.test60Count;
        }
    }

    Host& host;
    const SessionOptions& o;
    const TestSample* sample;
    Shared& shared;
    SessionResults& results;
    std::vector<int32_t> cycle;
    std::vector<T> in[2], out[2];
    T* inputs[2];
    T* outputs[2];
    int64_t totalFrames = 0;
};

std::string counterText(const Shared& shared, int index, bool measured) {
    if (!measured || shared.resultCount[index] == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", shared.lastResult[index].load());
    return text;
}

// The wall-clock instant at which the first block plays: just after a
// whole second of the system clock, which the plug-in's rate tests read,
// so that every block of a second falls inside it even when a block is
// late by a little.
Clock::time_point alignedStart(const SessionOptions& o) {
    const std::vector<int32_t> cycle = sessionBlockCycle(o);
    const int32_t smallest = *std::min_element(cycle.begin(), cycle.end());
    const double offset = std::min(0.001, smallest / (o.sampleRate * o.speed) / 10.0);
    const auto system = std::chrono::system_clock::now();
    const auto steady = Clock::now();
    const double now =
        std::chrono::duration<double>(system.time_since_epoch()).count();
    const double target = std::floor(now) + 1.0 + offset;
    return steady + seconds(target - now);
}

}  // namespace

int runSession(Host& host, const SessionOptions& o, SessionEditor* editor,
               const std::string& hostFolder, FILE* out) {
    AEffect* e = host.effect;
    if (!e) {
        std::fprintf(out, "session: no plug-in\n");
        return 1;
    }
    if (e->numParams < kCounterCount) {
        std::fprintf(out, "session: the plug-in has %d parameters, the diagnostic's counters are 7\n",
                     static_cast<int>(e->numParams));
        return 1;
    }
    if (o.doublePrecision ? !(e->flags & effFlagsCanDoubleReplacing) || !e->processDoubleReplacing
                          : !e->processReplacing) {
        std::fprintf(out, "session: the plug-in cannot process in %s precision\n",
                     o.doublePrecision ? "double" : "single");
        return 1;
    }
    TestSample sample;
    const bool playSample = o.testSampleFileRate() != 0;
    if (o.playTestSample && !playSample)
        std::fprintf(out, "session: no test sample is made for %.0f Hz, so test 60 does not run "
                     "(--test-sample RATE plays one resampled)\n", o.sampleRate);
    if (playSample) {
        std::string error;
        if (!loadTestSample(o, hostFolder, &sample, &error)) {
            std::fprintf(out, "session: %s\n", error.c_str());
            return 1;
        }
    }

    // The audio thread answers the plug-in's time-info requests; nothing
    // may grow the request list under it.
    host.recordRequests = false;
    Shared shared(static_cast<size_t>(std::ceil(o.seconds)) + 1);
    SessionResults results;
    results.testSamplePlayed = playSample;
    results.testSampleRate = sample.fileRate;

    const std::vector<int32_t> cycle = sessionBlockCycle(o);
    std::fprintf(out, "session: %.0f Hz, blocks of %d announced, %s delivered, %s precision, "
                 "%.0f BPM in 4/4, %.2f s at %.2f times real time\n",
                 o.sampleRate, static_cast<int>(o.blockSize),
                 o.varyBlockSize ? "varying sizes" : std::to_string(cycle[0]).c_str(),
                 o.doublePrecision ? "double" : "single", o.tempo, o.seconds, o.speed);
    if (o.automationRate > 0)
        std::fprintf(out, "session: parameter \"51\" changes %.2f times a second\n",
                     o.automationRate);
    if (playSample)
        std::fprintf(out, "session: test sample %s%s at %.2f s\n", sample.name.c_str(),
                     sample.fileRate == o.sampleRate ? "" : ", resampled to the session's rate",
                     o.testSampleStart());

    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(o.sampleRate));
    host.dispatch(effSetBlockSize, 0, o.blockSize);
    // kVstProcessPrecision32 (0) or kVstProcessPrecision64 (1).
    host.dispatch(effSetProcessPrecision, 0, o.doublePrecision ? 1 : 0);

    // Editor hook: with an editor the window opens here, before resume, as
    // hosts open it when the user asks while the song is stopped.
    if (editor) {
        std::string error;
        results.editorOpen = editor->open(host, &error);
        if (!results.editorOpen) std::fprintf(out, "session: no editor: %s\n", error.c_str());
    }

    // Resume runs the init and slider sections: test 20's first window.
    double before = counterValue(e, 0);
    setTimeInfo(host.timeInfo, o, 0);
    host.dispatch(effMainsChanged, 0, 1);
    observe(results, shared, 0, before, 1.0, counterValue(e, 0));

    const Clock::time_point start = alignedStart(o);
    std::thread audio([&] {
        if (o.doublePrecision)
            AudioRun<double>(host, o, playSample ? &sample : nullptr, shared, results)
                .run(start);
        else
            AudioRun<float>(host, o, playSample ? &sample : nullptr, shared, results)
                .run(start);
    });

    // The main thread plays the host's GUI thread: it idles the editor at
    // the idle rate and reports half a second after each whole second, when
    // that second's windows have closed.
    const Clock::time_point end = start + seconds(o.seconds);
    const double idlePeriod = 1.0 / o.idleRate;
    Clock::time_point nextIdle = start;
    int nextReport = 1;
    double displayBefore[2] = {0, 0};
    for (;;) {
        const Clock::time_point report = start + seconds(nextReport + 0.5);
        if (report >= end && nextIdle >= end) break;
        if (results.editorOpen && nextIdle <= report) {
            std::this_thread::sleep_until(nextIdle);
            editor->idle(host);
            ++shared.idleCalls;
            Shared::count(shared.idleIn,
                          std::chrono::duration<double>(nextIdle - start).count(), 1);
            // Display passes happen in paint messages after an idle; each
            // fall of the counter closes a window that counted up to the
            // value before it and the pass that closed it.
            for (int k = 0; k < 2; ++k) {
                const double now = counterValue(e, 5 + k);
                if (now < displayBefore[k]) observe(results, shared, 5 + k, displayBefore[k], 1.0, now);
                displayBefore[k] = now;
            }
            nextIdle += seconds(idlePeriod);
            continue;
        }
        if (report >= end) break;
        std::this_thread::sleep_until(report);
        // The second that ended half a second ago.
        const size_t second = static_cast<size_t>(nextReport - 1);
        std::string line = "[" + std::to_string(nextReport) + " s] host " +
                           std::to_string(shared.blocksIn[second].load()) + " blocks " +
                           std::to_string(shared.framesIn[second].load()) + " frames " +
                           std::to_string(shared.idleIn[second].load()) + " idle | counters";
        for (int i = 0; i < kCounterCount; ++i)
            line += " " + std::to_string(kCounterTests[i]) + ":" +
                    counterText(shared, i, i < 5 || results.editorOpen);
        if (playSample && Clock::now() >= start + seconds(o.testSampleStart()))
            line += " | test sample " + std::to_string(shared.test60Count.load()) + " frames > 0.001";
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
        ++nextReport;
    }
    audio.join();
    host.dispatch(effMainsChanged, 0, 0);
    results.test60Count = shared.test60Count;

    int status = 0;
    std::fprintf(out, "session: %lld blocks, %lld frames, %lld idle calls, audio %s\n",
                 static_cast<long long>(shared.blocks.load()),
                 static_cast<long long>(shared.frames.load()),
                 static_cast<long long>(shared.idleCalls.load()),
                 shared.audioUnchanged ? "passed unchanged" : "CHANGED");
    if (!shared.audioUnchanged) status = 1;
    if (playSample)
        std::fprintf(out, "test 60: %zu frames above 0.001 delivered, calculated sample-rate %.0f Hz\n",
                     results.test60Count, o.sampleRate * 0.1 * static_cast<double>(results.test60Count));

    // Editor hook: the screen as the session leaves it, then the window
    // closes before the plug-in does. Every result on it is the last whole
    // second's, like the counters' last results.
    Capture shown;
    bool captured = false;
    if (editor && results.editorOpen) {
        std::string error;
        captured = editor->capture(shown, &error);
        if (captured && editor->savePng(shown, o.pngPath, &error)) {
            std::fprintf(out, "editor image: %s\n", o.pngPath.c_str());
        } else {
            std::fprintf(out, "session: editor image not written: %s\n", error.c_str());
            status = 1;
        }
        editor->close(host);
    } else if (editor) {
        // The screen was asked for and cannot be judged: a checked session
        // must not pass on its counters alone.
        std::fprintf(out, "editor: not opened, so the screen was not checked\n");
        if (o.check) status = 1;
    } else {
        std::fprintf(out, "editor: not opened (headless session)\n");
    }

    bool ok = true;
    for (const std::string& line : checkSession(o, results, &ok))
        std::fprintf(out, "%s\n", line.c_str());
    if (o.check && captured)
        for (const std::string& line :
             screen::checkScreen(expectations(o, results.editorOpen), shown, &ok))
            std::fprintf(out, "%s\n", line.c_str());
    // A block that starts later than half the shortest block lasts may
    // have moved into the next second: the host fell behind real time, and
    // the rate tests measured the machine, not the behaviour chosen.
    const double shortest = *std::min_element(cycle.begin(), cycle.end()) / (o.sampleRate * o.speed);
    const bool fellBehind = shared.lateness > shortest / 2.0;
    if (!ok && fellBehind)
        std::fprintf(out, "session: a block started %.1f ms late; the host fell behind real time\n",
                     shared.lateness * 1000.0);
    if (o.check && !ok) {
        if (fellBehind) {
            std::fprintf(out, "check: not judged, the machine was too busy to keep real time\n");
            // A fault found before, such as changed audio, stays one.
            if (status == 0) status = kNotJudged;
        } else {
            status = 1;
        }
    }
    std::fprintf(out, "effClose: %ld\n", static_cast<long>(host.close()));
    std::fflush(out);
    return status;
}

}  // namespace vsthost
