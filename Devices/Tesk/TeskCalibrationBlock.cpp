/*
 * Builds the byte layouts of the calibration-parameter block and the injection-model block,
 * creates the variables those blocks fill, and registers the decoders and encoders that move the
 * blocks between controller frames and the device state. Each layout is built once, on first use,
 * and the read decoder and the write encoder of the same block share it. A field's offset is the
 * running sum of the widths added before it, so the order of the add calls is the wire order.
 * Point variables are named by PointName in three places here: the model layout, variable creation
 * and point lookup. These must agree for a point to be found. The registered lambdas keep a
 * reference to the module, so the module must outlive its codecs.
 */
#include "Tesk/TeskCalibrationBlock.h"

#include <stdexcept>

#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"
#include "Model/UserWrite.h"

namespace tesk {

namespace {

// Builds point names such as PointName("IdlePoint", 1, "Tg") == "IdlePoint_1_Tg".
std::string PointName(const char* kind, int index, const char* time) {
    return std::string(kind) + "_" + std::to_string(index) + "_" + time;
}

TeskBlockLayout BuildCalibrationLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadCalibrationParams";
    l.minFrameLength = kTeskCalibrationMinFrame;
    uint16_t o = 0;
    // Each field starts where the previous one ended. The resulting offsets are MinRpmForMap 0..1,
    // MaxRpmForMap 2..3, the delay at 4, the three option bytes at 5, 6 and 7, IdlePointTb 8..9,
    // IdlePointRpm 10..11, IdlePointPcol 12, IdlePointIsReady 13, the unnamed byte 14 and
    // MapAdaptMaxCorr 15, which makes 16 bytes.
    auto add = [&](const char* name, uint8_t width, char release = 'A', TeskFieldKind kind = TeskFieldKind::Raw) {
        l.fields.push_back({o, width, name, release, kind});
        o = static_cast<uint16_t>(o + width);
    };
    add("MinRpmForMap", 2);
    add("MaxRpmForMap", 2);
    add("MapCollectingPointsDelay", 1);
    add("ModelBitOptions", 1);
    add("MapBitOptions", 1);
    add("CorrsMapBitOptions", 1);
    add("IdlePointTb", 2);
    add("IdlePointRpm", 2);
    add("IdlePointPcol", 1);
    add("IdlePointIsReady", 1);
    // Answers skip this byte from "D" on; requests always carry 1 in it.
    add("", 1, 'D', TeskFieldKind::WrittenAsOne);
    // Decoded only from release "K" on; older answers end before offset 15.
    add("MapAdaptMaxCorr", 1, 'K');
    return l;
}

// Every field is a 2-byte word. The four idle words sit at 0, 2, 4 and 6, the 15 model Tb words at
// 8..36 and the 15 model Tg words at 38..66, ending at byte 68.
TeskBlockLayout BuildModelLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadModel";
    l.minFrameLength = kTeskModelFrame;
    uint16_t o = 0;
    auto add = [&](std::string name) {
        l.fields.push_back({o, 2, std::move(name)});
        o = static_cast<uint16_t>(o + 2);
    };
    for (const char* time : {"Tb", "Tg"})
        for (int i = 0; i < kTeskIdlePoints; ++i) add(PointName("IdlePoint", i, time));
    for (const char* time : {"Tb", "Tg"})
        for (int i = 0; i < kTeskModelPointCount; ++i) add(PointName("ModelPoint", i, time));
    return l;
}

// Rejects a bad index before any lookup. For example, index 2 of the idle points throws "IdlePoint
// 2 outside 0..1".
TModelPoint Point(const TDevStateTesk& state, const char* kind, int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range(std::string(kind) + " " + std::to_string(index) + " outside 0.." +
                                std::to_string(count - 1));
    return {&state.As<TDoubleVariable>(PointName(kind, index, "Tb")),
            &state.As<TDoubleVariable>(PointName(kind, index, "Tg"))};
}

// The conversion pair is chosen at compile time, and each call creates the Tb variable and then
// the Tg variable of one point, both shown with one decimal.
template <auto Decode, auto Encode>
void CreatePoint(TeskVarBuilder& b, const char* kind, int index) {
    for (const char* time : {"Tb", "Tg"})
        b.DoubleParam<Decode, Encode>(PointName(kind, index, time), 65535, "ms", 2).SetDisplayFormat("%.1f");
}

} // namespace

const TeskBlockLayout& TeskCalibrationLayout() {
    // A function-local static is initialised once, on the first call, even when several threads
    // call at the same time.
    static const TeskBlockLayout layout = BuildCalibrationLayout();
    return layout;
}

const TeskBlockLayout& TeskModelLayout() {
    static const TeskBlockLayout layout = BuildModelLayout();
    return layout;
}

TModelPoint GetIdlePoints(const TDevStateTesk& state, int index) { return Point(state, "IdlePoint", index, kTeskIdlePoints); }
TModelPoint GetModelPoints(const TDevStateTesk& state, int index) {
    return Point(state, "ModelPoint", index, kTeskModelPointCount);
}

// ---- variables

void CreateTeskCalibrationVariables(TDevStateTesk& state) {
    TeskVarBuilder model(state, snAppCalibrModel);
    model.DoubleParam<&RawWordTicksToDoubleTimeMillis, &ValueDoubleTimeMillisToWordTicks>("IdlePointTb", 0, "ms", 2);
    model.WordParam("IdlePointRpm", 0, "r/min");
    model.DoubleParam<&RawByteDiv100ToDoubleValueDisabled, &ValueDoubleMul100ToRawByteDisabled>("IdlePointPcol", 0,
                                                                                                   "bar", 1);
    model.ByteParam("IdlePointIsReady", 0);
    model.BitsParam("ModelBitOptions", 0);

    TeskVarBuilder map(state, snAppCalibrMap);
    map.WordParam("MinRpmForMap", 1200);
    map.WordParam("MaxRpmForMap", 3000);
    map.ByteParam("MapCollectingPointsDelay", 15);
    // The release mark "K" matches the layout field at offset 15, so the variable and its byte
    // appear from the same release.
    Since(map.ByteParam("MapAdaptMaxCorr", 10), 'K');
    map.BitsParam("MapBitOptions", 16);

    TeskVarBuilder(state, snAppCalibrCorrsMap).BitsParam("CorrsMapBitOptions", 3);

    // Idle points use the rounded tick conversions and model points use the "Disabled" variants;
    // otherwise the two kinds are created alike.
    TeskVarBuilder points(state, snAppModel);
    for (int i = 0; i < kTeskIdlePoints; ++i)
        CreatePoint<&RawWordTicksToDoubleTimeMillisRounded, &ValueDoubleTimeMillisToWordTicksRounded>(points, "IdlePoint", i);
    for (int i = 0; i < kTeskModelPointCount; ++i)
        CreatePoint<&RawWordTicksToDoubleTimeMillisRoundedDisabled, &ValueDoubleTimeMillisToWordTicksRoundedDisabled>(
            points, "ModelPoint", i);
}

// ---- codecs

void InstallTeskCalibrationCodec(TModuleTesk& module) {
    // Only the answer, its length and the data offset are used; the block argument is ignored for
    // this block.
    module.SetBlockDecoder(cmdTeskReadCalibrationParams, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskCalibrationLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()));
    });
    // The request has the newest layout whatever the controller's release.
    module.SetBlockEncoder(cmdTeskWriteCalibrationParams, [&module](TCommandArray& request, int) {
        // TeskEveryRelease makes the request include every field, including the always-1 byte and
        // MapAdaptMaxCorr, so the 20-byte frame always has the same shape.
        EncodeTeskRequest(request, kTeskCalibrationWriteFrame, TeskCalibrationLayout(), TeskEveryRelease,
                          TeskDeviceAccess(module.DevState()));
    });
    module.SetBlockDecoder(cmdTeskReadModel, [&module](const TAnswerArray& answer, int len, int offset, int) {
        // The model shows what the controller holds again. The mark is on the UI side, which the
        // polling thread writes only under the variables' lock.
        DecodeTeskAnswer(module, TeskModelLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()), [&module] {
            if (TVariable* manual = module.UIState().FindVariable("LocalModelManualChange"))
                ProgramWrite(*manual, [](TVariable& v) { v.SetIntValue(0); });
        });
    });
    module.SetBlockEncoder(cmdTeskWriteModel, [&module](TCommandArray& request, int) {
        // The model request uses the same 72-byte frame length as the answer.
        EncodeTeskRequest(request, kTeskModelFrame, TeskModelLayout(), TeskEveryRelease,
                          TeskDeviceAccess(module.DevState()));
    });
}

} // namespace tesk
