// The bank-2 offset field: what a text stores, and when the field is written back.
#include "Pages/core/BanksConfigRules.h"

#include "Model/UserWrite.h"
#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "TeskMemoryRig.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(BanksConfigRules, AnOffsetTextStoresOnlyAWholeNumber) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"", std::nullopt},  {"-", std::nullopt},   {"1.2.3", std::nullopt}, {"-0.", 0.0},
        {"1.", 1.0},          {"--1", std::nullopt}, {"-0.5", -0.5},          {"0", 0.0},
        {"12.25", 12.25},     {"-3", -3.0},
    };
    for (const Case& c : cases) EXPECT_EQ(Bank2OffsetFieldValue(c.text), c.value) << c.text;
    // With the user's comma the point is no separator.
    EXPECT_EQ(Bank2OffsetFieldValue("-1,5", ','), -1.5);
    EXPECT_EQ(Bank2OffsetFieldValue("1.5", ','), std::nullopt);
    EXPECT_EQ(Bank2OffsetText(-0.50267, ','), "-0,50");
    EXPECT_FALSE(Bank2OffsetNeedsRewrite("-0,5", -0.50267, ','));
}

TEST(BanksConfigRules, TheFieldIsRewrittenOnlyWhenItsValueDiffersFromTheStoredOne) {
    // Typing towards -0.5 over a stored 0: each step stores what it makes (the ticks' nearest of
    // -0.5 is -0.5027 ms, shown as -0.50), so none rewrites the field under the caret.
    struct Step {
        const char* text;
        double stored;
    };
    for (const Step s : {Step{"", 0.0}, {"-", 0.0}, {"-0", 0.0}, {"-0.", 0.0}, {"-0.5", -0.50267}, {"-0.50", -0.50267},
                         {"1.2.3", 0.75}})
        EXPECT_FALSE(Bank2OffsetNeedsRewrite(s.text, s.stored)) << s.text;
    EXPECT_TRUE(Bank2OffsetNeedsRewrite("1.25", 0.0));
    EXPECT_EQ(Bank2OffsetText(-0.50267), "-0.50");
}

TEST(BanksConfigRules, AnOffsetOutsideTheFieldIsClampedNeverWrapped) {
    TeskMemoryRig rig;
    ASSERT_TRUE(rig.Connect('K'));
    TVariable& offset = rig.UI("ConfigBank2CorrOffset");
    for (const double far : {1000.0, -1000.0}) {
        UserSetDoubleValue(offset, far);
        ASSERT_TRUE(rig.module->WriteConfiguration({"AppBank"}));
        // Two signed bytes of ticks of 1/187 ms: the nearest end, never the wrapped value.
        const TeskBlockField* field = FindTeskField(TeskConfigLayout(), "ConfigBank2CorrOffset");
        ASSERT_TRUE(field);
        const auto payload = TeskMemoryRig::Payload(rig.Sent(cmdTeskWriteConfiguration).back());
        const auto ticks = static_cast<int16_t>(payload[field->offset] << 8 | payload[field->offset + 1u]);
        EXPECT_EQ(ticks, far > 0 ? 32767 : -32768) << far;
    }
}
