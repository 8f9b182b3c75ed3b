#include "Tesk/TeskHandlers.h"

#include <gtest/gtest.h>

using namespace tesk;

TEST(TeskHandlers, ConversionsDriveTheVariable) {
    TDoubleVariable v("AppBasic:ConfigWorkingPressure", "bar", 2);
    v.SetOnRawToValue(TeskRawToValue<&RawWordDiv100ToDoubleValue>());
    v.SetOnValueToRaw(TeskValueToRaw<&ValueDoubleMul100ToRawWord>());
    v.SetRawData(TBytes{0x00, 0xFA}, true);
    EXPECT_DOUBLE_EQ(v.DoubleValue(), 2.5);
    v.SetDoubleValue(-1.0);
    EXPECT_EQ(v.RawData(), (TBytes{0xFF, 0x9C}));
    // The same conversion installed again is the same handler.
    EXPECT_TRUE(v.OnRawToValue().SameCode(TeskRawToValue<&RawWordDiv100ToDoubleValue>()));
    EXPECT_FALSE(v.OnRawToValue().SameCode(TeskRawToValue<&RawWordDiv100ToDoubleValueDisabled>()));
}

TEST(TeskHandlers, IntegerConversions) {
    // A multiplier below 1.0 is a negative percentage: the value needs a signed variable.
    TSmallIntVariable w("AppBank:ConfigBank2CorrMult", "%");
    w.SetOnRawToValue(TeskRawToValue<&RawWordMultToWordValue>());
    w.SetOnValueToRaw(TeskValueToRaw<&ValueWordMultToRawWord>());
    w.SetIntValue(10);
    EXPECT_EQ(w.RawData(), (TBytes{0x04, 0x66}));
    w.SetRawData(TBytes{0x04, 0x00}, true);
    EXPECT_EQ(w.IntValue(), 0);
}
