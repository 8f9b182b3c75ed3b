/*
 * Tests the text formatting of product families, firmware versions and compilation dates. It also
 * checks reading an identity record from an answer built by the simulator.
 */
#include <gtest/gtest.h>

#include "Device/DeviceIdentity.h"
#include "Simulator/SimDevices.h"

using namespace tesk;

TEST(DeviceIdentity, ProductFamilyAndVersionTexts)
{
    // Known family codes map to fixed names, spelled as they stand, and any other code is shown in
    // brackets, e.g. 2 gives "[2]".
    EXPECT_EQ(GetProductFamilyString(1), "Bootlader");
    EXPECT_EQ(GetProductFamilyString(98), "Adapter");
    EXPECT_EQ(GetProductFamilyString(99), "Tesk");
    EXPECT_EQ(GetProductFamilyString(2), "[2]");
    // The main version byte is shown as its two hex digits with a dot, 0x20 giving "2.0". A
    // release of 0 shows "0", and any other release shows as its character, 0x45 giving "E".
    EXPECT_EQ(FormatMainVersion(0x20), "2.0");
    EXPECT_EQ(FormatReleaseVersion(0), "0");
    EXPECT_EQ(FormatReleaseVersion(0x45), "E");

    struct AppCase {
        TVersionAppFormatOption option;
        const char* text;
    };
    // Each option picks which parts of version 0x40, release 'K' and build 3 appear.
    for (const AppCase& c : {AppCase{foFull, "4.0K r3"}, AppCase{foMainRelease, "40K"}, AppCase{foMainVersion, "4.0"},
                             AppCase{foMain, "40"}, AppCase{foMainVerRelease, "4.0K"}})
        EXPECT_EQ(FormatAppFirmwareVersion(0x40, 'K', 3, c.option), c.text);
    // A zero release still adds the character "0", so 0x20 gives "2.0" + "0" + " r0".
    EXPECT_EQ(FormatAppFirmwareVersion(0x20, 0, 0, foFull), "2.00 r0");
    EXPECT_EQ(FormatBootFirmwareVersion(7, 4, 2, bfoFull), "7.4 r2");
    EXPECT_EQ(FormatBootFirmwareVersion(7, 4, 2, bfoVersion), "7.4");
    EXPECT_EQ(FormatBootFirmwareVersion(7, 4, 2, bfoMain), "74");
}

TEST(DeviceIdentity, CompilationDateShownAsYearMonthDay)
{
    // Month abbreviations become numbers and an unknown month gives 01; a year under four digits
    // or an empty text gives an empty result.
    EXPECT_EQ(FormatCompilationDate("Oct 26 2020"), "2020-10-26");
    EXPECT_EQ(FormatCompilationDate("Jan 02 1999"), "1999-01-02");
    EXPECT_EQ(FormatCompilationDate("Xyz 15 2021"), "2021-01-15");
    EXPECT_EQ(FormatCompilationDate("Oct 26 202"), "");
    EXPECT_EQ(FormatCompilationDate(""), "");
}

TEST(DeviceIdentity, RecordReadFromTheSimulatorsAnswer)
{
    sim::SimController controller;
    sim::SimIdentity& id = controller.identity;
    id.serialNumber = 0x00ABCDEF;
    id.release = 'F';
    id.productionDay = 26;
    sim::Bytes answer = sim::BuildAnswer(sim::ControllerFraming(), 2, controller.InfoPayload());
    const auto record = ReadIdentityRecord(answer);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->AppProductFamilyName, 99);
    EXPECT_EQ(record->AppMainVersion, 0x40);
    EXPECT_EQ(record->AppReleaseVersion, 'F');
    EXPECT_EQ(record->AppTimeCompilation, "10:20:30");
    EXPECT_EQ(record->AppDateCompilation, "Oct 26 2020");
    EXPECT_EQ(record->BootMainVersion, 7);
    EXPECT_EQ(record->BootDateCompilation, "Mar 15 2019");
    EXPECT_EQ(record->TesterProductName, 5);
    EXPECT_EQ(record->TesterSerialNumber, 0x00ABCDEFu);
    EXPECT_EQ(record->TesterProductionDay, 26);

    // One byte short of the record: nothing is read.
    answer.resize(62);
    // The record needs at least 63 bytes, and an empty answer also yields nothing.
    EXPECT_FALSE(ReadIdentityRecord(answer));
    EXPECT_FALSE(ReadIdentityRecord({}));
}
