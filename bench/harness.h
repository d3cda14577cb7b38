// Timing and reporting shared by the benchmark programs: medians over
// repeated runs, and one JSON object per line on standard output for
// scripts/bench to gather. Informational only; nothing here passes or fails.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <time.h>
#endif

namespace bench {

// Natively the thread's own processor time, so that time spent preempted by
// other work on a shared machine does not count. Under Wine the thread times
// advance only every 10 ms, so there it is the performance counter's wall
// time, and only the medians over many short runs filter preemption out.
#ifdef _WIN32
constexpr const char* kTimeSource = "wall";
inline double nowNs() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
#else
constexpr const char* kTimeSource = "thread-cpu";
inline double nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}
#endif

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Runs every candidate once per round, in turn, for `rounds` rounds, so
// that drifts of the machine hit all of them alike; each call returns the
// nanoseconds per unit it measured. Returns each candidate's median.
template <typename Candidate>
std::vector<double> interleavedMedians(std::vector<Candidate>& candidates, int rounds) {
    std::vector<std::vector<double>> samples(candidates.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t c = 0; c < candidates.size(); ++c) samples[c].push_back(candidates[c]());
    std::vector<double> medians;
    for (auto& s : samples) medians.push_back(median(s));
    return medians;
}

// One result line: {"key": value, ...}; values are numbers or texts.
class Record {
public:
    Record& text(const char* key, const std::string& value) {
        add(key, "\"" + value + "\"");
        return *this;
    }
    Record& number(const char* key, double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", value);
        add(key, buf);
        return *this;
    }
    void print() const {
        std::printf("{%s}\n", body.c_str());
        std::fflush(stdout);
    }

private:
    void add(const char* key, const std::string& value) {
        if (!body.empty()) body += ", ";
        body += "\"" + std::string(key) + "\": " + value;
    }
    std::string body;
};

}  // namespace bench
