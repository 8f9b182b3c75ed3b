/*
 * Describes four diagnostic blocks of the controller as byte layouts: diagnostic parameters,
 * EEPROM error records, freeze frames and the change list. It also creates their variables, each
 * tagged with the release that first has it, gives 0-based indexed access to them, and installs
 * the module's decoders and encoders. Decoders pass each answer and a layout to DecodeTeskAnswer
 * together with an access object. For error records, that access object splits each two-byte
 * record into five variables. The layouts and the creators must use identical variable names,
 * because fields are looked up by name when an answer is decoded.
 */
#include "Tesk/TeskDiagnosticsBlock.h"

#include <stdexcept>

#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Device/Manager.h"
#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

// This prefix is 12 characters long, which is what ErrorsAccess relies on with substr(12).
// Changing the prefix means changing that offset too.
constexpr const char* kRecordPrefix = "EepromError_";

std::string Indexed(const char* pattern, int index) { return Format(pattern, {index}); }

// These indexes are 0-based, unlike the 1-based getters of TDevStateTesk.
void CheckIndex(const char* what, int index, int count) {
    if (index < 0 || index >= count)
        throw std::out_of_range(std::string(what) + ": index " + std::to_string(index) + " outside 0.." +
                                std::to_string(count - 1));
}

// The release from which the controller keeps error record k.
char RecordRelease(int k) { return k <= 28 ? 'A' : k <= 30 ? 'B' : k == 31 ? 'E' : 'G'; }

// Byte 0 holds the option bits. Byte 1, MaxEmergencyStarts, is tagged with release J, the same
// release its variable is created with.
TeskBlockLayout BuildDiagnosticParamsLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadDiagnosticParams";
    l.minFrameLength = kTeskDiagnosticParamsMinFrame;
    l.fields = {{0, 1, "DiagnosticBitOptions"}, {1, 1, "MaxEmergencyStarts", 'J'}};
    return l;
}

// Bytes 0..3 are the actual-error bytes, and records 0..28 sit two bytes each at 4+2k, so record
// 28 occupies 60..61. Records 29, 30 and 31 follow at 62, 64 and 66. A fifth error byte sits at 68
// from release G, and records from 32 then resume at odd offsets, e.g. record 33 at 71.
TeskBlockLayout BuildEepromErrorsLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadActualEepromErrors";
    l.minFrameLength = kTeskEepromErrorsMinFrame;
    // Captures l by reference, so every call appends to the layout being built.
    auto record = [&](int k, int offset) {
        l.fields.push_back({static_cast<uint16_t>(offset), 2, Indexed("EepromError_%d_", k), RecordRelease(k)});
    };
    for (int i = 0; i < 4; ++i) l.fields.push_back({static_cast<uint16_t>(i), 1, Indexed("ActualErrorsByte_%d_", i)});
    for (int k = 0; k <= 28; ++k) record(k, 4 + 2 * k);
    record(29, 62);
    record(30, 64);
    record(31, 66);
    l.fields.push_back({68, 1, "ActualErrorsByte_4_", 'G'});
    for (int k = 32; k < kTeskErrorRecords; ++k) record(k, 69 + 2 * (k - 32));
    return l;
}

// The first group takes 14 bytes per frame and the second 6 bytes per frame. The fixed offsets 56
// and 80 join the groups end to end only for four frames (14*4 = 56, 56+6*4 = 80).
TeskBlockLayout BuildFreezeFramesLayout() {
    TeskBlockLayout l;
    l.decoderName = "GetFreezeFrames";
    l.minFrameLength = kTeskFreezeFramesMinFrame;
    // Lays the items end to end from offset. For frame 1, ErrorCode is at 14, Rpm at 15..16, and
    // so on up to OccursCount at 27.
    auto group = [&](int f, int offset, char release, std::initializer_list<std::pair<const char*, uint8_t>> items) {
        auto o = static_cast<uint16_t>(offset);
        for (const auto& [suffix, width] : items) {
            l.fields.push_back({o, width, Indexed("FreezeFrame_%d_", f) + suffix, release});
            o = static_cast<uint16_t>(o + width);
        }
    };
    for (int f = 0; f < kTeskFreezeFrames; ++f)
        group(f, 14 * f, 'A',
              {{"ErrorCode", 1}, {"Rpm", 2}, {"Tb", 2}, {"Tg", 2}, {"Psys", 2}, {"Pcol", 2}, {"SupplyVolt", 2},
               {"OccursCount", 1}});
    for (int f = 0; f < kTeskFreezeFrames; ++f) group(f, 56 + 6 * f, 'C', {{"Tgas", 2}, {"Tred", 2}, {"LoadTb", 1}, {"LoadTg", 1}});
    for (int f = 0; f < kTeskFreezeFrames; ++f) group(f, 80 + f, 'K', {{"TankLevel", 1}});
    return l;
}

// After the two first-configuration fields, each change entry is an 8-byte pair starting at 8.
// Offset 48 follows those pairs end to end only for five entries.
TeskBlockLayout BuildChangesListLayout() {
    TeskBlockLayout l;
    l.decoderName = "GetChangesList";
    l.minFrameLength = kTeskChangesListMinFrame;
    l.fields = {{0, 4, "FirstPCcomputerCode"}, {4, 4, "FirstPCtimeAndDate"}};
    for (int i = 0; i < kTeskLastChanges; ++i) {
        l.fields.push_back({static_cast<uint16_t>(8 + 8 * i), 4, Indexed("LastChangesPCcomputerCode_%d_", i)});
        l.fields.push_back({static_cast<uint16_t>(12 + 8 * i), 4, Indexed("LastChangesPCtimeAndDate_%d_", i)});
    }
    l.fields.push_back({48, 1, "LastModificationIdx", 'B'});
    l.fields.push_back({49, 1, "InspectionTimeDistRatio", 'B'});
    l.fields.push_back({50, 2, "NextInspectionDistance", 'B'});
    return l;
}

// The record fields split into their five variables, each set as a one-byte image.
TeskFieldAccess ErrorsAccess(TDevStateTesk& state) {
    // Every field that is not an error record goes through the plain device access unchanged.
    TeskFieldAccess plain = TeskDeviceAccess(state);
    TeskFieldAccess a;
    // The record index comes from the digits after the prefix, and stoi stops at the trailing
    // underscore, so "EepromError_7_" gives 7. DecodeTeskErrorRecord splits byte 0 into four
    // fields, and byte 1 is the time of last occurrence. Each of the five values is stored as a
    // one-byte raw image in its own variable.
    a.set = [&state, plain](const TeskBlockField& f, std::span<const uint8_t> bytes) {
        if (f.name.rfind(kRecordPrefix, 0) != 0) return plain.set(f, bytes);
        const TEepromError e = GetEepromErrors(state, std::stoi(f.name.substr(12)));
        const TeskErrorRecordBits bits = DecodeTeskErrorRecord(bytes[0]);
        const uint8_t values[5] = {bits.recordingActive, bits.action, bits.occursCount, bits.timeOverflow, bytes[1]};
        TByteVariable* targets[5] = {e.RecordingActive, e.Action, e.OccursCount, e.TimeOfLastOccurOverflow,
                                     e.TimeOfLastOccur};
        for (int i = 0; i < 5; ++i) targets[i]->SetRawData(std::span<const uint8_t>(&values[i], 1), true);
    };
    // Rebuilds byte 0 as follows: bit 0 is recording active, bits 1..2 the action, bits 3..6 the
    // count and bit 7 the overflow. For example, active 1, action 2, count 5 and overflow 0 give
    // 1+4+40 = 45. The masks drop any higher bits of a value that is out of range.
    a.get = [&state, plain](const TeskBlockField& f) {
        if (f.name.rfind(kRecordPrefix, 0) != 0) return plain.get(f);
        const TEepromError e = GetEepromErrors(state, std::stoi(f.name.substr(12)));
        const int b0 = (e.RecordingActive->IntValue() & 0x01) | (e.Action->IntValue() & 0x03) << 1 |
                       (e.OccursCount->IntValue() & 0x0F) << 3 | (e.TimeOfLastOccurOverflow->IntValue() & 0x01) << 7;
        return std::vector<uint8_t>{static_cast<uint8_t>(b0), e.TimeOfLastOccur->ByteValue()};
    };
    return a;
}

// Display handlers that show the change list's integers as a computer code or as date text rather
// than as plain numbers.
void ComputerCodeText(TVariable& v, std::string& text) { text = FormatPCcomputerCodeAsString(v.IntValue()); }
void TimeAndDateText(TVariable& v, std::string& text) { text = DecodeTimeAndDateStr(static_cast<uint32_t>(v.IntValue())); }

// Indexed by error record number and read only through TeskErrorName, which checks the bounds
// first.
constexpr std::array<std::string_view, kTeskErrorRecords> kErrorNames = {
    "ERR_PETROL_INJ_NO_SIGNAL_CYL1", "ERR_PETROL_INJ_NO_SIGNAL_CYL2", "ERR_PETROL_INJ_NO_SIGNAL_CYL3",
    "ERR_PETROL_INJ_NO_SIGNAL_CYL4", "ERR_PETROL_INJ_NO_SIGNAL_CYL5", "ERR_PETROL_INJ_NO_SIGNAL_CYL6",
    "ERR_PETROL_INJ_NO_SIGNAL_CYL7", "ERR_PETROL_INJ_NO_SIGNAL_CYL8", "ERR_GAS_INJ_MALFUNCTION_CYL1",
    "ERR_GAS_INJ_MALFUNCTION_CYL2",  "ERR_GAS_INJ_MALFUNCTION_CYL3",  "ERR_GAS_INJ_MALFUNCTION_CYL4",
    "ERR_GAS_INJ_MALFUNCTION_CYL5",  "ERR_GAS_INJ_MALFUNCTION_CYL6",  "ERR_GAS_INJ_MALFUNCTION_CYL7",
    "ERR_GAS_INJ_MALFUNCTION_CYL8",  "ERR_T_RED_SENSOR_SHORT",        "ERR_T_RED_SENSOR_OPEN",
    "ERR_T_GAS_SENSOR_SHORT",        "ERR_T_GAS_SENSOR_OPEN",         "ERR_VALVE_SHORT",
    "ERR_VALVE_OPEN",                "ERR_LOW_GAS_PRESSURE",          "ERR_REDUCER_TOO_COLD",
    "ERR_PETROL_INJ_MERGED",         "ERR_GAS_INJ_MERGED",            "ERR_GAS_TOO_HOT",
    "ERR_CONTROL_PANEL_MALFUNCTION", "ERR_SENSORS_UNIT_MALFUNCTION",  "ERR_HIGH_PCB_TEMPERATURE",
    "ERR_LOW_VOLTAGE",               "ERR_TOO_HIGH_PRESSURE",         "ERR_EEPROM_SECTOR_WRITE",
    "ERR_EEPROM_SECTOR_SKIP",        "ERR_EEPROM_SECTOR_WRITE_POV",   "ERR_EEPROM_SECTOR_SKIP_POV"};

} // namespace

// Indexed by the error code of a freeze frame or panel. Code 0 and the codes from 27 upward all
// map to "----".
const std::array<const char*, 37> ErrorCodePanelPatterns = {
    "----", "RGgg", "RGgg", "RGgg", "RGgg", "RGgg", "RGgg", "RGgg", "RGgg", "RgGg", "RgGg", "RgGg", "RgGg",
    "RgGg", "RgGg", "RgGg", "RgGg", "rGGg", "RGGg", "rGgG", "RGgG", "rgGG", "RgGG", "Rggg", "rggG", "rGgg",
    "rgGg", "----", "----", "----", "----", "----", "----", "----", "----", "----", "----"};

// A code outside the table, e.g. -1 or 40, falls back to entry 0.
const char* ErrorCodePanelPattern(int code) {
    return code >= 0 && code < static_cast<int>(ErrorCodePanelPatterns.size()) ? ErrorCodePanelPatterns[code]
                                                                                 : ErrorCodePanelPatterns[0];
}

std::string_view TeskErrorName(int record) {
    CheckIndex("TeskErrorName", record, kTeskErrorRecords);
    return kErrorNames[static_cast<size_t>(record)];
}

// Each layout is a function-local static, built on the first call. Every later call returns that
// same object.
const TeskBlockLayout& TeskDiagnosticParamsLayout() {
    static const TeskBlockLayout layout = BuildDiagnosticParamsLayout();
    return layout;
}
const TeskBlockLayout& TeskEepromErrorsLayout() {
    static const TeskBlockLayout layout = BuildEepromErrorsLayout();
    return layout;
}
const TeskBlockLayout& TeskFreezeFramesLayout() {
    static const TeskBlockLayout layout = BuildFreezeFramesLayout();
    return layout;
}
const TeskBlockLayout& TeskChangesListLayout() {
    static const TeskBlockLayout layout = BuildChangesListLayout();
    return layout;
}

// ---- indexed access

TEepromError GetEepromErrors(const TDevStateTesk& s, int index) {
    // Returns pointers to the record's five variables. As throws if any of them is missing or has
    // another type.
    CheckIndex("GetEepromErrors", index, kTeskErrorRecords);
    const std::string p = Indexed("EepromError_%d_", index);
    return {&s.As<TByteVariable>(p + "RecordingActive"), &s.As<TByteVariable>(p + "Action"),
            &s.As<TByteVariable>(p + "OccursCount"), &s.As<TByteVariable>(p + "TimeOfLastOccurOverflow"),
            &s.As<TByteVariable>(p + "TimeOfLastOccur")};
}

// Gathers all thirteen variables of one frame, from all three release groups. Any missing or
// mistyped variable throws.
TFreezeFrame GetFreezeFrames(const TDevStateTesk& s, int index) {
    CheckIndex("GetFreezeFrames", index, kTeskFreezeFrames);
    const std::string p = Indexed("FreezeFrame_%d_", index);
    TFreezeFrame f;
    f.ErrorCode = &s.As<TByteVariable>(p + "ErrorCode");
    f.Rpm = &s.As<TWordVariable>(p + "Rpm");
    f.Tb = &s.As<TDoubleVariable>(p + "Tb");
    f.Tg = &s.As<TDoubleVariable>(p + "Tg");
    f.Psys = &s.As<TDoubleVariable>(p + "Psys");
    f.Pcol = &s.As<TDoubleVariable>(p + "Pcol");
    f.SupplyVolt = &s.As<TDoubleVariable>(p + "SupplyVolt");
    f.OccursCount = &s.As<TByteVariable>(p + "OccursCount");
    f.Tred = &s.As<TDoubleVariable>(p + "Tred");
    f.Tgas = &s.As<TDoubleVariable>(p + "Tgas");
    f.LoadTb = &s.As<TByteVariable>(p + "LoadTb");
    f.LoadTg = &s.As<TByteVariable>(p + "LoadTg");
    f.TankLevel = &s.As<TDoubleVariable>(p + "TankLevel");
    return f;
}

TByteVariable& GetActualErrorsByte(const TDevStateTesk& s, int i) {
    CheckIndex("GetActualErrorsByte", i, kTeskActualErrorBytes);
    return s.As<TByteVariable>(Indexed("ActualErrorsByte_%d_", i));
}
TIntVariable& GetLastChangesPCcomputerCode(const TDevStateTesk& s, int i) {
    CheckIndex("GetLastChangesPCcomputerCode", i, kTeskLastChanges);
    return s.As<TIntVariable>(Indexed("LastChangesPCcomputerCode_%d_", i));
}
TIntVariable& GetLastChangesPCtimeAndDate(const TDevStateTesk& s, int i) {
    CheckIndex("GetLastChangesPCtimeAndDate", i, kTeskLastChanges);
    return s.As<TIntVariable>(Indexed("LastChangesPCtimeAndDate_%d_", i));
}
TIntVariable& GetGasInjsTestResultTable(const TDevStateTesk& s, int i) {
    CheckIndex("GetGasInjsTestResultTable", i, kTeskGasInjTestCylinders);
    return s.As<TIntVariable>(Indexed("GasInjsTestResultTable%d_", i));
}
TWordVariable& GetGasInjsTestCyclesCountTable(const TDevStateTesk& s, int i) {
    CheckIndex("GetGasInjsTestCyclesCountTable", i, kTeskGasInjTestCylinders);
    return s.As<TWordVariable>(Indexed("GasInjsTestCyclesCountTable%d_", i));
}

// ---- variables

void CreateTeskDiagnosticsVariables(TDevStateTesk& state) {
    // Options and emergency starts go in different sections. The default of 50 and release J match
    // byte 1 of the parameters layout.
    TeskVarBuilder(state, snAppDiagnInjsTest).BitsParam("DiagnosticBitOptions", 0);
    Since(TeskVarBuilder(state, snAppDiagnTests).ByteParam("MaxEmergencyStarts", 50), 'J');

    TeskVarBuilder errors(state, snAppErrors);
    for (int i = 0; i < kTeskActualErrorBytes; ++i) errors.Byte(Indexed("ActualErrorsByte_%d_", i));
    // All five variables of a record share that record's release. RecordingActive (default 1) and
    // Action (default 0) are parameters, since the error encoder sends them; the other three are
    // readings only.
    for (int k = 0; k < kTeskErrorRecords; ++k) {
        const std::string p = Indexed("EepromError_%d_", k);
        const char release = RecordRelease(k);
        Since(errors.ByteParam(p + "RecordingActive", 1), release);
        Since(errors.ByteParam(p + "Action", 0), release);
        Since(errors.Byte(p + "OccursCount"), release);
        Since(errors.Byte(p + "TimeOfLastOccurOverflow"), release);
        Since(errors.Byte(p + "TimeOfLastOccur", "hour"), release);
    }

    TeskVarBuilder frames(state, snAppFreezeFrame);
    for (int f = 0; f < kTeskFreezeFrames; ++f) {
        const std::string p = Indexed("FreezeFrame_%d_", f);
        // Creates a real variable with its raw-to-value conversion, from release A unless stated
        // otherwise, and sets a display format only when one is given.
        auto real = [&](const char* suffix, const char* unit, uint16_t length, TRawValueConversion decode,
                        char release = 'A', const char* format = nullptr) {
            auto& v = Since(frames.Double(p + suffix, unit, length), release);
            v.SetOnRawToValue(std::move(decode));
            if (format) v.SetDisplayFormat(format);
        };
        // Both conversions are built once per frame and then copied into each variable that uses
        // them.
        const auto ticks = TeskRawToValue<&RawWordTicksToDoubleTimeMillis>();
        const auto div100 = TeskRawToValue<&RawWordDiv100ToDoubleValue>();
        frames.Byte(p + "ErrorCode");
        frames.Word(p + "Rpm", "r/min");
        real("Tb", "ms", 2, ticks);
        real("Tg", "ms", 2, ticks);
        real("Psys", "bar", 2, div100);
        real("Pcol", "bar", 2, div100);
        real("SupplyVolt", "V", 2, div100);
        frames.Byte(p + "OccursCount");
        real("Tred", "C.deg", 2, div100, 'C', "%.1f");
        real("Tgas", "C.deg", 2, div100, 'C', "%.1f");
        Since(frames.Byte(p + "LoadTb", "%"), 'C');
        Since(frames.Byte(p + "LoadTg", "%"), 'C');
        // Every release has the variable; only "K" answers fill it.
        real("TankLevel", "V", 1, TeskRawToValue<&RawByteMul5Div255ToDoubleValue>());
    }

    TeskVarBuilder changes(state, snAppChanges);
    // Each change-list integer gets a display handler, so it shows as a computer code or as date
    // text.
    auto code = [&](const std::string& n) { changes.Int(n).SetOnValueToString(MakeHandler<&ComputerCodeText>()); };
    auto when = [&](const std::string& n) { changes.Int(n).SetOnValueToString(MakeHandler<&TimeAndDateText>()); };
    code("FirstPCcomputerCode");
    when("FirstPCtimeAndDate");
    for (int i = 0; i < kTeskLastChanges; ++i) code(Indexed("LastChangesPCcomputerCode_%d_", i));
    for (int i = 0; i < kTeskLastChanges; ++i) when(Indexed("LastChangesPCtimeAndDate_%d_", i));
    Since(changes.Byte("LastModificationIdx"), 'B');
    // Sent by the next-inspection action, not kept in settings files.
    Since(changes.ByteParam("InspectionTimeDistRatio", 50), 'B').SetPersistable(false);
    Since(changes.WordParam("NextInspectionDistance", 1000), 'B').SetPersistable(false);

    // ATD values are plain byte readings with no release restriction.
    TeskVarBuilder atd(state, snAppATDvalues);
    for (const char* n : {"SupplyVoltageATD", "TankLevelATD", "LinPcolATD", "LinPredATD", "LinTgasATD", "LinTredATD"})
        atd.Byte(n);
    for (int i = 1; i <= 4; ++i) atd.Byte(Indexed("AnalogIn%dATD", i));
    for (int i = 1; i <= 8; ++i) atd.Byte(Indexed("DetectGasInj%dATD", i));

    TeskVarBuilder test(state, snAppGasInjTest);
    // Every gas-injector test variable exists only from release B.
    for (const char* n : {"GasInjsTestState", "GasInjsTestActiveGasInj", "GasInjTestProgress"}) Since(test.Byte(n), 'B');
    for (int i = 0; i < kTeskGasInjTestCylinders; ++i) Since(test.Int(Indexed("GasInjsTestResultTable%d_", i)), 'B');
    for (int i = 0; i < kTeskGasInjTestCylinders; ++i) Since(test.Word(Indexed("GasInjsTestCyclesCountTable%d_", i)), 'B');
    Since(test.Bits("GasInjsTestASelectedCylindersMask"), 'B');
    Since(test.Bits("GasInjsTestFinished"), 'B');
}

// ---- codecs

void InstallTeskDiagnosticsCodec(TModuleTesk& module) {
    // Each call builds a fresh access object over the module's device state, so no access state is
    // kept between answers.
    module.SetBlockDecoder(cmdTeskReadDiagnosticParams, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskDiagnosticParamsLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()));
    });
    // Passes the module's ReleaseTest along with the layout when the write frame is encoded.
    module.SetBlockEncoder(cmdTeskWriteDiagnosticParams, [&module](TCommandArray& request, int) {
        EncodeTeskRequest(request, kTeskDiagnosticParamsWriteFrame, TeskDiagnosticParamsLayout(), module.ReleaseTest(),
                          TeskDeviceAccess(module.DevState()));
    });
    module.SetBlockDecoder(cmdTeskReadActualEepromErrors, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskEepromErrorsLayout(), answer, len, offset, ErrorsAccess(module.DevState()));
    });
    // Bypasses the layout. The frame is padded with zeros to its write length, byte 1 carries that
    // length, and from byte 3 there is one settings byte per record, so record 5 goes to byte 8.
    // Only RecordingActive and Action are sent.
    module.SetBlockEncoder(cmdTeskWriteEepromErrors, [&module](TCommandArray& request, int) {
        request.resize(kTeskEepromErrorsWriteFrame, 0);
        request[1] = kTeskEepromErrorsWriteFrame;
        for (int k = 0; k < kTeskErrorRecords; ++k) {
            const TEepromError e = GetEepromErrors(module.DevState(), k);
            request[3 + static_cast<size_t>(k)] = TeskErrorSettingsByte(e.RecordingActive->IntValue(), e.Action->IntValue());
        }
    });
    module.SetBlockDecoder(cmdTeskGetFreezeFrames, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskFreezeFramesLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()));
    });
    // When decoding fails, the empty-device check is skipped. Otherwise, all-zero raw data in
    // either first-configuration field marks the device as empty.
    module.SetBlockDecoder(cmdTeskGetChangesList, [&module](const TAnswerArray& answer, int len, int offset, int) {
        TDevStateTesk& d = module.DevState();
        if (!DecodeTeskAnswer(module, TeskChangesListLayout(), answer, len, offset, TeskDeviceAccess(d))) return;
        // A controller that was never configured reports zeros for its first configuration.
        if (d.Var("FirstPCcomputerCode").RawDataContainsOnly(0) || d.Var("FirstPCtimeAndDate").RawDataContainsOnly(0))
            module.Manager().SetEmptyDevice(true);
    });
}

} // namespace tesk
