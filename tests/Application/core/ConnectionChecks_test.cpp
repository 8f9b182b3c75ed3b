// The release rule of the update reminders and the texts of the connection checks.
#include "Application/core/ConnectionChecks.h"

#include <gtest/gtest.h>

namespace tesk {
namespace {

// The release letter is compared with the expected one, and a lowercase letter ranks just below
// its own capital. For example, 'k' against 'K' offers an upgrade, while 'l' counts as newer. An
// equal release or 0 gives neither. With the first argument false, both functions answer false.
TEST(ConnectionChecks, releaseLettersAgainstTheExpectedOne) {
    struct Case {
        uint8_t release;
        char expected;
        bool upgrade;
        bool newer;
    } cases[] = {
        {'J', 'K', true, false},  {'j', 'K', true, false}, {'k', 'K', true, false},  {'K', 'K', false, false},
        {'L', 'K', false, true},  {'l', 'K', false, true}, {'A', 'K', true, false},  {0, 'K', false, false},
        {'D', 'E', true, false},  {'e', 'E', true, false}, {'E', 'E', false, false}, {'F', 'E', false, true},
        {0xC1, 'K', false, true}, // a byte past 0x7F is no older release
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release " << int(c.release) << " against " << c.expected);
        EXPECT_EQ(FirmwareUpgradeAvailable(true, c.release, c.expected), c.upgrade);
        EXPECT_EQ(FirmwareNewerThanSoftware(true, c.release, c.expected), c.newer);
        EXPECT_FALSE(FirmwareUpgradeAvailable(false, c.release, c.expected)) << "an incompatible device offers nothing";
        EXPECT_FALSE(FirmwareNewerThanSoftware(false, c.release, c.expected));
    }
}

// Each device gets its own line starting with "* ", joined by CRLF, and the shared tail follows
// after a blank line. With no device flagged the text is empty.
TEST(ConnectionChecks, warningsNameEachDeviceOnItsOwnLine) {
    const std::string tail = "\r\n\r\nIt is a temporary substitute for customer, while original device is serviced or "
                             "repaired.\r\n\r\nRemember to remove such device from customer's vehicle after repair!!!";
    EXPECT_EQ(ServiceModeWarningText(false, false), "");
    EXPECT_EQ(ServiceModeWarningText(true, false), "* Connected with service Gas ECU, which has some options limited." + tail);
    EXPECT_EQ(ServiceModeWarningText(true, true),
              "* Connected with service Gas ECU, which has some options limited.\r\n"
              "* Connected with service OBD Adapter, which has some options limited." + tail);

    EXPECT_EQ(IncompatibleFirmwareText(false, "", false, ""), "");
    // A Required version line follows each device line, and the recommendation closes the text
    // after a blank line.
    EXPECT_EQ(IncompatibleFirmwareText(true, "4.1.0.0", true, "2.0.0.1"),
              "* This PC software does not support all the functionality for this gas ECU version.\r\n"
              "Required version: 4.1.0.0\r\n"
              "* This PC software does not support all the functionality for this OBD adapter.\r\n"
              "Required version: 2.0.0.1\r\n\r\nIt is recommended to download the new version.");

    // The software's and the firmware's type names follow in brackets after a blank line.
    EXPECT_EQ(ApplicationTypeErrorText(false, "std, PLUS", "XYZ"),
              "* Newer version of PC software is required for this Gas ECU type.\r\n\r\n(Software: std, PLUS | Firmware: XYZ)");
    EXPECT_EQ(AdapterV1Caption("OBD v1"), "Adapter OBD v1");
}

// With both upgrades available the notice lists both lines but targets the controller, and with
// neither it is empty with target None.
TEST(ConnectionChecks, upgradeNoticeTargetsTheControllerFirst) {
    struct Case {
        bool controller, adapter;
        std::string notice;
        TUpgradeTarget target;
    } cases[] = {
        {false, false, "", TUpgradeTarget::None},
        {true, false, "* A new firmware version for gas ECU is available.", TUpgradeTarget::Controller},
        {false, true, "* A new firmware version for OBD adapter is available.", TUpgradeTarget::Adapter},
        {true, true,
         "* A new firmware version for gas ECU is available.\r\n* A new firmware version for OBD adapter is available.",
         TUpgradeTarget::Controller},
    };
    for (const Case& c : cases) {
        const TUpgradeNotice n = FirmwareUpgradeNotice(c.controller, c.adapter);
        EXPECT_EQ(n.Notice, c.notice);
        EXPECT_EQ(n.Target, c.target);
    }
    // The question adds the recommendation for the target device and the hint that CANCEL disables
    // the reminder.
    EXPECT_EQ(FirmwareUpgradeQuestion(FirmwareUpgradeNotice(false, true)),
              "* A new firmware version for OBD adapter is available.\r\n\r\nIt is recommended to update the firmware of "
              "OBD adapter. Update?\r\n(press CANCEL to disable update reminder)");
    // The software question adds the download recommendation and the hint that CANCEL hides the
    // message.
    EXPECT_EQ(SoftwareCompatibleQuestion(SoftwareCompatibleNotice(true, true)),
              "* This PC software does not support all the functionality for this gas ECU version.\r\n"
              "* This PC software does not support all the functionality for this OBD adapter.\r\n\r\n"
              "It is recommended to download the new version.\r\n(press CANCEL not to show this message)");
    EXPECT_EQ(SoftwareCompatibleNotice(false, false), "");
}

} // namespace
} // namespace tesk
