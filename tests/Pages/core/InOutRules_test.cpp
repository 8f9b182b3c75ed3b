// The In/Out page's rules: which 12 V modes a controller release refuses and with what warning,
// the 12 V indicator, the drop-down items and the input readings' colour and RICH/LEAN label.
#include <gtest/gtest.h>

#include "AIO/AIODevState.h"
#include "Pages/core/InOutRules.h"
#include "Teskapp/core/ReadingsDialogRules.h"

namespace tesk {
namespace {

// A refusal is the item text, two CRLF pairs and the first release that offers the mode: mode 5
// needs 4.0H and mode 6 needs 4.0I. No refusal comes when offline, with an empty release, or with
// a lower-case "h" for mode 5. Modes 1 and 4 pass in these cases.
TEST(InOutRules, out12VModeIsRefusedBelowTheReleaseThatHasIt) {
    struct Case {
        int mode;
        bool online;
        const char* release;
        const char* version; // empty: accepted
    };
    const Case cases[] = {
        {6, true, "H", "4.0I"}, {5, true, "G", "4.0H"}, {6, true, "G", "4.0H"}, {5, true, "H", ""},
        {6, true, "I", ""},     {6, true, "K", ""},     {4, true, "A", ""},     {1, true, "", ""},
        {6, false, "A", ""},    {5, false, "", ""},     {5, true, "h", ""},
    };
    for (const Case& c : cases) {
        const std::string text = AIOOut12VModeRefusal(c.mode, c.online, c.release, "Item");
        // An empty version string marks a case that must be accepted.
        if (*c.version == 0) {
            EXPECT_EQ(text, "") << c.mode << " " << c.release;
        } else {
            EXPECT_EQ(text, std::string("Item\r\n\r\nThis option is available from version: ") + c.version)
                << c.mode << " " << c.release;
        }
    }
}

TEST(InOutRules, out12VIndicatorShowsThePinOrADashWithoutDevice) {
    // Without a device the indicator shows a dash. With one, zero or a negative pin shows "0" on
    // white, and pin 1 shows "1" on red.
    EXPECT_EQ(AIOOut12VIndicatorLook(false, 1), (TIndicatorLook{"-", "", 0xFFFFFF, 0}));
    EXPECT_EQ(AIOOut12VIndicatorLook(true, 0), (TIndicatorLook{"0", "", 0xFFFFFF, 0}));
    EXPECT_EQ(AIOOut12VIndicatorLook(true, -3), (TIndicatorLook{"0", "", 0xFFFFFF, 0}));
    EXPECT_EQ(AIOOut12VIndicatorLook(true, 1), (TIndicatorLook{"1", "", 0xFF0000, 0}));
}

TEST(InOutRules, dropDownItemsMatchTheValuesOfEachInput) {
    // Inputs 1 and 2 share the same five items, input 3 adds a sixth and input 4 two more. Items
    // are indexed by type minus 1.
    EXPECT_EQ(AIOInputTypeItems(1).size(), 5u);
    EXPECT_EQ(AIOInputTypeItems(2), AIOInputTypeItems(1));
    ASSERT_EQ(AIOInputTypeItems(3).size(), 6u);
    EXPECT_EQ(AIOInputTypeItems(3)[5], "PPO (Valvetronic)");
    ASSERT_EQ(AIOInputTypeItems(4).size(), 7u);
    EXPECT_EQ(AIOInputTypeItems(4)[5], "Tgas");
    EXPECT_EQ(AIOInputTypeItems(4)[6], "Tred");
    EXPECT_EQ(AIOInputTypeItems(1)[AIO_TYPE_IN1_Lambda_5_0V - 1], "Lambda 5 - 0 V");
    ASSERT_EQ(AIOOut12VModeItems().size(), 6u);
    EXPECT_EQ(AIOOut12VModeItems()[kAIOOut12VModeTred - 1], "With gas valve, disable after Tred>");
    EXPECT_EQ(AIOOut12VThresholdItems().front(), "30");
    EXPECT_EQ(AIOOut12VThresholdItems().back(), "70");
    EXPECT_EQ(AIOOut12VThresholds().size(), 9u);
    // Among modes 0 to 7, only mode 5 shows the threshold box.
    for (int mode = 0; mode <= 7; ++mode) EXPECT_EQ(AIOOut12VThresholdShown(mode), mode == 5) << mode;
}

// The look follows the reading's own colour, so the type's rich/lean limits decide it.
TEST(InOutRules, inputReadingLookFollowsTheReadingsColour) {
    struct Case {
        int type;
        double volts;
        uint32_t fill;
        const char* label;
    };
    // For the 5 - 0 V sensor a low voltage is rich (1.0 V red, 3.0 V lean), the reverse of the 0 -
    // 1 V sensor (0.6 V rich, 0.5 V lean). Disabled, unknown and type 7 stay yellow with no label.
    const Case cases[] = {
        {AIO_TYPE_IN1_Lambda_5_0V, 1.0, kReadingsRed, "RICH"},   {AIO_TYPE_IN1_Lambda_5_0V, 3.0, kReadingsLime, "LEAN"},
        {AIO_TYPE_IN1_Lambda_0_1V, 0.6, kReadingsRed, "RICH"},   {AIO_TYPE_IN1_Lambda_0_1V, 0.5, kReadingsLime, "LEAN"},
        {AIO_TYPE_IN1_Lambda_0_8_1_6V, 1.3, kReadingsRed, "RICH"}, {AIO_TYPE_IN1_Disabled, 1.0, kReadingsYellow, ""},
        {AIO_TYPE_IN1_UNKNOWN, 4.0, kReadingsYellow, ""},        {7, 4.0, kReadingsYellow, ""},
    };
    // The device state is built with a null pointer. Each case sets the input type before the
    // voltage, and GetColor is given yellow as its fallback colour.
    TDevStateAIO dev(nullptr);
    for (const Case& c : cases) {
        dev.Var("AnalogInputType2").SetIntValue(c.type);
        dev.Var("RealAnalogInput2").SetDoubleValue(c.volts);
        const TAIOReadingLook look = AIOReadingLook(dev.Var("RealAnalogInput2").GetColor(kReadingsYellow));
        EXPECT_EQ(look, (TAIOReadingLook{c.fill, c.label})) << c.type << " " << c.volts;
    }
}

} // namespace
} // namespace tesk
