/*
 * Checks the answer reader's bounds rules: a field is read only when it lies wholly inside the
 * answer, and anything else gives a default instead of reading past the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Link/AnswerReader.h"

using namespace tesk;

TEST(AnswerReader, FieldIsReadOnlyWhenWhollyInside)
{
    const std::vector<uint8_t> answer{0xD3, 0x07, 0x02, 0x12, 0x34, 'O', 'k'};
    const TAnswerReader in(answer);
    constexpr size_t kHuge = std::numeric_limits<size_t>::max();
    struct Case {
        size_t offset, count;
        bool inside;
    };
    // With seven bytes, (7,0) is an empty field at the end and fits; the kHuge cases must still
    // fail, although 1 + kHuge wraps to 0.
    for (const Case& c : {Case{0, 7, true}, Case{6, 1, true}, Case{7, 0, true}, Case{7, 1, false},
                          Case{6, 2, false}, Case{8, 0, false}, Case{1, kHuge, false}, Case{kHuge, 1, false},
                          Case{kHuge, kHuge, false}})
        EXPECT_EQ(in.Has(c.offset, c.count), c.inside) << c.offset << " + " << c.count;

    EXPECT_EQ(in.Byte(6), 'k');
    EXPECT_EQ(in.Byte(7), 0);
    EXPECT_EQ(in.Byte(kHuge, 0xFF), 0xFF);
    EXPECT_EQ(in.BigEndian(3, 2), 0x1234u);
    // Bytes 02 12 34 and 'O' (0x4F), in that order.
    EXPECT_EQ(in.BigEndian(2, 4), 0x0212344Fu);
    EXPECT_EQ(in.BigEndian(5, 3), 0u);   // runs past the end
    EXPECT_EQ(in.BigEndian(0, 5), 0u);   // wider than a 32-bit value
    EXPECT_EQ(in.Text(5, 2), "Ok");
    EXPECT_EQ(in.Text(5, 3), "");
    EXPECT_TRUE(in.Bytes(kHuge, 2).empty());

    const TAnswerReader empty({});
    EXPECT_TRUE(empty.Has(0, 0));
    EXPECT_FALSE(empty.Has(0, 1));
    EXPECT_EQ(empty.Byte(0, 7), 7);
}
