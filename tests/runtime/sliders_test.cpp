// Sliders as the host sees them: quantisation, normalisation, data-file
// items and the parameter texts; and the string table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "comma_locale.h"
#include "probe.h"
#include "scripts.h"

using namespace testing_runtime;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the log entries equal to "slider", which these tests read as the number of times the
// slider section ran.
int sliderRuns(const LoggingScript& s) {
    return static_cast<int>(std::count(s.log.begin(), s.log.end(), "slider"));
}

// Reads a parameter text through a buffer of exactly kVstMaxParamStrLen + 1
// bytes followed by guard bytes, failing the test on an overrun.
template <typename Read>
std::string paramText(Read read) {
    // Eight guard bytes follow the host's kVstMaxParamStrLen + 1, all set to '#', so that any
    // write past the host's limit shows up in the loop below.
    char buffer[kVstMaxParamStrLen + 1 + 8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    read(buffer);
    for (size_t i = kVstMaxParamStrLen + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "overrun at " << i;
    // strnlen stops at the limit, so a text left unterminated is still read only up to the host's
    // buffer and never into the guards.
    return std::string(buffer, strnlen(buffer, kVstMaxParamStrLen + 1));
}

std::string display(const TKelvrix& s, int32_t index) {
    return paramText([&](char* t) { s.getParameterDisplay(index, t); });
}

// Slider 20 is parameter 0, running from 0 to 100 on a 0.001 grid. Slider 21 is parameter 1, bound
// to `bound`, with a default of 1, a range of 1 to 2, a step of 0.3, the label "dB" and the name
// "twenty-one".
struct Percent : LoggingScript {
    double bound = -1.0;
    Percent() {
        addSlider(20, nullptr, 0, 0, 100, 0.001, "", "", "", "20");
        addSlider(21, &bound, 1, 1, 2, 0.3, "", "extra", "dB", "twenty-one");
    }
};

TEST(Sliders, DeclarationStoresTheDefaultAndNumbersParametersInOrder) {
    Percent s;
    ASSERT_EQ(s.sliderRecords.size(), 2u);
    EXPECT_EQ(s.sliderValues[21], 1.0);
    EXPECT_EQ(s.sliderRecords[1].sliderNumber, 21);
    EXPECT_EQ(s.sliderRecords[1].extraText, "extra");
    EXPECT_TRUE(s.sliderRecords[1].itemsPrepared);
    EXPECT_TRUE(s.sliderRecords[1].items.empty());
    // A successful declaration answers its parameter index, here 2, the next after the two in
    // Percent.
    EXPECT_EQ(s.addSlider(22, nullptr, 3, 0, 10, 1, "", "", "", "x"), 2);
    // A slider number beyond the 128 values declares nothing.
    EXPECT_EQ(s.addSlider(128, nullptr, 3, 0, 10, 1, "", "", "", "x"), -1);
    EXPECT_EQ(s.addSlider(-1, nullptr, 3, 0, 10, 1, "", "", "", "x"), -1);
    EXPECT_EQ(s.sliderRecords.size(), 3u);
}

TEST(Sliders, SetParameterQuantisesOnTheStepGridAndSkipsRepeats) {
    Percent s;
    s.setParameter(0, 0.5);
    EXPECT_EQ(s.sliderValues[20], 50.0);
    EXPECT_EQ(sliderRuns(s), 1);
    // The same normalised value again gives the same stored value, so the slider section does not
    // run a second time.
    s.setParameter(0, 0.5);
    EXPECT_EQ(sliderRuns(s), 1);
    EXPECT_EQ(s.getParameter(0), 0.5);
    EXPECT_EQ(display(s, 0), "50.00");

    // 12.3456 + 0.0005 is 12346.1 steps, floored to 12346.
    s.setParameter(0, 0.123456);
    EXPECT_NEAR(s.sliderValues[20], 12.346, 1e-12);
    EXPECT_EQ(sliderRuns(s), 2);
    // Within 0.00001 of the stored value counts as no change.
    s.sliderValues[20] = 12.346 + 0.000005;
    s.setParameter(0, 0.123456);
    EXPECT_EQ(sliderRuns(s), 2);
}

// Each non-finite value leaves both the stored value and its normalised reading at 25 and 0.25,
// and the slider section runs only for the first, finite call.
TEST(Sliders, NonFiniteValuesFromTheHostAreIgnored) {
    Percent s;
    s.setParameter(0, 0.25);
    for (double value : {kNaN, std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        s.setParameter(0, value);
        EXPECT_EQ(s.sliderValues[20], 25.0) << value;
        EXPECT_EQ(s.getParameter(0), 0.25) << value;
    }
    EXPECT_EQ(sliderRuns(s), 1);
}

TEST(Sliders, TheGridCountsFromZeroNotFromTheMinimum) {
    Percent s;
    // (1 + 0.15) / 0.3 = 3.83 steps, floored to 3: 0.9, below the minimum.
    s.setParameter(1, 0.0);
    EXPECT_NEAR(s.sliderValues[21], 0.9, 1e-12);
    // The bound variable receives the same quantised value as the slider table.
    EXPECT_EQ(s.bound, s.sliderValues[21]);
    EXPECT_EQ(sliderRuns(s), 1);
}

TEST(Sliders, GetParameterIsNotClamped) {
    Percent s;
    s.sliderValues[20] = 150;
    EXPECT_EQ(s.getParameter(0), 1.5);
    s.sliderValues[21] = 0.5;
    EXPECT_EQ(s.getParameter(1), -0.5);
}

// The range includes the last slider number, 127, and both int32 extremes, which a host might
// send.
TEST(Sliders, IndicesOutsideTheDeclaredSlidersAreIgnored) {
    Percent s;
    for (int32_t index : {-1, 2, 127, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(s.getParameter(index), 0.0) << index;
        s.setParameter(index, 0.7);
        EXPECT_EQ(paramText([&](char* t) {
                      // The buffer is cleared first, so an empty result holds whether the getters
                      // write nothing or write an empty text.
                      t[0] = '\0';
                      s.getParameterName(index, t);
                      s.getParameterLabel(index, t);
                      s.getParameterDisplay(index, t);
                  }),
                  "")
            << index;
    }
    EXPECT_EQ(sliderRuns(s), 0);
    EXPECT_EQ(s.sliderValues[20], 0.0);
}

struct DisplayCase {
    double value;
    const char* text;
};

// 99999.999 becomes "100000.00" and loses its last character. 1e300 keeps only the first eight
// digits of its fixed text. "-1234.50" fits exactly.
TEST(Sliders, NumbersShowTwoDecimalsCutToTheHostsEightCharacters) {
    Percent s;
    const DisplayCase cases[] = {{37.5, "37.50"},   {-0.001, "-0.00"},       {0.0, "0.00"},
                                 {12.346, "12.35"}, {99999.999, "100000.0"}, {-1234.5, "-1234.50"},
                                 {1e300, "10000000"}};
    for (const DisplayCase& c : cases) {
        s.sliderValues[20] = c.value;
        EXPECT_EQ(display(s, 0), c.text) << c.value;
    }
    // Either spelling of NaN is accepted.
    s.sliderValues[20] = kNaN;
    std::string nan = display(s, 0);
    EXPECT_TRUE(nan == "nan" || nan == "-nan") << nan;
}

// The display is taken while a locale with a decimal comma is active, and it must still use a
// point. The test is skipped when the system has no such locale.
TEST(Sliders, DisplaysIgnoreTheProcessLocale) {
    Percent s;
    s.sliderValues[20] = 37.5;
    std::string text;
    const char* chosen;
    {
        CommaLocale comma;
        if (!comma.chosen) GTEST_SKIP() << "no locale with a decimal comma on this system";
        chosen = comma.chosen;
        text = display(s, 0);
    }
    EXPECT_EQ(text, "37.50") << chosen;
}

// "twenty-one" is cut to its first eight characters, and slider 20 has an empty label.
TEST(Sliders, NameAndLabelAreCutToTheHostsBuffer) {
    Percent s;
    EXPECT_EQ(paramText([&](char* t) { s.getParameterName(0, t); }), "20");
    EXPECT_EQ(paramText([&](char* t) { s.getParameterName(1, t); }), "twenty-o");
    EXPECT_EQ(paramText([&](char* t) { s.getParameterLabel(1, t); }), "dB");
    EXPECT_EQ(paramText([&](char* t) { s.getParameterLabel(0, t); }), "");
}

// Sliders whose items are the files of a folder next to the module.
struct DataSlider : LoggingScript {
    // The declared default of 4 and the range of 10 to 20 with step 1 are what the data-file items
    // replace in the record.
    explicit DataSlider(const char* path) {
        addSlider(5, nullptr, 4, 10, 20, 1, path, "", "", "file");
    }
};

TEST(DataFileSliders, ThreeFilesBecomeThreeItemsOnHalfSteps) {
    ProbeModule probe;
    ASSERT_NE(probe.handle, nullptr);
    // The folder sits beside the loaded module, which is where the relative path "Samples/" is
    // looked up.
    ScratchFolder data(probe.folder / "Samples");
    data.file("kick.wav");
    data.file("snare.wav");
    data.file("long_file_name.wav");
    data.file(".hidden");
    DataSlider s("Samples/");
    const CKelvrixSliderRecord& r = s.sliderRecords[0];
    std::vector<std::string> items = r.items;
    // The tests sort a copy, so they rely on no order of items. The hidden file is not among the
    // items.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"kick.wav", "long_file_name.wav", "snare.wav"}));
    // The record's range becomes 0 to 2 in steps of 0.5 for three items. Whole values show items
    // 0, 1 and 2, and a half value shows the item below it.
    EXPECT_EQ(r.defaultValue, 0.0);
    EXPECT_EQ(r.minimum, 0.0);
    EXPECT_EQ(r.maximum, 2.0);
    EXPECT_EQ(r.step, 0.5);
    EXPECT_EQ(s.sliderValues[5], 4.0);  // the declared default stays

    // Items are cut to the host's length, since a long file name is shown only up to
    // kVstMaxParamStrLen characters.
    auto item = [&](size_t k) { return r.items[k].substr(0, kVstMaxParamStrLen); };
    s.setParameter(0, 0.4);  // 1.05 / 0.5 = 2.1 half steps: 1.0
    EXPECT_EQ(s.sliderValues[5], 1.0);
    EXPECT_EQ(display(s, 0), item(1));
    s.setParameter(0, 0.3);  // 0.85 / 0.5 = 1.7: 0.5, still the first item
    EXPECT_EQ(s.sliderValues[5], 0.5);
    EXPECT_EQ(display(s, 0), item(0));

    // Below the range and not a number show the first item, above it the
    // last; a position beyond int32 counts as below.
    const std::pair<double, size_t> clamped[] = {{-3, 0}, {kNaN, 0}, {2.0, 2}, {7.5, 2}, {1e12, 0}};
    for (const auto& c : clamped) {
        s.sliderValues[5] = c.first;
        EXPECT_EQ(display(s, 0), item(c.second)) << c.first;
    }
}

// An empty folder, a missing folder and a path without its trailing slash all end with the single
// placeholder item.
TEST(DataFileSliders, NoFilesOrNoFolderGiveOneItemAndARangeOfZero) {
    ProbeModule probe;
    ASSERT_NE(probe.handle, nullptr);
    ScratchFolder empty(probe.folder / "Empty");
    empty.file(".only-hidden");
    // Neither the hidden file nor the subfolder counts as a data file.
    std::filesystem::create_directory(empty.path / "folder");
    for (const char* path : {"Empty/", "Missing/", "Empty"}) {
        DataSlider s(path);
        const CKelvrixSliderRecord& r = s.sliderRecords[0];
        EXPECT_EQ(r.items, std::vector<std::string>{"(No Data Files)"}) << path;
        EXPECT_EQ(r.minimum, 0.0);
        EXPECT_EQ(r.maximum, 0.0);
        EXPECT_EQ(r.step, 0.5);
        // No range: the host is given 0, not zero divided by zero.
        EXPECT_EQ(s.getParameter(0), 0.0) << path;
        for (double v : {0.0, 4.0, -1.0, kNaN}) {
            s.sliderValues[5] = v;
            // "(No Data Files)" is shown cut to eight characters, whatever the stored value.
            EXPECT_EQ(display(s, 0), "(No Data") << path;
        }
    }
}

// A second registration of an id replaces its text. Reading an unknown id adds an empty entry, and
// stringCount follows the table's size.
TEST(StringTable, RegisteringReplacesReadingCreatesAndTheCountFollows) {
    LoggingScript s;
    EXPECT_EQ(s.registerLiteral(10001, "x"), 10001);
    EXPECT_EQ(s.registerLiteral(10001, "y"), 10001);
    EXPECT_EQ(s.strings.size(), 1u);
    EXPECT_EQ(s.stringText(10001), "y");
    EXPECT_EQ(s.stringCount, 1.0);
    EXPECT_EQ(s.stringText(5), "");
    EXPECT_EQ(s.strings.count(5), 1u);
    EXPECT_EQ(s.stringCount, 2.0);
    s.registerLiteral(-1, "minus one");
    EXPECT_EQ(s.stringText(toInt(-1.0)), "minus one");
    // toInt rounds to the nearest integer: 10000.99995 and 10001.00009 both give 10001.
    EXPECT_EQ(s.stringText(toInt(10000.99995)), "y");
    EXPECT_EQ(s.stringText(toInt(10001.00009)), "y");
    EXPECT_EQ(s.strings.begin()->first, -1);  // ordered by id
    // A reset empties the table and sets the count back to zero.
    s.reset();
    EXPECT_TRUE(s.strings.empty());
    EXPECT_EQ(s.stringCount, 0.0);
}

}  // namespace
