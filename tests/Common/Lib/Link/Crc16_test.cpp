/*
 * Pins Crc16Calc to fixed check values, tests its byte-count limit and augment argument, and
 * checks that Sum8 wraps modulo 256.
 */
#include <gtest/gtest.h>

#include <string>

#include "Link/Crc16.h"

using namespace tesk;

TEST(Crc16, CheckValuesOfTheFrames)
{
    struct Case {
        std::vector<uint8_t> data;
        uint16_t crc;
    };
    const std::string digits = "123456789";
    // An empty frame gives a zero CRC.
    for (const Case& c : {Case{{}, 0x0000}, Case{{digits.begin(), digits.end()}, 0x31C3},
                          Case{{0xC4, 0x05, 0x01}, 0x15E3}, Case{{0xC2, 0x01, 0x01}, 0x6B87}})
        EXPECT_EQ(Crc16Calc(c.data), c.crc);
}

TEST(Crc16, CountLimitsTheBytesAndAugmentIsShiftedInLast)
{
    const std::vector<uint8_t> data{0xC4, 0x05, 0x01, 0xFF, 0xFF};
    EXPECT_EQ(Crc16Calc(data, 3), 0x15E3);
    EXPECT_EQ(Crc16Calc(data, 99), Crc16Calc(data));
    // Shifting a message's own CRC in as the augment leaves a zero register.
    EXPECT_EQ(Crc16Calc(data, 3, 0x15E3), 0);
}

TEST(Sum8, WrapsModulo256)
{
    EXPECT_EQ(Sum8(std::vector<uint8_t>{0xC3, 0x04, 0x01}), 0xC8);
    // 0xFF + 0x02 = 0x101, which wraps to 0x01.
    EXPECT_EQ(Sum8(std::vector<uint8_t>{0xFF, 0x02}), 0x01);
    EXPECT_EQ(Sum8({}), 0);
}
