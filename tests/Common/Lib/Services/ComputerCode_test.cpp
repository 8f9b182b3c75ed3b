/*
 * Checks how the computer code is derived from a machine serial. GetVolumeSerialNumber rotates the
 * raw 32-bit value right by three bits and XORs it with kComputerCodeMask.
 * GetSystemVolumeSerialNumber reads the serial through a replaceable source once and caches the
 * result. FormatComputerCode writes a code as two four-digit uppercase hex halves joined by a
 * dash.
 */
#include "Services/ComputerCode.h"

#include <gtest/gtest.h>

using namespace tesk;

class ComputerCodeTest : public ::testing::Test {
protected:
    // An empty source after each test puts back the real machine read for later tests.
    void TearDown() override { SetMachineSerialSource({}); }
};

TEST_F(ComputerCodeTest, RotatesRightByThreeThenMasks) {
    // 0x8 is binary 1000, and rotated right by three it becomes 0x1 before masking.
    EXPECT_EQ(GetVolumeSerialNumber(0x00000008u), 0x00000001u ^ kComputerCodeMask);
    // The three lowest bits become the three highest.
    EXPECT_EQ(GetVolumeSerialNumber(0x00000005u), 0xA0000000u ^ kComputerCodeMask);
    // Never 0: devices read an all-zero code as "never configured".
    uint32_t rawForZero = (kComputerCodeMask << 3) | (kComputerCodeMask >> 29);
    EXPECT_NE(GetVolumeSerialNumber(rawForZero), 0u);
    EXPECT_NE(GetVolumeSerialNumber(0), 0u);
}

TEST_F(ComputerCodeTest, InjectedSerialAndText) {
    int reads = 0;
    // The counter shows that the source is called only on the first request.
    SetMachineSerialSource([&] { ++reads; return 0x12345678u; });
    uint32_t code = GetSystemVolumeSerialNumber();
    EXPECT_EQ(code, GetVolumeSerialNumber(0x12345678u));
    EXPECT_EQ(GetSystemVolumeSerialNumber(), code);
    EXPECT_EQ(reads, 1) << "computed once, then cached";
    EXPECT_EQ(FormatComputerCode(0x1A2B3C4Du), "1A2B-3C4D");
    EXPECT_EQ(FormatComputerCode(0x12AB00CDu), "12AB-00CD");
    EXPECT_EQ(GetSystemVolumeSerialNumberStr(), FormatComputerCode(code));
}

TEST_F(ComputerCodeTest, ThisMachineGivesTheSameCodeEveryTime) {
    uint32_t first = ReadMachineSerial();
    EXPECT_EQ(ReadMachineSerial(), first);
    EXPECT_NE(GetSystemVolumeSerialNumber(), 0u);
}
