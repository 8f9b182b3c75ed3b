#pragma once
// The controller's diagnostics: diagnostic parameters (commands 24 and 25), the 36 error records
// with the actual-error bytes (26 and 27), the four freeze frames (28) and the list of changes
// (37), as field tables for the encoders, the decoders and the simulator; the variables of the
// analog raw values (32) and the gas-injector test (40), which the command set decodes itself;
// the driver panel's LED patterns of the error codes.
#include <array>
#include <cstdint>
#include <string_view>

#include "Tesk/TeskBlockLayout.h"
#include "Model/Variables.h"

namespace tesk {

class TDevStateTesk;

inline constexpr int kTeskErrorRecords = 36;
inline constexpr int kTeskActualErrorBytes = 5;
inline constexpr int kTeskFreezeFrames = 4;
inline constexpr int kTeskLastChanges = 5;
inline constexpr int kTeskGasInjTestCylinders = 8;

// Byte 0 DiagnosticBitOptions; byte 1 MaxEmergencyStarts from "J".
const TeskBlockLayout& TeskDiagnosticParamsLayout();
inline constexpr int kTeskDiagnosticParamsMinFrame = 5;
inline constexpr int kTeskDiagnosticParamsWriteFrame = 6;

// The actual-error bytes ("ActualErrorsByte_%d_", 1 byte) and the error records
// ("EepromError_%d_", 2 bytes on the wire) as the answer of commands 26 and 27 lays them out.
const TeskBlockLayout& TeskEepromErrorsLayout();
inline constexpr int kTeskEepromErrorsMinFrame = 66;
// The write request: one settings byte per record, all 36 whatever the release.
inline constexpr int kTeskEepromErrorsWriteFrame = 40;

// An error record on the wire: byte 0 bit 0 recording, bits 1-2 action, bits 3-6 occurrences,
// bit 7 overflow of the time; byte 1 the hour of the last occurrence.
struct TeskErrorRecordBits {
    uint8_t recordingActive = 0;
    uint8_t action = 0;
    uint8_t occursCount = 0;
    uint8_t timeOverflow = 0;
};
constexpr TeskErrorRecordBits DecodeTeskErrorRecord(uint8_t b) {
    return {static_cast<uint8_t>(b & 0x01), static_cast<uint8_t>((b >> 1) & 0x03), static_cast<uint8_t>((b >> 3) & 0x0F),
            static_cast<uint8_t>(b >> 7)};
}
// The settings byte of a record in the write request: action in the low nibble, recording as
// 0x10. Each value is kept to its own bits, so a stray value cannot switch the other.
constexpr uint8_t TeskErrorSettingsByte(int recordingActive, int action) {
    return static_cast<uint8_t>((action & 0x0F) | (recordingActive & 0x01) << 4);
}

// Per frame f: the first group at 14 f, from "C" the second group at 56 + 6 f (gas temperature
// before vaporizer temperature), from "K" the tank level at 80 + f.
const TeskBlockLayout& TeskFreezeFramesLayout();
inline constexpr int kTeskFreezeFramesMinFrame = 60;

// First configuration, the five last changes, from "B" the ring index and the inspection.
const TeskBlockLayout& TeskChangesListLayout();
inline constexpr int kTeskChangesListMinFrame = 52;

// One error record of the controller ("EepromError_%d_" + suffix).
struct TEepromError {
    TByteVariable* RecordingActive = nullptr;
    TByteVariable* Action = nullptr;
    TByteVariable* OccursCount = nullptr;
    TByteVariable* TimeOfLastOccurOverflow = nullptr;
    TByteVariable* TimeOfLastOccur = nullptr;
};

// One snapshot of the engine state at an error ("FreezeFrame_%d_" + suffix).
struct TFreezeFrame {
    TByteVariable* ErrorCode = nullptr;
    TWordVariable* Rpm = nullptr;
    TDoubleVariable* Tb = nullptr;
    TDoubleVariable* Tg = nullptr;
    TDoubleVariable* Psys = nullptr;
    TDoubleVariable* Pcol = nullptr;
    TDoubleVariable* SupplyVolt = nullptr;
    TByteVariable* OccursCount = nullptr;
    TDoubleVariable* Tred = nullptr;
    TDoubleVariable* Tgas = nullptr;
    TByteVariable* LoadTb = nullptr;
    TByteVariable* LoadTg = nullptr;
    TDoubleVariable* TankLevel = nullptr;
};

// Indexed access from 0; an index outside is a programming error (std::out_of_range).
TEepromError GetEepromErrors(const TDevStateTesk& state, int index);
TFreezeFrame GetFreezeFrames(const TDevStateTesk& state, int index);
TByteVariable& GetActualErrorsByte(const TDevStateTesk& state, int index);
TIntVariable& GetLastChangesPCcomputerCode(const TDevStateTesk& state, int index);
TIntVariable& GetLastChangesPCtimeAndDate(const TDevStateTesk& state, int index);
TIntVariable& GetGasInjsTestResultTable(const TDevStateTesk& state, int index);
TWordVariable& GetGasInjsTestCyclesCountTable(const TDevStateTesk& state, int index);

// The text key of error record 0..35 (error code record + 1) on the diagnostic pages.
std::string_view TeskErrorName(int record);

// How the driver panel's four LEDs show an error code: "R"/"r" red lit/dark, "G"/"g" green
// lit/dark, any other character no LED. Codes outside 0..36 show entry 0.
extern const std::array<const char*, 37> ErrorCodePanelPatterns;
const char* ErrorCodePanelPattern(int code);

} // namespace tesk
