// The diagnostic effect's definition as the host and the runtime see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "script/kelvrixeffect.h"
#include "scripts.h"
#include "shell/entry.h"

using namespace testing_runtime;

namespace {

// Unlike DiagnosticEffect, this fixture is not opened, given rates or resumed; tests dispatch
// effOpen themselves when they need a reset.
struct Effect {
    testing_shell::FakeHost host;
    // host is declared first, so it is constructed before the instance that calls back into it.
    AEffect* e = createEffectInstance(&testing_shell::FakeHost::callback);
    TKelvrixEffect* effect() {
        return static_cast<TKelvrixEffect*>(
            static_cast<TKelvrix*>(VeSTGetClient(static_cast<CVeST*>(e->object))));
    }
    std::string text(int32_t opcode, int32_t index) {
        // There is room for the longest text plus its terminator and 8 guard bytes; filling
        // everything with '#' shows any write past the limit.
        char buffer[kVstMaxParamStrLen + 1 + 8];
        std::memset(buffer, '#', sizeof buffer);
        e->dispatcher(e, opcode, index, 0, buffer, 0.0f);
        for (size_t i = kVstMaxParamStrLen + 1; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "overrun at " << i;
        // strnlen keeps the read inside the allowed length even when no terminator was written.
        return std::string(buffer, strnlen(buffer, kVstMaxParamStrLen + 1));
    }
    ~Effect() {
        // The effect is closed only if it was created.
        if (e) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
};

TEST(EffectDefinition, SevenCounterSlidersNamedByTheirNumbers) {
    Effect fx;
    ASSERT_NE(fx.e, nullptr);
    EXPECT_EQ(fx.e->numParams, 7);
    const char* names[] = {"20", "30", "31", "40", "41", "50", "51"};
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(fx.text(effGetParamName, i), names[i]);
        EXPECT_EQ(fx.text(effGetParamLabel, i), "");
        EXPECT_EQ(fx.text(effGetParamDisplay, i), "0.00");
        EXPECT_EQ(fx.e->getParameter(fx.e, i), 0.0f);
        // The slider records are kept in parameter order, so index i belongs to the slider named
        // names[i].
        const CKelvrixSliderRecord& r = fx.effect()->sliderRecords[static_cast<size_t>(i)];
        EXPECT_EQ(r.sliderNumber, std::atoi(names[i]));
        EXPECT_EQ(r.maximum, 100.0);
        EXPECT_EQ(r.step, 0.001);
        EXPECT_TRUE(r.items.empty());
    }
    // Parameter "30" at one half is slider 30 at 50.
    fx.e->setParameter(fx.e, 1, 0.5f);
    EXPECT_EQ(fx.effect()->sliderValues[30], 50.0);
    EXPECT_EQ(fx.text(effGetParamDisplay, 1), "50.00");
}

TEST(EffectDefinition, ResetRegistersTheFiftyTwoLiteralsAndNothingElse) {
    Effect fx;
    TKelvrixEffect* effect = fx.effect();
    EXPECT_TRUE(effect->strings.empty());  // construction registers none
    // Looking up key 5 and then opening gives exactly keys 10000 to 10051; the second round shows
    // that opening again leaves the same 52 keys.
    for (int open = 0; open < 2; ++open) {
        effect->stringText(5);
        fx.e->dispatcher(fx.e, effOpen, 0, 0, nullptr, 0.0f);
        ASSERT_EQ(effect->strings.size(), 52u);
        EXPECT_EQ(effect->strings.begin()->first, 10000);
        EXPECT_EQ(effect->strings.rbegin()->first, 10051);
        EXPECT_EQ(effect->stringCount, 52.0);
        EXPECT_EQ(effect->stringText(10000), "Courier New");
        EXPECT_EQ(effect->stringText(10005), "ext ");
        EXPECT_EQ(effect->stringText(10008), " int ");
        EXPECT_EQ(effect->stringText(10040), "ready for test - play test-sample");
        EXPECT_EQ(effect->stringText(10048), "HALVORIK Test Plugin // ");
        EXPECT_EQ(effect->stringText(10051), " y");
    }
}

TEST(EffectDefinition, ResetClearsEveryScriptVariableButNoSlider) {
    TKelvrixEffect effect;
    CKelvrixEffectVariables& vars = effect;
    // Every variable byte is filled with 0x7F, so any variable that reset leaves alone reads
    // nonzero.
    std::memset(static_cast<void*>(&vars), 0x7F, sizeof vars);
    effect.sliderValues[40] = 33.0;
    effect.reset();
    // The variables block is read as an array of doubles, so each one is checked for 0.
    const auto* cells = reinterpret_cast<const double*>(&vars);
    for (size_t i = 0; i < sizeof vars / sizeof(double); ++i) EXPECT_EQ(cells[i], 0.0) << i;
    EXPECT_EQ(effect.sliderValues[40], 33.0);
}

// A host value far outside 0 to 1 is taken unclamped; the saved state holds
// singles, so the slider comes back as the largest float of its sign. What
// the host reads back stays a finite float, before and after the round trip.
TEST(EffectDefinition, AHugeHostValueSurvivesSaveAndRestoreAsAFiniteParameter) {
    Effect fx;
    ASSERT_NE(fx.e, nullptr);
    fx.e->dispatcher(fx.e, effOpen, 0, 0, nullptr, 0.0f);
    // Index 1 is slider 30; -1.7e38 scaled by 100 gives -1.7e40, which is outside the float range.
    fx.e->setParameter(fx.e, 1, -1.7e38f);
    EXPECT_TRUE(std::isfinite(fx.e->getParameter(fx.e, 1)));
    void* data = nullptr;
    const intptr_t size = fx.e->dispatcher(fx.e, effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                     static_cast<unsigned char*>(data) + size);
    EXPECT_EQ(fx.e->dispatcher(fx.e, effSetChunk, 0, size, saved.data(), 0.0f), size);
    // After the restore, the slider holds the most negative finite float.
    EXPECT_EQ(fx.effect()->sliderValues[30], -static_cast<double>(std::numeric_limits<float>::max()));
    // getParameter divides by the maximum of 100 and returns the result as a float.
    EXPECT_EQ(fx.e->getParameter(fx.e, 1),
              static_cast<float>(-static_cast<double>(std::numeric_limits<float>::max()) / 100.0));
}

TEST(EffectDefinition, SerializeLeavesSlidersAloneWhenRecordZeroIsIdle) {
    TKelvrixEffect effect;
    effect.sliderValues[1] = 4.0;
    // With record 0 idle, serializing writes nothing to files[0] and leaves the sliders unchanged.
    effect.doSerialize();
    EXPECT_EQ(effect.sliderValues[1], 4.0);
    EXPECT_TRUE(effect.files[0].values.empty());
    EXPECT_EQ(effect.serializeIndex, 65.0);
}

}  // namespace
