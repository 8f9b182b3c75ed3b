// Every raw <-> value conversion pair of the controller against every raw image of its width: an
// exact pair encodes each decoded value back to the same image; a pair whose value is coarser
// than its image keeps the image through a copy device -> UI -> device and a write of another
// variable. A controller variable that carries a pair missing from the table fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Tesk/TeskHandlers.h"
#include "TeskMemoryRig.h"
#include "Model/VariableList.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

struct Pair {
    std::string name;
    size_t width;
    bool exact; // false: the value is coarser than the image by design
    std::function<void(RawIn, RawOut)> roundTrip;
    TRawValueConversion decode;
    TRawValueConversion encode;
    bool integerValue; // carried by a 16-bit signed variable rather than a double one
};

template <auto Decode, auto Encode>
Pair P(const char* name, size_t width, bool exact, bool integerValue = false) {
    return {name,
            width,
            exact,
            [](RawIn in, RawOut out) { Encode(Decode(in), out); },
            TeskRawToValue<Decode>(),
            TeskValueToRaw<Encode>(),
            integerValue};
}

const std::vector<Pair>& Pairs() {
    static const std::vector<Pair> pairs = {
        P<&RawWordTicksToDoubleTimeMillis, &ValueDoubleTimeMillisToWordTicks>("ticks", 2, true),
        P<&RawWordTicksToDoubleTimeMillisDisabled, &ValueDoubleTimeMillisToWordTicksDisabled>("ticks disabled", 2, true),
        P<&RawWordTicksToDoubleTimeMillisRounded, &ValueDoubleTimeMillisToWordTicksRounded>("ticks rounded", 2, false),
        P<&RawWordTicksToDoubleTimeMillisRoundedDisabled, &ValueDoubleTimeMillisToWordTicksRoundedDisabled>(
            "signed ticks rounded disabled", 2, false),
        P<&RawSmallTicksToDoubleTimeMillisRounded, &ValueDoubleTimeMillisToSmallTicksRounded>("signed ticks rounded", 2,
                                                                                               false),
        P<&RawWordDiv100ToDoubleValue, &ValueDoubleMul100ToRawWord>("word / 100", 2, true),
        P<&RawWordDiv100ToDoubleValueDisabled, &ValueDoubleMul100ToRawWordDisabled>("word / 100 disabled", 2, true),
        P<&RawByteDiv100ToDoubleValue, &ValueDoubleMul100ToRawByte>("byte / 100", 1, true),
        P<&RawByteDiv100ToDoubleValueDisabled, &ValueDoubleMul100ToRawByteDisabled>("byte / 100 disabled", 1, true),
        P<&RawByteMul100ToDoubleValue, &ValueDoubleDiv100ToRawByte>("byte x 100", 1, true),
        P<&RawByteMul2ToDoubleValue, &ValueDoubleDiv2ToRawByte>("byte x 2", 1, true),
        P<&RawSignedByteToDoubleValue, &ValueDoubleToRawSignedByte>("signed byte", 1, true),
        P<&RawWordMultToWordValue, &ValueWordMultToRawWord>("bank multiplier", 2, false, true),
        P<&RawByteMult25ToValue, &ValueDiv25ToRawByte>("byte x 25", 1, true),
        P<&RawSmallTicksToDoubleTimeMillis, &ValueDoubleTimeMillisToSmallTicks>("signed ticks", 2, true),
        P<&RawWordMillisToDoubleTimeSec, &ValueDoubleTimeSecToWordMillis>("milliseconds", 2, true),
        P<&RawWordDiv2ToDoubleValue, &ValueDoubleMul2ToRawWord>("word / 2", 2, true),
        P<&RawWordDiv2ToDoubleValueDisabled, &ValueDoubleMul2ToRawWordDisabled>("word / 2 disabled", 2, true),
        P<&RawByteMult100ToValue, &ValueDiv100ToRawByte>("byte x 100 integer", 1, true),
        P<&RawByteFuelPressToDoubleValue, &ValueDoubleFuelPressToRawByte>("fuel pressure", 1, true),
    };
    return pairs;
}

Bytes Image(uint32_t raw, size_t width) {
    return width == 1 ? Bytes{static_cast<uint8_t>(raw)} : Bytes{static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
}

// A twin pair of lists as the data model builds them: the pair's variable and a plain setting
// beside it in the same section.
struct Twins {
    TVariableList dev, ui;
    TVariable* devVar;
    TVariable* uiVar;
    TVariable* uiOther;
    explicit Twins(const Pair& p) {
        for (TVariableList* list : {&dev, &ui}) {
            TVariable* v = p.integerValue
                               ? static_cast<TVariable*>(list->NewVariable<TSmallIntVariable>(kParam, "AppBasic:V", 0))
                               : list->NewVariable<TDoubleVariable>(kParam, "AppBasic:V", 0.0, "",
                                                                    static_cast<uint16_t>(p.width));
            v->SetOnValueToRaw(p.encode);
            v->SetOnRawToValue(p.decode);
            list->NewVariable<TWordVariable>(kParam, "AppBasic:Other", 0);
        }
        devVar = dev.GetVariable(0);
        uiVar = ui.GetVariable(0);
        uiOther = ui.GetVariable(1);
    }
};

} // namespace

TEST(TeskRoundTrip, EveryRawImageOfEveryPairSurvives) {
    const TVariableCopyOptions fromDev{vcopyReadOnly, vcopyWriteOnly, vcopyFromDevState};
    const TVariableCopyOptions toDev{vcopyReadOnly, vcopyWriteOnly, vcopyToDevState};
    for (const Pair& p : Pairs()) {
        SCOPED_TRACE(p.name);
        const uint32_t count = 1u << (8 * p.width);
        Twins t(p);
        int failures = 0;
        Bytes out(p.width);
        for (uint32_t raw = 0; raw < count && failures < 3; ++raw) {
            const Bytes image = Image(raw, p.width);
            if (p.exact) {
                p.roundTrip(image, out);
                if (out != image) {
                    ADD_FAILURE() << "raw " << raw << " encodes back as " << testing::PrintToString(out);
                    ++failures;
                }
                continue;
            }
            t.devVar->SetRawData(image, true);
            t.ui.CopyValues(t.dev, "AppBasic", fromDev);
            t.uiOther->SetIntValue(static_cast<int32_t>(raw & 0xFF) + 1); // the user's edit
            t.dev.CopyValues(t.ui, "AppBasic", toDev);
            if (t.devVar->RawData() != image) {
                ADD_FAILURE() << "raw " << raw << " came back as " << testing::PrintToString(t.devVar->RawData());
                ++failures;
            }
        }
    }
}

// The device sends its images; every variable of the controller that converts them keeps them
// through the copies, and carries a pair of the table.
TEST(TeskRoundTrip, ControllerVariablesKeepTheImagesTheDeviceSent) {
    TeskMemoryRig rig;
    TDevStateTesk& dev = rig.module->DevState();
    TUIStateTesk& ui = rig.module->UIState();
    const Bytes words = {0x00, 0xCD, 0x01, 0x01, 0x7F, 0xFF, 0x80, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0x12, 0x35};
    int checked = 0;
    for (int i = 0; i < dev.VariableCount(); ++i) {
        TVariable& d = *dev.GetVariable(i);
        if (!d.OnValueToRaw() || !d.OnRawToValue()) continue;
        SCOPED_TRACE(d.Name());
        // The IEEE images of the variables' own unit are the machine's numbers themselves.
        const bool framework = d.OnValueToRaw().SameCode(MakeHandler<&TDoubleVariable::DoubleValueToRaw>()) ||
                               d.OnValueToRaw().SameCode(MakeHandler<&TSingleVariable::SingleValueToRaw>());
        if (!framework) {
            bool listed = false;
            for (const Pair& p : Pairs())
                listed = listed || (p.encode.SameCode(d.OnValueToRaw()) && p.decode.SameCode(d.OnRawToValue()));
            EXPECT_TRUE(listed) << "a conversion pair missing from the table";
        }
        TVariable& u = *ui.GetVariable(i);
        for (size_t k = 0; k + d.DataLength() <= words.size(); k += 2) {
            Bytes image(words.begin() + static_cast<long>(k), words.begin() + static_cast<long>(k + d.DataLength()));
            d.SetRawData(image, true);
            TVariableList::CopyVariableRaw(d, u, false);
            TVariableList::CopyVariableRaw(u, d, true);
            EXPECT_EQ(d.RawData(), image);
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}
