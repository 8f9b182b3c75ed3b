/*
 * Keeps the petrol and gas maps as named variables and moves them to and from the controller's
 * block commands. CreateTeskMapVariables makes five variables for each point of the base maps and
 * of the five rpm maps. TMapPoint binds those variables by name and decodes or encodes one wire
 * record. The installed decoders fill a block's points from an answer: points below the learned
 * count are decoded and the rest are cleared. The encoders pack a block into a write request and
 * add the count of non-empty records. The variables must exist before any point is bound, because
 * binding throws when a name is missing.
 */
#include "Tesk/TeskMaps.h"

#include <algorithm>
#include <stdexcept>

#include "Services/Format.h"
#include "Tesk/TeskAnswers.h"
#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskHandlers.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// Indexed by TRpmMapBlockTesk. The same suffix names each rpm map's section, point variables,
// count variable and decoded-length hook.
const char* const kRpmMapSuffix[kRpmMapBlockCount] = {"2000", "3000", "4000", "5000", "6000"};

std::string MapSection(bool gas) { return gas ? "AppMapGas" : "AppMapPetrol"; }
std::string RpmMapSection(bool gas, TRpmMapBlockTesk block) { return MapSection(gas) + kRpmMapSuffix[block]; }

// For example, point 7 with size 5 throws "what: point 7 outside 0..4".
void CheckIndex(int point, int size, const char* what) {
    if (point < 0 || point >= size)
        throw std::out_of_range(std::string(what) + ": point " + std::to_string(point) + " outside 0.." +
                                std::to_string(size - 1));
}

template <class T>
T* Find(const TVariableList& list, const std::string& name) {
    auto* v = list.FindTyped<T>(name);
    if (!v) throw std::logic_error("Map point variable \"" + name + "\" does not exist");
    return v;
}

// The device's count of learned points of a map, clamped to the map.
int UiInt(const TModuleTesk& module, const char* name) { return module.UIState().IntValueOf(name); }

// Base maps: commands 13 and 15 answer (and 14 and 38 are answered) with 20 records of the block.
void InstallBaseMap(TModuleTesk& module, bool gas) {
    const uint8_t readCode = gas ? cmdTeskGetMapGasBlock : cmdTeskReadMapPetrolBlock;
    const uint8_t writeCode = gas ? cmdTeskTestWriteMapGasBlock : cmdTeskWriteMapPetrolBlock;
    const std::string decoder = gas ? "GetMapGas" : "ReadMapPetrol";
    // The lambdas hold a reference to module, so the module must outlive the codecs it stores. If
    // the answer is too short or the block is out of range, every point keeps its value.
    module.SetBlockDecoder(readCode, [&module, gas, decoder](const TAnswerArray& answer, int len, int offset, int block) {
        const int payload = kMapPointsPerBlock * kTeskMapRecordBytes;
        if (!TeskAnswerLongEnough(module, decoder, answer, len, offset, kTeskMapMinFrame, payload, block)) return;
        if (block < 0 || block >= kMapBlockCount) return;
        // The device's last point is a count of learned points: point p is learned when p < last.
        const int last = ClampTeskMapCount(UiInt(module, gas ? "RealLastGasMapPointIdx" : "RealLastPetrolMapPointIdx"),
                                           kTeskMapPoints);
        const TDevStateTesk& d = module.DevState();
        const TeskMapSession session = TeskMapSessionOf(module.UIState());
        for (int i = 0; i < kMapPointsPerBlock; ++i) {
            const int p = kMapPointsPerBlock * block + i;
            const TMapPoint point = gas ? GetMapGas(d, p) : GetMapPetrol(d, p);
            if (p < last) point.Decode(&answer[static_cast<size_t>(offset + kTeskMapRecordBytes * i)], session);
            else point.Clear();
        }
        // The hook receives the end of the decoded data, which is offset plus payload.
        TeskDecodedLengthHook(module, "Decode_" + decoder, answer, offset + payload);
    });
    module.SetBlockEncoder(writeCode, [&module, gas](TCommandArray& request, int block) {
        // The request is started before the block check, so an invalid block still leaves a fresh,
        // empty request.
        NewTeskWriteRequest(request, kTeskMapWriteFrame);
        if (block < 0 || block >= kMapBlockCount) return; // the count 0 stands at offset 4
        request[3] = static_cast<uint8_t>(block);
        // The block number is at byte 3 and the records start at byte 4. The count byte follows
        // the last record. It counts every record with any non-zero byte, not the position of the
        // last one.
        int count = 0;
        for (int i = 0; i < kMapPointsPerBlock; ++i) {
            const int p = kMapPointsPerBlock * block + i;
            const TMapPoint point = gas ? GetMapGas(module.DevState(), p) : GetMapPetrol(module.DevState(), p);
            count += point.Encode(&request[static_cast<size_t>(4 + kTeskMapRecordBytes * i)]) ? 1 : 0;
        }
        request[4 + kMapPointsPerBlock * kTeskMapRecordBytes] = static_cast<uint8_t>(count);
    });
}

void InstallRpmMap(TModuleTesk& module, bool gas) {
    const uint8_t readCode = gas ? cmdTeskGetRpmMapGasBlock : cmdTeskReadRpmMapPetrolBlock;
    const uint8_t writeCode = gas ? cmdTeskTestWriteRpmMapGasBlock : cmdTeskWriteRpmMapPetrolBlock;
    const std::string decoder = gas ? "GetRpmMapGas" : "ReadRpmMapPetrol";
    module.SetBlockDecoder(readCode, [&module, gas, decoder](const TAnswerArray& answer, int len, int offset, int block) {
        const int payload = kTeskRpmMapPoints * kTeskMapRecordBytes;
        if (!TeskAnswerLongEnough(module, decoder, answer, len, offset, kTeskRpmMapMinFrame, payload, block)) return;
        if (block < 0 || block >= kRpmMapBlockCount) return;
        const auto b = static_cast<TRpmMapBlockTesk>(block);
        const TDevStateTesk& d = module.DevState();
        const std::string countName = std::string(gas ? "RealGasMapPointsCount" : "RealPetrolMapPointsCount") + kRpmMapSuffix[b];
        const TVariable* countVar = d.FindVariable(countName);
        // Unlike the base maps, the count comes from this rpm map's variable in the device state,
        // for example "RealGasMapPointsCount3000". If that variable is missing, the count is 0 and
        // every point is cleared.
        const int count = ClampTeskMapCount(countVar ? countVar->IntValue() : 0, kTeskRpmMapPoints);
        const TeskMapSession session = TeskMapSessionOf(module.UIState());
        for (int i = 0; i < kTeskRpmMapPoints; ++i) {
            const TMapPoint point = GetRpmMapPoint(d, gas, b, i);
            if (i < count) point.Decode(&answer[static_cast<size_t>(offset + kTeskMapRecordBytes * i)], session);
            else point.Clear();
        }
        // For example, the gas 3000 block reports as "Decode_GetRpmMapGas_RPM_MAP_BLOCK_3000".
        TeskDecodedLengthHook(module, "Decode_" + decoder + "_RPM_MAP_BLOCK_" + kRpmMapSuffix[b], answer, offset + payload);
    });
    module.SetBlockEncoder(writeCode, [&module, gas](TCommandArray& request, int block) {
        NewTeskWriteRequest(request, kTeskRpmMapWriteFrame);
        if (block < 0 || block >= kRpmMapBlockCount) return;
        request[3] = static_cast<uint8_t>(block);
        int count = 0;
        for (int i = 0; i < kTeskRpmMapPoints; ++i) {
            const TMapPoint point = GetRpmMapPoint(module.DevState(), gas, static_cast<TRpmMapBlockTesk>(block), i);
            count += point.Encode(&request[static_cast<size_t>(4 + kTeskMapRecordBytes * i)]) ? 1 : 0;
        }
        request[4 + kTeskRpmMapPoints * kTeskMapRecordBytes] = static_cast<uint8_t>(count);
    });
}

} // namespace

// ---- TMapPoint

TMapPoint::TMapPoint(const TVariableList& list, const std::string& varName)
    : FTb(Find<TDoubleVariable>(list, varName + "Tb")),
      FRpmClass(Find<TByteVariable>(list, varName + "RpmClass")),
      FPcolClass(Find<TByteVariable>(list, varName + "PcolClass")),
      FLocalRpm(Find<TSingleVariable>(list, varName + "LocalRpm")),
      FLocalPcol(Find<TSingleVariable>(list, varName + "LocalPcol")) {}

// Tb and the two class bytes are parameters held as raw data; the installed handlers convert Tb
// between word ticks and milliseconds. The two Local values are kLocal and are filled only by
// Decode.
void TMapPoint::Create(TVariableList& list, const std::string& varName) {
    // varName carries the section: "AppMapPetrol:MapPetrolPoint_5_".
    auto* tb = list.NewVariable<TDoubleVariable>(kParam, varName + "Tb", 0, "ms", 2);
    tb->SetOnValueToRaw(TeskValueToRaw<&ValueDoubleTimeMillisToWordTicks>());
    tb->SetOnRawToValue(TeskRawToValue<&RawWordTicksToDoubleTimeMillis>());
    list.NewVariable<TByteVariable>(kParam, varName + "RpmClass", 0);
    list.NewVariable<TByteVariable>(kParam, varName + "PcolClass", 0);
    list.NewVariable<TSingleVariable>(kLocal, varName + "LocalRpm", "r/min");
    list.NewVariable<TSingleVariable>(kLocal, varName + "LocalPcol", "bar");
}

void TMapPoint::Clear() const {
    // After Clear the point encodes as an all-zero record, which the encoders leave out of their
    // count.
    const uint8_t zero[2] = {0, 0};
    FTb->SetRawData(zero, true);
    FRpmClass->SetRawData(std::span<const uint8_t>(zero, 1), true);
    FPcolClass->SetRawData(std::span<const uint8_t>(zero, 1), true);
    FLocalRpm->SetDoubleValue(0);
    FLocalPcol->SetDoubleValue(0);
}

void TMapPoint::Decode(const uint8_t* record, const TeskMapSession& s) const {
    // Record layout: bytes 0-1 are the raw Tb, byte 2 the rpm class and byte 3 the pressure class.
    FTb->SetRawData(std::span<const uint8_t>(record, 2), true);
    FRpmClass->SetRawData(std::span<const uint8_t>(record + 2, 1), true);
    FPcolClass->SetRawData(std::span<const uint8_t>(record + 3, 1), true);
    // Rpm is rounded half to even; pressure is not rounded. With minimum 800, step 250 and class 5
    // the rpm is 2050. With minimum 0.2, step 0.1 and class 4 the pressure is 0.6.
    FLocalRpm->SetDoubleValue(static_cast<double>(RoundHalfEven(s.minInterestingRpm + record[2] * s.rpmClassStep)));
    FLocalPcol->SetDoubleValue(record[3] * s.pcolClassStep + s.minInterestingPcol);
}

bool TMapPoint::Encode(uint8_t* record) const {
    const TBytes& tb = FTb->RawData();
    record[0] = tb[0];
    record[1] = tb[1];
    record[2] = FRpmClass->ByteValue();
    record[3] = FPcolClass->ByteValue();
    // True for a non-empty record; the encoders count only those.
    return (record[0] | record[1] | record[2] | record[3]) != 0;
}

// Reads the minimum and step of rpm and pressure by name; the decoders pass the UI state.
TeskMapSession TeskMapSessionOf(const TVariableList& list) {
    return {list.DoubleValueOf("SessionMinInterestingRpm"), list.DoubleValueOf("SessionRpmClassStep"),
            list.DoubleValueOf("SessionMinInterestingPcol"), list.DoubleValueOf("SessionPcolClassStep")};
}

// For example, gas point 5 is "MapGasPoint_5_", and in the 3000 rpm map it is
// "MapGasPoint3000_5_". TMapPoint appends the variable suffixes to these names.
std::string TeskMapPointName(bool gas, int point) {
    return Format(gas ? "MapGasPoint_%d_" : "MapPetrolPoint_%d_", {point});
}
std::string TeskRpmMapPointName(bool gas, TRpmMapBlockTesk block, int point) {
    return std::string(gas ? "MapGasPoint" : "MapPetrolPoint") + kRpmMapSuffix[block] + "_" + std::to_string(point) + "_";
}

TMapPoint GetMapPetrol(const TVariableList& list, int point) {
    CheckIndex(point, kTeskMapPoints, "GetMapPetrol");
    return TMapPoint(list, TeskMapPointName(false, point));
}
TMapPoint GetMapGas(const TVariableList& list, int point) {
    CheckIndex(point, kTeskMapPoints, "GetMapGas");
    return TMapPoint(list, TeskMapPointName(true, point));
}
TMapPoint GetRpmMapPoint(const TVariableList& list, bool gas, TRpmMapBlockTesk block, int point) {
    CheckIndex(point, kTeskRpmMapPoints, "GetRpmMap");
    // The block is checked against the five rpm maps before its suffix is looked up.
    if (block >= kRpmMapBlockCount) throw std::out_of_range("GetRpmMap: block " + std::to_string(block));
    return TMapPoint(list, TeskRpmMapPointName(gas, block, point));
}

// For example, -3 gives 0, and any count above size gives size.
int ClampTeskMapCount(int value, int size) { return std::clamp(value, 0, size); }

bool IsLastPointInMapBlock(int block, int lastPoint) {
    // True when the last learned point, lastPoint-1, lies in this block. With 20 points per block,
    // block 1 holds counts 21..40; a count of 20 belongs to block 0, and a count of 0 to no block.
    return kMapPointsPerBlock * block < lastPoint && lastPoint <= kMapPointsPerBlock * block + kMapPointsPerBlock;
}

// ---- block creator and codecs

void CreateTeskMapVariables(TDevStateTesk& state) {
    // Each name carries its section before the colon, as Create expects.
    for (bool gas : {false, true})
        for (int p = 0; p < kTeskMapPoints; ++p) TMapPoint::Create(state, MapSection(gas) + ":" + TeskMapPointName(gas, p));
    for (bool gas : {false, true})
        for (int b = 0; b < kRpmMapBlockCount; ++b) {
            const auto block = static_cast<TRpmMapBlockTesk>(b);
            for (int p = 0; p < kTeskRpmMapPoints; ++p)
                TMapPoint::Create(state, RpmMapSection(gas, block) + ":" + TeskRpmMapPointName(gas, block, p));
        }
}

// The map variables must exist first, because the codecs bind points by name each time they run.
void InstallTeskMapCodecs(TModuleTesk& module) {
    InstallBaseMap(module, false);
    InstallBaseMap(module, true);
    InstallRpmMap(module, false);
    InstallRpmMap(module, true);
}

} // namespace tesk
