#pragma once
// The OBD adaptation page's rules: the acceptable-range texts, the cell of the operating point,
// the drop-down mappings, the table cells by release, the decision to clear the learnt tables
// after a write, and the release gates of the page and its grids.
#include <optional>
#include <span>
#include <string>

#include "Widgets/core/ReleaseGate.h"

namespace tesk {

class TModuleOBD;
class TModuleTesk;

inline constexpr int kOBDAdaptTableSize = 5;
inline constexpr int kOBDConfigMaskAdaptation = 2;
inline constexpr int kOBDConfigMaskInverted = 4;
inline constexpr int kOBDConfigMaskControlLtFt = 8;

// "<title>   <base - range>   -:-   <base + range>", the title translated.
std::string OBDAdaptRangeText(const char* title, int base, int range);

// Grid column (1-5) of the engine speed and grid row (1-5) of the average injection time.
int OBDAdaptColumn(double rpm);
int OBDAdaptRow(int tb);

// Before release "G" the controller keeps no learnt values, so every cell reads "0".
std::string OBDAdaptCellText(const std::string& formatted, const std::string& release);

// The type drop-down: item 0 is value 1, item 1 value 2; anything else selects nothing (-1).
int OBDAdaptTypeItem(int value);
int OBDAdaptTypeValue(int item);
// The minimum RPM (1000..2500 step 100) and minimum reducer temperature (15..70 step 5) lists.
std::span<const int> OBDAdaptMinRPMValues();
std::span<const int> OBDAdaptMinTRedValues();
// Item whose value is value, or -1.
int OBDAdaptListItem(std::span<const int> values, int value);

// Whether a settings write must clear both learnt tables. Taken before the write from the UI's
// configuration byte and the one the device last reported.
struct TOBDAdaptWriteMarks {
    bool invertedChanged = false;
    bool ltftChanged = false;
    bool wantInverted = false;
    bool wantLtft = false;
};
TOBDAdaptWriteMarks OBDAdaptWriteMarks(int uiConfig1, int deviceConfig1);
// readBack: the configuration byte the device answered the write with; nothing when the write
// failed. The tables are cleared only when a changed bit came back as wanted.
bool OBDAdaptClearTables(const TOBDAdaptWriteMarks& marks, std::optional<int> readBack);

// The page needs "C" (warning panel below it), the grids "G".
std::span<const TReleaseGate> OBDAdaptationGates();
// The warning panel's text: "[ Ezu adaptation ]", an empty line, "Available from version: 4.0C".
std::string OBDAdaptUnavailableText();

// The page's Read and Write against the devices (the OBD settings, and the controller's learnt
// tables). A write that switched the inverted-corrections or LTFT-control mode, and that the
// device took, clears both learnt tables: they were learnt the other way.
bool OBDAdaptationRead(TModuleOBD& obd, TModuleTesk& tesk);
bool OBDAdaptationWrite(TModuleOBD& obd, TModuleTesk& tesk);

} // namespace tesk
