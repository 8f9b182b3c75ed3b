/*
 * Tests for the typed variables of Model/Variables.h: how each type turns a value into a byte
 * image and back. Integer words are big-endian, flag words low byte first, floats little-endian
 * and text zero-padded UTF-8. The tests check when OnChange, OnAfterChange and OnStringChange fire
 * and with which reason, how conversion handlers are installed and compared by code, and which
 * errors bad values, lengths and missing handlers raise. They also check how bit views share one
 * source byte, and that a variable's text reflects every change, with text handlers run at the
 * change.
 */
#include "Model/Variables.h"
#include "VariableErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tesk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Records every OnChange of the variables it watches.
struct ChangeLog {
    // The name without section and the reason of each notice, in order.
    std::vector<std::pair<std::string, TVariableReasonChange>> events;
    void Watch(TVariable& v) {
        v.SetOnChange([this](TVariable& s, TVariableReasonChange r) { events.emplace_back(s.Name(), r); });
    }
};

// Builds a TBytes image from a byte list.
TBytes Raw(std::initializer_list<uint8_t> bytes) { return TBytes(bytes); }

// Counts calls to Half. It is global, so the test that reads it resets it first.
int decodes = 0;
// A decoder as a plain function: the value is byte 0 halved, so 40 gives 20.
void Half(TVariable& v, TBytes& d) {
    ++decodes;
    v.SetIntValue(d[0] / 2);
}

// Gives BindHandler one method to bind to two different objects.
struct Owner {
    int n = 0;
    void Count(TVariable&, TVariableReasonChange) { ++n; }
};

} // namespace

TEST(Variable, NameSplitsAtTheFirstColon) {
    struct Case { const char* full; const char* section; const char* name; };
    // Only the first colon splits: "A:B:C" gives section A and name "B:C". Without a colon the
    // section is empty, and a leading colon gives an empty section too.
    for (Case c : {Case{"AppBasic:ConfigFuelType", "AppBasic", "ConfigFuelType"}, Case{"A:B:C", "A", "B:C"},
                   Case{"Bare", "", "Bare"}, Case{":X", "", "X"}}) {
        TByteVariable v(c.full, "bar");
        EXPECT_EQ(v.Section(), c.section) << c.full;
        EXPECT_EQ(v.Name(), c.name) << c.full;
        // With no description set, VarDesc shows the name; the second constructor argument is the
        // unit.
        EXPECT_EQ(v.VarDesc(), c.name);
        EXPECT_EQ(v.DblUnit(), "bar");
        EXPECT_EQ(v.MinimumVersion(), "A");
        // A variable made without kParam is read-only and not persistable.
        EXPECT_EQ(v.VariableType(), vtypeReadOnly);
        EXPECT_FALSE(v.Persistable());
    }
}

TEST(Variable, ByteOrdersOfTheTypedImages) {
    TByteVariable b("b");
    TWordVariable w("w");
    TSmallIntVariable s("s");
    TIntVariable i("i");
    // The third argument is the image length in bytes.
    TBoolVariable f2("f2", "", 2);
    TBoolByteVariable f1("f1");
    struct Case { TVariable* v; int32_t value; TBytes raw; std::string text; };
    // Words and integers are written high byte first: 258 is 0x0102, and -2 as a small int is
    // 0xFFFE. The two-byte flag goes low byte first, and flags show 1 for any non-zero value.
    const std::vector<Case> cases = {
        {&b, 200, Raw({0xC8}), "200"},
        {&w, 258, Raw({0x01, 0x02}), "258"},
        {&w, 65535, Raw({0xFF, 0xFF}), "65535"},
        {&s, -2, Raw({0xFF, 0xFE}), "-2"},
        {&s, -32768, Raw({0x80, 0x00}), "-32768"},
        {&i, 0x01020304, Raw({0x01, 0x02, 0x03, 0x04}), "16909060"},
        {&i, -1, Raw({0xFF, 0xFF, 0xFF, 0xFF}), "-1"},
        {&f2, 258, Raw({0x02, 0x01}), "1"}, // flag words go low byte first
        {&f1, 5, Raw({0x05}), "1"},
    };
    for (const Case& c : cases) {
        c.v->SetIntValue(c.value);
        EXPECT_EQ(c.v->RawData(), c.raw) << c.v->Name() << " " << c.value;
        EXPECT_EQ(c.v->Formatted(), c.text) << c.v->Name();
        // And back: a zeroed variable decodes the image to the same value.
        c.v->Clear(false);
        c.v->SetRawData(c.raw, false);
        EXPECT_EQ(c.v->IntValue(), c.value) << c.v->Name();
    }
}

TEST(Variable, RangeErrorsLeaveValueAndImageUnchanged) {
    TByteVariable b("b");
    TWordVariable w("w");
    TSmallIntVariable s("s");
    b.SetIntValue(7);
    w.SetIntValue(7);
    s.SetIntValue(7);
    EXPECT_EQ(ErrorText([&] { b.SetIntValue(256); }), "Value (256) out of Byte range");
    EXPECT_EQ(ErrorText([&] { b.SetIntValue(-1); }), "Value (-1) out of Byte range");
    // 255.6 is rounded to 256 before the range check, so the message shows 256.
    EXPECT_EQ(ErrorText([&] { b.SetDoubleValue(255.6); }), "Value (256) out of Byte range");
    EXPECT_EQ(ErrorText([&] { w.SetIntValue(65536); }), "Value (65536) out of Word range");
    const std::string small = ErrorText([&] { s.SetIntValue(32768); });
    EXPECT_THAT(small, HasSubstr("32768"));
    EXPECT_THAT(small, HasSubstr("-32768..32767"));
    // Every failed write above must leave the earlier 7 in both value and image.
    for (TVariable* v : std::vector<TVariable*>{&b, &w, &s}) {
        EXPECT_EQ(v->IntValue(), 7) << v->Name();
        // The low byte is last in these big-endian images.
        EXPECT_EQ(v->RawData().back(), 7) << v->Name();
    }
    TIntVariable i("i");
    // 3e9 is beyond int32 and NaN has no integer, so both writes are rejected.
    EXPECT_THROW(i.SetDoubleValue(3e9), EVariableError);
    EXPECT_THROW(i.SetDoubleValue(std::nan("")), EVariableError);
}

TEST(Variable, DoubleWritesRoundHalfToEven) {
    TSmallIntVariable s("s");
    struct Case { double in; int32_t out; };
    // Ties go to the even neighbour: 2.5 to 2, 3.5 to 4, and likewise for negatives.
    for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2}}) {
        s.SetDoubleValue(c.in);
        EXPECT_EQ(s.IntValue(), c.out) << c.in;
    }
    TDoubleVariable d("d", "", 8);
    // The pointer conversions need an eight-byte image, which d has.
    d.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    d.SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    d.SetDoubleValue(6.5);
    // 6.5 rounds to the even 6.
    EXPECT_EQ(d.IntValue(), 6);
    EXPECT_EQ(d.Formatted(), "6.50");
    // Values beyond the integer range read as its nearest end, NaN as 0, never a wild cast.
    struct Wide { double in; int32_t out; };
    for (Wide c : {Wide{1e12, INT32_MAX}, Wide{-1e12, INT32_MIN}, Wide{std::nan(""), 0}}) {
        d.SetDoubleValue(c.in);
        EXPECT_EQ(d.IntValue(), c.out) << c.in;
    }
}

TEST(Variable, NotificationsOnlyOnChangeExceptCopyRefresh) {
    TWordVariable w("w");
    ChangeLog log;
    log.Watch(w);
    int after = 0;
    w.SetOnAfterChange([&](TVariable* v) {
        ++after;
        EXPECT_EQ(v, &w);
    });

    // The first write from 0 notifies vcValue; the same value again notifies nothing.
    w.SetIntValue(5);
    w.SetIntValue(5);
    // The image already holds 0x0005, so no notice; the next write changes it to 6 and notifies
    // vcRawData.
    w.SetRawData(Raw({0x00, 0x05}), true);
    w.SetRawData(Raw({0x00, 0x06}), true);
    // An unchanged image written as a plain copy notifies nothing. As vcCopyRefresh it notifies
    // anyway, reported as vcCopyData.
    w.SetRawData(Raw({0x00, 0x06}), true, vcCopyData);
    w.SetRawData(Raw({0x00, 0x06}), true, vcCopyRefresh);
    // The false argument stores 7 without any notice.
    w.SetRawData(Raw({0x00, 0x07}), false);
    EXPECT_THAT(log.events, ElementsAre(std::pair<std::string, TVariableReasonChange>{"w", vcValue},
                                        std::pair<std::string, TVariableReasonChange>{"w", vcRawData},
                                        std::pair<std::string, TVariableReasonChange>{"w", vcCopyData}));
    // OnAfterChange fired once per OnChange notice.
    EXPECT_EQ(after, 3);
    EXPECT_EQ(w.IntValue(), 7);
    // A word needs exactly two bytes.
    EXPECT_EQ(ErrorText([&] { w.SetRawData(Raw({1, 2, 3}), true); }),
              "Internal data size (2) and passed data size (3) do not match");
}

TEST(Variable, OnlyRawToValueKeepsTheImageOnValueWrites) {
    TWordVariable w("w");
    // The image 0x000A is set before any decoder exists.
    w.SetRawData(Raw({0x00, 0x0A}), false);
    // Value is ten times the raw word.
    w.SetOnRawToValue([](TVariable& v, TBytes& d) { v.SetIntValue(((d[0] << 8) | d[1]) * 10); });
    // Installing the decoder decodes the present image at once: 10 times 10 is 100.
    EXPECT_EQ(w.IntValue(), 100);
    w.SetIntValue(300);
    EXPECT_EQ(w.IntValue(), 300);
    EXPECT_EQ(w.Formatted(), "300");
    // With a decoder and no encoder, a value write leaves the image as it was.
    EXPECT_EQ(w.RawData(), Raw({0x00, 0x0A}));
}

// A pair whose value is coarser than its image: tenths of the raw word, encoded back by Trunc
// from a value that decoding rounds. Only a typed value may move the image.
TEST(Variable, DecodingNeverEncodesTheImageBack) {
    // The decoder divides the image by 10 and rounds to nearest. The encoder below writes the
    // value times 10, high byte first, and counts its calls.
    const TRawValueConversion tenths = [](TVariable& v, TBytes& d) {
        v.SetDoubleValue(std::nearbyint(((d[0] << 8) | d[1]) / 10.0));
    };
    int encodes = 0;
    const TRawValueConversion times10 = [&encodes](TVariable& v, TBytes& d) {
        ++encodes;
        const auto w = static_cast<int>(v.DoubleValue() * 10);
        d[0] = static_cast<uint8_t>(w >> 8);
        d[1] = static_cast<uint8_t>(w);
    };
    TDoubleVariable d(kParam, "AppBasic:D", 0.0, "", 2);
    d.SetOnValueToRaw(times10);
    d.SetOnRawToValue(tenths);
    TSmallIntVariable i(kParam, "AppBasic:I", 0);
    i.SetOnValueToRaw(times10);
    i.SetOnRawToValue(tenths);
    for (TVariable* v : {static_cast<TVariable*>(&d), static_cast<TVariable*>(&i)}) {
        SCOPED_TRACE(v->Name());
        encodes = 0;
        v->SetRawData(Raw({0x00, 0xCD}), true); // 205: the value shows 21
        // 205 / 10 = 20.5, which nearbyint rounds to the even 20 in the default mode. Encoding 20
        // back would give 200, so the unchanged 0xCD shows that decoding did not encode.
        EXPECT_EQ(v->IntValue(), 20);
        EXPECT_EQ(v->RawData(), Raw({0x00, 0xCD}));
        // A refresh decodes again and still must not encode.
        v->SetRawData(Raw({0x00, 0xCD}), true, vcCopyRefresh);
        EXPECT_EQ(v->RawData(), Raw({0x00, 0xCD}));
        EXPECT_EQ(encodes, 0);
        // The user's value is encoded by the pair's rule.
        v->SetDoubleValue(7);
        // 7 times 10 is 70, written by one encoder call.
        EXPECT_EQ(v->RawData(), Raw({0x00, 70}));
        EXPECT_EQ(encodes, 1);
    }
    // Installing a decoder decodes the image as it is.
    TWordVariable w("w");
    w.SetOnValueToRaw(times10);
    w.SetRawData(Raw({0x00, 0xCD}), false);
    // Installing the decoder afterwards decodes 205 to 20 and leaves the image alone.
    w.SetOnRawToValue(tenths);
    EXPECT_EQ(w.IntValue(), 20);
    EXPECT_EQ(w.RawData(), Raw({0x00, 0xCD}));
    // A parameter that only decodes (a reading's twin) takes the device's image without an encoder.
    TDoubleVariable decodeOnly(kParam, "AppBasic:O", 0.0, "", 2);
    decodeOnly.SetOnRawToValue(tenths);
    // 0x0100 is 256, decoded to 25.6 and rounded to 26. A notified raw write to a parameter that
    // has only a decoder raises no missing-encoder error.
    EXPECT_NO_THROW(decodeOnly.SetRawData(Raw({0x01, 0x00}), true));
    EXPECT_EQ(decodeOnly.DoubleValue(), 26);
}

TEST(Variable, HandlerInstallationComparesIdentity) {
    decodes = 0;
    TByteVariable b("b");
    b.SetRawData(Raw({40}), false);
    // Installing decodes 40 to 20 and counts one decode.
    b.SetOnRawToValue(MakeHandler<&Half>());
    EXPECT_EQ(b.IntValue(), 20);
    b.SetOnRawToValue(MakeHandler<&Half>()); // same code: not installed again
    // The second install of the same code ran nothing, so decodes stays 1.
    EXPECT_EQ(decodes, 1);

    // A copied handler keeps its identity; another lambda expression is other code.
    TRawValueConversion lambda = [](TVariable& v, TBytes& d) { v.SetIntValue(d[0] / 4); };
    b.SetOnRawToValue(lambda);
    EXPECT_EQ(b.IntValue(), 10);
    TByteVariable other("o");
    // Copying the installed handler keeps its code, so it compares equal to lambda; a second
    // lambda expression with the same body is other code.
    other.SetOnRawToValue(b.OnRawToValue());
    EXPECT_TRUE(other.OnRawToValue().SameCode(lambda));
    EXPECT_FALSE(TRawValueConversion([](TVariable&, TBytes&) {}).SameCode(lambda));

    // By code only: one lambda expression with other captures, or one method on another
    // object, is the same handler, and installing it again changes nothing.
    const auto divideBy = [](int divisor) {
        return TRawValueConversion([divisor](TVariable& v, TBytes& d) { v.SetIntValue(d[0] / divisor); });
    };
    TByteVariable c0("c0");
    c0.SetRawData(Raw({40}), false);
    // divideBy(8) builds the same lambda expression with another capture, so it counts as already
    // installed and the value stays 40 / 4 = 10.
    c0.SetOnRawToValue(divideBy(4));
    c0.SetOnRawToValue(divideBy(8));
    EXPECT_EQ(c0.IntValue(), 10);
    Owner a, c;
    TVariableReasonEvent ha = BindHandler<&Owner::Count>(&a);
    TVariableReasonEvent hc = BindHandler<&Owner::Count>(&c);
    // Same method on different objects: SameCode compares the method only.
    EXPECT_TRUE(ha.SameCode(hc));
    EXPECT_FALSE(ha.SameCode(TVariableReasonEvent([](TVariable&, TVariableReasonChange) {})));
    // A std::function has no code to compare: only its copies are the same handler.
    const std::function<void(TVariable&, TBytes&)> f1 = [](TVariable&, TBytes&) {};
    const TRawValueConversion h1 = f1;
    // Two separate wrappings of one std::function are not the same handler, but a copy of a
    // handler is.
    EXPECT_FALSE(h1.SameCode(TRawValueConversion(f1)));
    EXPECT_TRUE(h1.SameCode(TRawValueConversion(h1)));
    // Plain function pointers are their own code.
    void (*fp)(TVariable&, TBytes&) = &Half;
    EXPECT_TRUE(TRawValueConversion(fp).SameCode(TRawValueConversion(fp)));
    // An empty handler compares equal to nullptr.
    EXPECT_TRUE(TVariableReasonEvent().SameCode(nullptr));
}

TEST(Variable, RawHandlerMustKeepTheLength) {
    TByteVariable b("b");
    // Installing the encoder runs it, and a handler that grows the buffer is rejected there.
    EXPECT_THAT(ErrorText([&] { b.SetOnValueToRaw([](TVariable&, TBytes& d) { d.push_back(0); }); }),
                HasSubstr("changed its DataLength"));
    EXPECT_EQ(b.DataLength(), 1);
    // The image keeps its single byte, so index 1 is out of range.
    EXPECT_THAT(ErrorText([&] { (void)b.GetRawData(1); }), HasSubstr("out of range"));
}

TEST(DoubleVariable, MissingConversionHandlersRaiseWithTheirTexts) {
    // Arguments: kParam, name, default 1.5, unit, and a two-byte image.
    TDoubleVariable param(kParam, "AppBasic:P", 1.5, "bar", 2);
    EXPECT_EQ(param.DoubleValue(), 1.5);
    EXPECT_EQ(param.Formatted(), "1.50");
    EXPECT_EQ(param.RawData(), Raw({0, 0})); // a double default leaves the image alone
    EXPECT_FALSE(param.OnValueToRaw());
    // Without an encoder, a parameter's value write throws, yet the value is already stored.
    EXPECT_EQ(ErrorText([&] { param.SetDoubleValue(2.0); }),
              "Uncertain how to convert Double to array of bytes, please set OnValueToRaw event handler for variable: P");
    EXPECT_EQ(param.DoubleValue(), 2.0); // the new value stays stored
    // Likewise, a notified raw write without a decoder throws after storing the image.
    EXPECT_EQ(ErrorText([&] { param.SetRawData(Raw({1, 2}), true); }),
              "Uncertain how to convert array of bytes to Double, please set OnRawToValue event handler for variable: P");
    EXPECT_EQ(param.RawData(), Raw({1, 2})); // the new image stays stored

    // While a handler is being installed neither error is raised.
    EXPECT_NO_THROW(param.SetOnValueToRaw([](TVariable& v, TBytes& d) {
        v.SetDoubleValue(9.0);
        d[0] = 9;
    }));

    TDoubleVariable readOnly("R", "", 2);
    readOnly.SetDoubleValue(3.25); // read-only values need no encoder
    EXPECT_EQ(readOnly.Formatted(), "3.25");
}

TEST(DoubleVariable, PointerConversionsNeedEightBytes) {
    TDoubleVariable d("d", "", 8);
    d.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    d.SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    d.SetDoubleValue(1.0);
    // 1.0 as an IEEE 754 double, stored lowest byte first.
    EXPECT_EQ(d.RawData(), Raw({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    TDoubleVariable twin("t", "", 8);
    twin.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    // The twin decodes the same eight bytes back to 1.0.
    twin.SetRawData(d.RawData(), true);
    EXPECT_EQ(twin.DoubleValue(), 1.0);

    TDoubleVariable shortOne("s", "", 4);
    // A four-byte image refuses the double decoder at install.
    EXPECT_EQ(ErrorText([&] { shortOne.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>()); }),
              "Pointer conversion raw bytes to double can be performed only, when raw data length is equal to "
              "SizeOf(Double)");
    shortOne.SetDoubleValue(0); // read-only: no encoder needed
    EXPECT_EQ(ErrorText([&] { shortOne.SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>()); }),
              "Pointer conversion double to raw bytes can be performed only, when raw data length is equal to "
              "SizeOf(Double)");
    // The single conversions on an image of another length refuse it the same way.
    TDoubleVariable two("two", "", 2);
    // The single-precision handlers need four bytes and refuse a two-byte image.
    EXPECT_THAT(ErrorText([&] { two.SetOnRawToValue(MakeHandler<&TSingleVariable::SingleRawToValue>()); }),
                HasSubstr("SizeOf(Single)"));
    EXPECT_THAT(ErrorText([&] { two.SetOnValueToRaw(MakeHandler<&TSingleVariable::SingleValueToRaw>()); }),
                HasSubstr("SizeOf(Single)"));
}

TEST(SingleVariable, LittleEndianImageAndTolerance) {
    TSingleVariable f("f");
    ChangeLog log;
    log.Watch(f);
    f.SetDoubleValue(1.0);
    // 1.0f is 0x3F800000, stored lowest byte first.
    EXPECT_EQ(f.RawData(), Raw({0x00, 0x00, 0x80, 0x3F}));
    f.SetDoubleValue(1.000001); // within 1e-5 of 1.0: unchanged as well
    EXPECT_EQ(f.DoubleValue(), 1.0);
    f.SetDoubleValue(5.0);
    // From 5.0 the step is large, so 1.000001 is stored.
    f.SetDoubleValue(1.000001);
    const size_t before = log.events.size();
    f.SetDoubleValue(1.000005); // within 1e-5: unchanged
    // A step below the tolerance raises no notice, and the stored 1.000001 stays.
    EXPECT_EQ(log.events.size(), before);
    EXPECT_DOUBLE_EQ(f.DoubleValue(), 1.000001);
    f.SetRawData(Raw({0x00, 0x00, 0x20, 0xC0}), true); // -2.5f
    EXPECT_EQ(f.DoubleValue(), -2.5);
    EXPECT_EQ(f.Formatted(), "-2.50");
}

TEST(BoolVariable, BitViewsReadWriteAndNotifyTheirBits) {
    TBoolByteVariable source("AppReadings:Mask");
    // A masked view, built from kMasked, a name, a unit, the source variable and the bits it
    // selects.
    TBoolByteVariable bit0(kMasked, "AppReadings:Bit0", "", source, 0x01u);
    TBoolByteVariable bit1(kMasked, "AppReadings:Bit1", "", source, 0x02u);
    TBoolByteVariable bit2(kMasked, "AppReadings:Bit2", "", source, 0x04u);
    ChangeLog log;
    for (TVariable* v : std::vector<TVariable*>{&bit0, &bit1, &bit2}) log.Watch(*v);

    // 0x05 sets bits 0 and 2.
    source.SetIntValue(0x05);
    // A view's integer value is the masked bits themselves, 4 for bit 2, while its text shows 1.
    EXPECT_EQ(bit2.IntValue(), 4);
    EXPECT_TRUE(bit2.Enabled());
    EXPECT_FALSE(bit1.Enabled());
    EXPECT_EQ(source.Formatted(), "5"); // a variable with views shows its whole word
    EXPECT_EQ(bit2.Formatted(), "1");
    log.events.clear();

    // Clearing bit 2 writes through to the source, turning 0x05 into 0x01, and only that view is
    // notified, as vcRawData.
    bit2.SetEnabled(false);
    EXPECT_EQ(source.RawData(), Raw({0x01}));
    EXPECT_EQ(bit2.IntValue(), 0);
    EXPECT_EQ(bit2.Formatted(), "0");
    EXPECT_THAT(log.events, ElementsAre(std::pair<std::string, TVariableReasonChange>{"Bit2", vcRawData}));

    // A raw write (a copy) notifies the views whose bits changed.
    log.events.clear();
    // From 0x01 to 0x06 all three bits flip, so all three views are notified, in creation order.
    source.SetRawData(Raw({0x06}), true, vcCopyData);
    EXPECT_THAT(log.events, ElementsAre(std::pair<std::string, TVariableReasonChange>{"Bit0", vcRawData},
                                        std::pair<std::string, TVariableReasonChange>{"Bit1", vcRawData},
                                        std::pair<std::string, TVariableReasonChange>{"Bit2", vcRawData}));

    // Writing a view's integer value sets its bits when non-zero, clears them when zero.
    bit0.SetIntValue(1);
    EXPECT_EQ(source.IntValue(), 0x07);
    bit1.SetIntValue(0);
    EXPECT_EQ(source.IntValue(), 0x05);
    EXPECT_EQ(bit1.Mask(), 0x02);
    // A view's own image does not hold its bits: writing it keeps the mask and the source.
    bit1.RawDataFillWith(0xFF);
    EXPECT_EQ(bit1.Mask(), 0x02);
    EXPECT_EQ(source.IntValue(), 0x05);
    EXPECT_FALSE(bit1.Enabled());

    // The source counts three registered views.
    EXPECT_EQ(GetMaskedVariablesCount(source), 3u);
    // With true, the views are listed newest first.
    EXPECT_THAT(GetMaskedVariables(source, true), ElementsAre(&bit2, &bit1, &bit0));
    EXPECT_TRUE(source.HasMaskedVariables());
    EXPECT_FALSE(bit0.HasMaskedVariables());
}

TEST(BoolVariable, ProgrammingErrorsOfFlagVariables) {
    TBoolByteVariable source("s");
    // 0x100 lies outside the byte and 0 selects nothing. Both throw in the constructor, and the
    // failed views stay unregistered, as the zero count below shows.
    EXPECT_THAT(ErrorText([&] { TBoolByteVariable v(kMasked, "v", "", source, 0x100u); }),
                HasSubstr("must select bits 0 to 7"));
    EXPECT_THAT(ErrorText([&] { TBoolByteVariable v(kMasked, "v", "", source, 0u); }),
                HasSubstr("must select bits 0 to 7"));
    EXPECT_EQ(GetMaskedVariablesCount(source), 0u);
    // Flag images of length 3 are not supported and length 0 is too low; string images need at
    // least one byte too.
    EXPECT_EQ(ErrorText([] { TBoolVariable v("v", "", 3); }), "Unsupported DataLength (3)");
    EXPECT_EQ(ErrorText([] { TBoolVariable v("v", "", 0); }), "DataLength too low: 0");
    EXPECT_EQ(ErrorText([] { TStringVariable v("v", "", 0); }), "DataLength too low: 0");

    // A one-byte flag keeps 8 bits, so its value always matches its image.
    source.SetIntValue(0x1FF);
    EXPECT_EQ(source.IntValue(), 0xFF);
    EXPECT_EQ(source.RawData(), Raw({0xFF}));
}

TEST(BoolVariable, SourceAndViewsMayBeFreedInEitherOrder) {
    auto source = std::make_unique<TBoolByteVariable>("s");
    auto view = std::make_unique<TBoolByteVariable>(kMasked, "v", "", *source, 0x01u);
    // Freeing the source first leaves the view with a null Source.
    source.reset();
    EXPECT_EQ(view->Source(), nullptr);
    auto source2 = std::make_unique<TBoolByteVariable>("s2");
    auto view2 = std::make_unique<TBoolByteVariable>(kMasked, "v2", "", *source2, 0x01u);
    // Freeing a view first removes it from its source's list, so the later source write has no
    // view left to notify.
    view2.reset();
    EXPECT_EQ(GetMaskedVariablesCount(*source2), 0u);
    source2->SetIntValue(1); // no view left to notify
}

TEST(StringVariable, PaddingCuttingAndDecoding) {
    // A six-byte text image.
    TStringVariable s("AppInfo:Name", "", 6);
    ChangeLog log;
    log.Watch(s);
    struct Case { std::string in; TBytes raw; std::string value; };
    // Longer text is cut at six bytes and shorter text zero-padded. Five letters plus a two-byte
    // character need seven bytes, so the character is dropped and a zero fills the sixth byte.
    // Three three-byte characters take nine bytes, of which two whole characters fit.
    const std::vector<Case> cases = {
        {"ABCDEFGH", Raw({'A', 'B', 'C', 'D', 'E', 'F'}), "ABCDEF"},
        {"AB", Raw({'A', 'B', 0, 0, 0, 0}), "AB"},
        // "é" is two bytes and does not fit: the cut keeps whole characters only.
        {"ABCDE\xC3\xA9", Raw({'A', 'B', 'C', 'D', 'E', 0}), "ABCDE"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", Raw({0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC}), "\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        s.SetStringValue(c.in);
        EXPECT_EQ(s.RawData(), c.raw) << c.in;
        EXPECT_EQ(s.StringValue(), c.value) << c.in;
        EXPECT_EQ(s.Formatted(), c.value) << c.in;
        // IntValue is the byte length of the stored text, not the image length.
        EXPECT_EQ(s.IntValue(), static_cast<int32_t>(c.value.size()));
    }
    // One notice per case, the first one as vcRawData.
    EXPECT_EQ(log.events.size(), cases.size());
    EXPECT_EQ(log.events.front().second, vcRawData);

    s.SetRawData(Raw({'X', 0, 'Y', 0, 0, 0}), false);
    EXPECT_EQ(s.StringValue(), "X"); // reading stops at the first zero
    s.SetRawData(Raw({'X', 0xFF, 'Y', 0, 0, 0}), false);
    EXPECT_EQ(s.StringValue(), ""); // not UTF-8
    s.SetRawData(Raw({'X', 0xC3, 0, 0, 0, 0}), false);
    EXPECT_EQ(s.StringValue(), ""); // a character cut by the device
}

TEST(StringVariable, ParameterDefaultAndReset) {
    // kParam, name, default text, unit, and an eight-byte image.
    TStringVariable p(kParam, "Local:Text", "700", "", 8);
    EXPECT_EQ(p.StringValue(), "700");
    EXPECT_EQ(p.VariableType(), vtypeStringParam);
    EXPECT_TRUE(p.Persistable());
    p.SetStringValue("900");
    ChangeLog log;
    log.Watch(p);
    p.ResetDefault(true); // notifies only, keeps the text
    EXPECT_EQ(p.StringValue(), "900");
    EXPECT_THAT(log.events, ElementsAre(std::pair<std::string, TVariableReasonChange>{"Text", vcInternal}));
    // A string parameter has no default comparison: IsDefaultValue throws, giving its type number.
    EXPECT_EQ(ErrorText([&] { (void)p.IsDefaultValue(); }), "Variable \"Text\" has unknown VariableType (3)");
}

TEST(Variable, DefaultsConstantsAndReset) {
    // The default 258 is written to the image at construction, high byte first.
    TWordVariable w(kParam, "AppBasic:W", 258, "");
    EXPECT_EQ(w.VariableType(), vtypeIntParam);
    EXPECT_TRUE(w.Persistable());
    EXPECT_EQ(w.RawData(), Raw({0x01, 0x02}));
    EXPECT_TRUE(w.IsDefaultValue());
    w.SetIntValue(5);
    w.SetDirty(true);
    EXPECT_FALSE(w.IsDefaultValue());
    // A reset without notice restores 258 and clears Dirty.
    w.ResetDefault(false);
    EXPECT_EQ(w.IntValue(), 258);
    EXPECT_FALSE(w.Dirty());

    // A fractional default makes the type vtypeDoubleParam, and 2.5 rounds to the even 2.
    TByteVariable b(kParam, "AppBasic:B", 2.5, "");
    EXPECT_EQ(b.VariableType(), vtypeDoubleParam);
    EXPECT_EQ(b.IntValue(), 2);

    TByteVariable c("AppBasic:C");
    // true writes 9 into the image as well, and the variable becomes a non-persistable constant.
    c.SetConstDefaultIntValue(9, true);
    EXPECT_EQ(c.VariableType(), vtypeIntConst);
    EXPECT_FALSE(c.Persistable());
    EXPECT_EQ(c.RawData(), Raw({9}));
    TByteVariable c2("AppBasic:C2");
    c2.SetConstDefaultIntValue(9, false); // value and text only
    EXPECT_EQ(c2.IntValue(), 9);
    EXPECT_EQ(c2.RawData(), Raw({0}));

    TByteVariable r("AppBasic:R");
    // A read-only variable has no default to reset to.
    EXPECT_EQ(ErrorText([&] { r.ResetDefault(true); }),
              "Variable \"R\" has no default data, use CreateParam constructor first");
    r.SetIntValue(3);
    r.SetDirty(true);
    ChangeLog log;
    log.Watch(r);
    // Clear zeroes the value and Dirty and notifies vcInternal; the fill after it notifies
    // vcRawData.
    r.Clear(true);
    EXPECT_EQ(r.IntValue(), 0);
    EXPECT_FALSE(r.Dirty());
    r.RawDataFillWith(0xFF);
    EXPECT_TRUE(r.RawDataContainsOnly(0xFF));
    EXPECT_THAT(log.events, ElementsAre(std::pair<std::string, TVariableReasonChange>{"R", vcInternal},
                                        std::pair<std::string, TVariableReasonChange>{"R", vcRawData}));
    // 300 does not fit a byte default.
    EXPECT_THROW(TByteVariable(kParam, "X", 300, ""), EVariableError);
}

TEST(Variable, ComparisonsWithEpsilon) {
    TDoubleVariable d("d", "", 2);
    d.SetDoubleValue(1.0);
    struct Case { double other; bool eq, gt, ge, lt, le; };
    // A difference of 0.0005 counts as equal, one of 0.5 does not. The ordered comparisons agree,
    // so equal values are both greater-or-equal and less-or-equal.
    for (Case c : {Case{1.0005, true, false, true, false, true}, Case{0.5, false, true, true, false, false},
                   Case{1.5, false, false, false, true, true}, Case{0.9995, true, false, true, false, true}}) {
        EXPECT_EQ(d.EqualTo(c.other), c.eq) << c.other;
        EXPECT_EQ(d.Diffrent(c.other), !c.eq) << c.other;
        EXPECT_EQ(d.GreatherThan(c.other), c.gt) << c.other;
        EXPECT_EQ(d.GreatherOrEqual(c.other), c.ge) << c.other;
        EXPECT_EQ(d.LessThan(c.other), c.lt) << c.other;
        EXPECT_EQ(d.LessOrEqual(c.other), c.le) << c.other;
    }
}

TEST(Variable, TextsColourAndTranslation) {
    TWordVariable w("AppBasic:W", "rpm");
    std::vector<TVariableStringChange> changes;
    w.SetOnStringChange([&](TVariable&, TVariableStringChange c) { changes.push_back(c); });
    // Setting the same description twice raises one vstrDesc notice; the second description
    // reports as vstrDblStr.
    w.SetVarDesc("Speed");
    w.SetVarDesc("Speed");
    w.SetVarHint("Hint");
    w.SetDblDesc("Second");
    EXPECT_THAT(changes, ElementsAre(vstrDesc, vstrHint, vstrDblStr));

    TVariableTranslation t;
    // PrepareTranslation copies the variable's unit and texts into the translation record.
    w.PrepareTranslation(t);
    EXPECT_EQ(t.VarUnit, "rpm");
    EXPECT_EQ(t.VarDesc, "Speed");
    EXPECT_EQ(t.DblHint, "Hint"); // an empty second hint saves the first

    // Without a colour handler, the given default comes back.
    EXPECT_EQ(w.GetColor(0x123456), 0x123456u);
    // The handler changes the colour only above 10, so 11 gives 0x0000FF.
    w.SetOnValueToColor([](TVariable& v, TColor& c) {
        if (v.IntValue() > 10) c = 0x0000FF;
    });
    w.SetIntValue(11);
    EXPECT_EQ(w.GetColor(0x123456), 0x0000FFu);

    // A printf-style format; a text handler installed afterwards takes over from it.
    w.SetCustomFormatting("%d rpm", nullptr);
    EXPECT_EQ(w.Formatted(), "11 rpm");
    w.SetOnValueToString([](TVariable& v, std::string& text) { text = "<" + std::to_string(v.IntValue()) + ">"; });
    EXPECT_EQ(w.Formatted(), "<11>");
}

namespace {
// A word variable that counts how often its plain text is built.
class CountingWord : public TWordVariable {
public:
    using TWordVariable::TWordVariable;
    // Counts each build of the plain text; the counter is mutable because Formatted is const.
    std::string FallbackText() const override {
        ++builds;
        return TWordVariable::FallbackText();
    }
    mutable int builds = 0;
};
} // namespace

TEST(Variable, PlainTextIsBuiltOnTheReadAfterAChange) {
    CountingWord w("Rpm");
    // Fifty writes build no text.
    for (int i = 1; i <= 50; ++i) w.SetIntValue(i * 10);
    EXPECT_EQ(w.builds, 0);
    EXPECT_EQ(w.Formatted(), "500");
    EXPECT_EQ(w.Formatted(), "500");
    // Two reads after the last change build it only once.
    EXPECT_EQ(w.builds, 1);
    const uint8_t raw[2] = {0x01, 0x2C};
    // 0x012C is 300, and the change makes the next read build again.
    w.SetRawData(raw, true);
    EXPECT_EQ(w.Formatted(), "300");
    EXPECT_EQ(w.builds, 2);
}

// Every way a value changes shows in the text read next.
TEST(Variable, TextFollowsEveryKindOfChange) {
    TWordVariable w("W");
    TDoubleVariable d(kParam, "D", 1.0, "", 8);
    d.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    d.SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    d.SetDisplayFormat("%.2f");
    TBoolByteVariable flags("Flags");
    TBoolByteVariable bit(kMasked, "Bit", "", flags, 0x04);
    TStringVariable s("S", "", 8);
    // The cases run in order on shared variables, so each text follows from the changes made
    // before it.
    const struct {
        const char* what;
        std::function<void()> change;
        const TVariable& v;
        const char* text;
    } cases[] = {
        {"int value", [&] { w.SetIntValue(1200); }, w, "1200"},
        {"double value", [&] { w.SetDoubleValue(7.5); }, w, "8"},
        {"raw image", [&] { w.SetRawData(Raw({0x00, 0x09}), false); }, w, "9"},
        {"fill", [&] { w.RawDataFillWith(0x01); }, w, "257"},
        {"clear", [&] { w.Clear(false); }, w, "0"},
        {"double through handler", [&] { d.SetDoubleValue(2.3456); }, d, "2.35"},
        {"source's bits show in the view", [&] { flags.SetRawData(Raw({0x04}), true); }, bit, "1"},
        {"source shows its word", [&] {}, flags, "4"},
        {"view cleared through the source", [&] { flags.SetIntValue(0x01); }, bit, "0"},
        {"view written", [&] { bit.SetEnabled(true); }, flags, "5"},
        {"text", [&] { s.SetStringValue("abc"); }, s, "abc"},
    };
    // Worked values: 7.5 rounds to the even 8, and filling with 0x01 gives 0x0101 = 257. Under
    // "%.2f", 2.3456 shows as 2.35. Flags 0x04 sets the view's bit, shown as 1, and 0x01 clears
    // it. Enabling the bit again makes the word 0x05.
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(c.v.Formatted(), c.text) << c.what;
    }
    // The text "abc" is three bytes long.
    EXPECT_EQ(s.IntValue(), 3);
}

// A text handler may read other variables: it runs when the value changes, so the text keeps
// what they held then, and no reader on another thread runs it.
TEST(Variable, TextHandlerRunsAtTheChange) {
    TByteVariable unit("Unit");
    TWordVariable w("W");
    int calls = 0;
    w.SetOnValueToString([&](TVariable& v, std::string& text) {
        ++calls;
        text = std::to_string(v.IntValue()) + (unit.IntValue() ? " kPa" : " bar");
    });
    // Counting restarts here, so only runs caused by the write below are seen.
    calls = 0;
    w.SetIntValue(3);
    const int atChange = calls;
    EXPECT_GT(atChange, 0);
    unit.SetIntValue(1);
    // unit changed after the write, and the text still holds " bar" from when the value changed;
    // the read did not run the handler.
    EXPECT_EQ(w.Formatted(), "3 bar");
    EXPECT_EQ(calls, atChange);
    // Refresh runs the handler again and picks up the new unit.
    w.Refresh(false);
    EXPECT_EQ(w.Formatted(), "3 kPa");
}
