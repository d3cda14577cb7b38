// Reports for machines: one JSON document and one JUnit file per run, with
// every case's outcome, time and findings, for CI systems to show and keep.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "suite.h"

namespace torture {

namespace {

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", ch);
                    out += hex;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    return out + "\"";
}

// Serves both element content and double-quoted attributes, which is why the quote is escaped and
// the apostrophe is not. A carriage return falls to the '?' branch like the other controls; only
// newline and tab are kept.
std::string xmlText(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // XML 1.0 has no place for other control characters.
                out += ch < 0x20 && ch != '\n' && ch != '\t' ? '?' : static_cast<char>(ch);
        }
    }
    return out;
}

// Turns {"a", "b"} into ["a", "b"]; an empty vector gives [].
std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + jsonText(items[i]);
    return out + "]";
}

// Hung is tested before crashed, so a record with both flags reads "hung". Only when neither flag
// is set does the outcome decide, and any outcome other than failed or skipped reads "passed".
const char* outcomeName(const CaseResult& r) {
    if (r.hung) return "hung";
    if (r.crashed) return "crashed";
    switch (r.outcome) {
        case Outcome::failed: return "failed";
        case Outcome::skipped: return "skipped";
        default: return "passed";
    }
}

// Always three decimals, so 1.23456 gives "1.235" and 2 gives "2.000".
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// Binary mode writes the newlines exactly as built. A failed open, write or flush each leave the
// stream failed, so any of them returns false.
bool save(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

// Crashed and hung cases are also counted as failed, so in the summary failed is at least crashed
// plus hung, while each case's own outcome string still names hung or crashed. The summary's
// seconds is the sum of the per-case times.
bool writeJson(const std::string& path, const Options& options,
               const std::vector<CaseReport>& cases) {
    int passed = 0, failed = 0, skipped = 0, crashed = 0, hung = 0;
    double total = 0.0;
    std::ostringstream out;
    out << "{\n  \"plugin\": " << jsonText(options.plugin) << ",\n  \"entry\": "
        << jsonText(options.entryName) << ",\n  \"level\": " << options.level
        << ",\n  \"seed\": " << options.seed << ",\n  \"cases\": [";
    for (size_t i = 0; i < cases.size(); ++i) {
        const CaseResult& r = cases[i].result;
        if (r.hung) ++hung, ++failed;
        else if (r.crashed) ++crashed, ++failed;
        else if (r.outcome == Outcome::failed) ++failed;
        else if (r.outcome == Outcome::skipped) ++skipped;
        else ++passed;
        total += r.seconds;
        out << (i ? "," : "") << "\n    {\"group\": " << jsonText(cases[i].group)
            << ", \"name\": " << jsonText(cases[i].name) << ", \"level\": " << cases[i].level
            << ", \"outcome\": \"" << outcomeName(r) << "\", \"seconds\": " << seconds(r.seconds)
            << ", \"calls\": " << r.calls << ", \"crash\": " << jsonText(r.crash)
            << ", \"skip\": " << jsonText(r.skipReason) << ", \"failures\": "
            << jsonList(r.failures) << ", \"notes\": " << jsonList(r.notes) << "}";
    }
    out << "\n  ],\n  \"summary\": {\"passed\": " << passed << ", \"failed\": " << failed
        << ", \"skipped\": " << skipped << ", \"crashed\": " << crashed << ", \"hung\": " << hung
        << ", \"seconds\": " << seconds(total) << "}\n}\n";
    return save(path, out.str());
}

// A crash or hang becomes an <error> whose type names which one. A failed outcome becomes a
// <failure> whose message is the first failure text, or "failed" when none was kept. A skip
// becomes <skipped>, and a passing case gets no child element. The <testsuite> tag needs counts
// that are only known after every case, so the cases go to their own stream first.
bool writeJunit(const std::string& path, const Options& options,
                const std::vector<CaseReport>& cases) {
    int failures = 0, errors = 0, skipped = 0;
    double total = 0.0;
    std::ostringstream body;
    for (const auto& c : cases) {
        const CaseResult& r = c.result;
        total += r.seconds;
        body << "    <testcase classname=\"torture." << xmlText(c.group) << "\" name=\""
             << xmlText(c.name) << "\" time=\"" << seconds(r.seconds) << "\">\n";
        std::string detail;
        // Every kept failure text goes into the element body, one per line, while the message
        // attribute carries only one.
        for (const auto& f : r.failures) detail += f + "\n";
        if (r.crashed || r.hung) {
            ++errors;
            body << "      <error type=\"" << outcomeName(r) << "\" message=\""
                 << xmlText(r.crash) << "\">" << xmlText(detail) << "</error>\n";
        } else if (r.outcome == Outcome::failed) {
            ++failures;
            body << "      <failure message=\""
                 << xmlText(r.failures.empty() ? std::string("failed") : r.failures.front())
                 << "\">" << xmlText(detail) << "</failure>\n";
        } else if (r.outcome == Outcome::skipped) {
            ++skipped;
            body << "      <skipped message=\"" << xmlText(r.skipReason) << "\"/>\n";
        }
        // Notes are attached whatever the outcome, each line prefixed "note: ".
        if (!r.notes.empty()) {
            body << "      <system-out>";
            for (const auto& n : r.notes) body << xmlText("note: " + n) << "\n";
            body << "</system-out>\n";
        }
        body << "    </testcase>\n";
    }
    std::ostringstream out;
    // tests is every case handed in, skipped ones included.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"torture "
        << xmlText(options.plugin) << "\" tests=\"" << cases.size() << "\" failures=\""
        << failures << "\" errors=\"" << errors << "\" skipped=\"" << skipped << "\" time=\""
        << seconds(total) << "\">\n"
        << body.str() << "  </testsuite>\n</testsuites>\n";
    return save(path, out.str());
}

}  // namespace torture
