/*
 * Checks the identity helpers of the Tesk controller against fixed expectations: code-to-text
 * lookups, release comparisons, serial number and version texts, answer lengths chosen by release,
 * and the one-line summaries built from a TeskIdentityValues record. Each lookup is tried with a
 * known code and with one past its table, which yields ERROR[n]. The boolean argument picks the
 * short or the long text. The tests share no state and can run in any order.
 */
#include "Tesk/TeskIdentity.h"

#include <gtest/gtest.h>

using namespace tesk;

// The application type text also depends on the product code: code 3 reads EZU for PN_TESK_KOVA
// and PRO for PN_TESK_ZELT, while the long form of 4 joins both names with a slash.
TEST(TeskIdentity, CodeTexts) {
    EXPECT_EQ(ProductNameString(0, true), "PROD");
    EXPECT_EQ(ProductNameString(0, false), "PRODUCTION");
    EXPECT_EQ(ProductNameString(4, true), "DWQ_BRIV");
    EXPECT_EQ(ProductNameString(12, false), "ZELT_VQZ");
    EXPECT_EQ(ProductNameString(13, false), "ERROR[13]");
    EXPECT_EQ(KitTypeString(1, true), "STANDARD");
    EXPECT_EQ(KitTypeString(2, true), "ERROR[2]");
    EXPECT_EQ(ApplicationTypeString(3, true, PN_TESK_KOVA), "EZU");
    EXPECT_EQ(ApplicationTypeString(3, true, PN_TESK_ZELT), "PRO");
    EXPECT_EQ(ApplicationTypeString(4, true, PN_TESK_KOVA), "EZU+");
    EXPECT_EQ(ApplicationTypeString(4, false, PN_TESK_KOVA), "PRO+/EZU+");
    EXPECT_EQ(ApplicationTypeString(1, true, 0), "");
    EXPECT_EQ(ApplicationTypeString(1, false, 0), "std");
    EXPECT_EQ(ApplicationTypeString(5, false, 0), "ERROR[5]");
    EXPECT_EQ(HardwareCylindersString(3, true), "8");
    EXPECT_EQ(HardwareCylindersString(4, true), "ERROR[4]");
    EXPECT_EQ(EmulatorTypeString(3, true), "RL_old");
    EXPECT_EQ(EmulatorTypeString(7, true), "ERROR[7]");
}

TEST(TeskIdentity, ReleaseGates) {
    struct Case {
        uint8_t release;
        const char* gate;
        bool atLeast;
        bool atMost;
    };
    // Lower case letters compare as upper case, so 'f' passes gate F both ways and fails only the
    // at-least test against G. Release 0, shown as the text "0", sorts below gate A.
    const Case cases[] = {
        {'f', "F", true, true}, {'f', "G", false, true}, {'F', "F", true, true},
        {'J', "J", true, true}, {'K', "J", true, false}, {0, "A", false, true},
        {'A', "B", false, true}, {'B', "B", true, true},
    };
    for (const auto& c : cases) {
        // The streamed release number and gate name label whichever case fails.
        EXPECT_EQ(ReleaseAtLeast(ReleaseText(c.release), c.gate), c.atLeast) << int(c.release) << c.gate;
        EXPECT_EQ(ReleaseAtMost(ReleaseText(c.release), c.gate), c.atMost) << int(c.release) << c.gate;
    }
    EXPECT_EQ(ReleaseText(0), "0");
    EXPECT_EQ(ReleaseText('E'), "E");
}

TEST(TeskIdentity, ApplicationTypeValidity) {
    for (int at : {0, 5, 255}) EXPECT_FALSE(ApplicationTypeValid(at)) << at;
    for (int at = 1; at <= 4; ++at) EXPECT_TRUE(ApplicationTypeValid(at)) << at;
}

TEST(TeskIdentity, SerialNumberTexts) {
    // The serial is padded to five digits and the other three fields to two each; the dashed form
    // splits after the serial and after the second field.
    EXPECT_EQ(FullSerialNumber(1234, 5, 3, 20, true), "01234-05-0320");
    EXPECT_EQ(FullSerialNumber(1234, 5, 3, 20, false), "01234050320");
    // A serial longer than five digits keeps only its last five: 123456 becomes 23456.
    EXPECT_EQ(FullSerialNumber(123456, 5, 3, 20, false), "23456050320");
}

TEST(TeskIdentity, ProgramOlderThanFirmwareMinimum) {
    EXPECT_TRUE(ProgramOlderThan("4.0.10.4", {4, 0, 11, 0}));
    EXPECT_FALSE(ProgramOlderThan("4.0.10.4", {4, 0, 10, 4}));
    EXPECT_FALSE(ProgramOlderThan("4.1.0.0", {4, 0, 11, 0}));
    EXPECT_TRUE(ProgramOlderThan("3.9.99.99", {4, 0, 0, 0}));
    // A version text that is not four numbers is never taken as new enough.
    EXPECT_TRUE(ProgramOlderThan("4.0.10", {4, 0, 10, 4}));
    EXPECT_TRUE(ProgramOlderThan("4.0.x.1", {0, 0, 0, 0}));
    EXPECT_TRUE(ProgramOlderThan("4.0.1.2.3", {0, 0, 0, 0}));
    EXPECT_EQ(MinimumSoftwareVersionText({4, 0, 11, 0}), "4.0.11.0");
}

TEST(TeskIdentity, AnswerLengthsByRelease) {
    // Lengths step up at given releases: the test answer grows from 7 bytes at A to 16 at B, and
    // the info answer from 68 at C to 73 at D and E, then 74 at F.
    EXPECT_EQ(TestAnswerLength('A'), 7);
    EXPECT_EQ(TestAnswerLength('B'), 16);
    EXPECT_EQ(InfoAnswerLength('C'), 68);
    EXPECT_EQ(InfoAnswerLength('D'), 73);
    EXPECT_EQ(InfoAnswerLength('E'), 73);
    EXPECT_EQ(InfoAnswerLength('F'), 74);
    EXPECT_EQ(AtdAnswerLength('B'), 18);
    EXPECT_EQ(AtdAnswerLength('C'), 28);
}

#include "Device/DeviceIdentity.h"

TEST(TeskIdentity, OneLineTexts) {
    TeskIdentityValues v;
    v.applicationType = 3, v.cylinders = 1, v.emulatorType = 1;
    v.hardwareOptions = v.hardwareVersion = v.softOptions = v.deviceType = 1;
    v.mainVersion = 0x40, v.release = 'K', v.revision = 3, v.productName = 5, v.kitType = 1;
    EXPECT_EQ(FullVersionString(v), "311 1111 40K Teskv1 [5] ");
    // Kit type 0 adds -PROD to the bracketed product number, and emulator type 5 changes the first
    // group from 311 to 315 and appends an emulator name.
    v.kitType = 0, v.emulatorType = 5;
    EXPECT_EQ(FullVersionString(v), "315 1111 40K Teskv1 [5-PROD] 62RL");

    // With no known source, both the serial number and the hardware read (unknown).
    EXPECT_EQ(FullInfoString(fitUnknown, v), "Serial number: (unknown)  |  Hardware: (unknown)");
    v.serialNumber = 1234, v.productionYear = 20, v.productionMonth = 3, v.productionDay = 15, v.hardwareType = 1;
    v.obdVersion[0] = 1, v.obdVersion[1] = 2, v.obdVersion[2] = 3;
    // The bootloader form stops after the hardware fields. The application form adds the OBD
    // version text 1.2r3 built from obdVersion, then the trailing counts; release B leaves the
    // version part out.
    EXPECT_EQ(FullInfoString(fitBootloader, v), "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20");
    EXPECT_EQ(FullInfoString(fitApplication, v),
              "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20   1.2r3 0.0r0  |  1 1 1");
    v.release = 'B';
    EXPECT_EQ(FullInfoString(fitApplication, v), "Serial number: 01234050320  |  Hardware: 1 62RL 4 15/03/20  |  1 1 1");
}
