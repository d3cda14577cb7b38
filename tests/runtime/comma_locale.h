// Switches the process's number formatting to a locale whose decimal
// separator is a comma, as some hosts do, for as long as it lives.
#pragma once

#include <clocale>

namespace testing_runtime {

class CommaLocale {
public:
    CommaLocale() {
        const char* names[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German",
                               "fr_FR.UTF-8"};
        for (const char* name : names)
            if (std::setlocale(LC_NUMERIC, name)) {
                chosen = name;
                return;
            }
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    // The locale in force, or null when the system has none (then the test
    // cannot show anything and skips).
    const char* chosen = nullptr;
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
};

}  // namespace testing_runtime
