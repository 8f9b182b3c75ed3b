#pragma once
// The diagnostic codes page's rules: the rows of the recorded codes (with the present mask, the
// last-occurrence text and the freeze frame of each), the action texts, the column layout, and the
// freeze-frame value boxes with their release gates. No widget here: the page feeds the values in.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Widgets/core/ReleaseGate.h"

namespace tesk {

inline constexpr int kDiagnosticCodeCount = 36;
inline constexpr int kDiagnosticFreezeFrames = 4;
inline constexpr int kDiagnosticCodeColumns = 8;

// One recorded code as the controller keeps it.
struct TDiagnosticRecord {
    int OccursCount = 0; // 0: not recorded
    int TimeOfLastOccur = 0;
    bool TimeOverflow = false;
    int Action = 0;
};

struct TDiagnosticCodesInput {
    std::array<TDiagnosticRecord, kDiagnosticCodeCount> Records{};
    std::array<uint8_t, 5> ActualErrorsBytes{};
    std::array<int, kDiagnosticFreezeFrames> FreezeFrameCodes{}; // the code each frame was taken for
    int64_t PetrolSeconds = 0;
    int64_t GasSeconds = 0;
    bool Hemi = false;
};

// The four check pictures of the "Present" column; the filled rows only use the pressed looks,
// so the column reads as not clickable.
enum TPresentPicture { ppUnchecked = 0, ppChecked = 1, ppUncheckedPressed = 2, ppCheckedPressed = 3 };

struct TDiagnosticCodeRow {
    int Code = 0; // 1..36; 0 for the empty row shown when nothing is recorded
    std::string Error;
    std::string FlashCode; // the panel's LED letters ("RGgg"), "----" for none
    std::string Description; // translated
    std::string Count;
    std::string LastTime;
    std::string Action;
    int PresentPicture = ppUncheckedPressed;
    int FreezeFrame = 0; // 1-based number of the code's freeze frame, 0 for none
};

struct TDiagnosticCodesView {
    std::vector<TDiagnosticCodeRow> Rows; // never empty
    int Recorded = 0;
    bool NoCodesShown = false; // "No registered diagnostic errors"
    bool ReducerWarning = false; // a reducer temperature code is recorded
};

// Bit j of the result (byte j / 8, bit j % 8) set: code j + 1 is present now.
uint64_t DiagnosticPresentMask(std::span<const uint8_t, 5> bytes);
// "E%.03d".
std::string DiagnosticCodeText(int code);
// The description of record j (code j + 1): the translation of its key where a catalogue has one,
// else the English text (the key itself means nothing to a reader).
std::string DiagnosticCodeDescription(int record);
// Hours since the last occurrence: the engine hours taken modulo 256 less the recorded hour; a
// negative difference gets 255 added, as the controller's hour counter expects.
int DiagnosticLastOccurHours(int64_t petrolSeconds, int64_t gasSeconds, int timeOfLastOccur);
std::string DiagnosticLastTimeText(const TDiagnosticRecord& record, int64_t petrolSeconds, int64_t gasSeconds);
// The "Action" cell: a value of 3 or more as the number, codes 1-8 on a HEMI engine "Internal /
// HEMI", else the action's text.
std::string DiagnosticActionText(int code, int action, bool hemi);
// 1 + the index of the first freeze frame taken for code, 0 when none is.
int DiagnosticFreezeFrameOf(int code, std::span<const int, kDiagnosticFreezeFrames> frameCodes);
// The reducer temperature sensor codes and the reducer-too-cold code.
bool DiagnosticReducerCode(int code);
TDiagnosticCodesView DiagnosticCodesRows(const TDiagnosticCodesInput& input);

// The header texts, translated.
std::array<std::string, kDiagnosticCodeColumns> DiagnosticCodesHeaders();
// Column widths at scale (client width over the first laid-out width).
std::array<int, kDiagnosticCodeColumns> DiagnosticCodesColumnWidths(double scale);
// Widens every column to its header text's width (needed) so that no language cuts a header, and
// takes what then overflows the grid's client width back from the description column, down to its
// own header's width.
std::array<int, kDiagnosticCodeColumns> FitDiagnosticCodesColumns(std::array<int, kDiagnosticCodeColumns> widths,
                                                                  const std::array<int, kDiagnosticCodeColumns>& needed,
                                                                  int clientWidth);

// The twelve freeze-frame value boxes.
enum class TFreezeBoxContent { Value, ErrorCode, Plain, Load };
struct TFreezeFrameBox {
    const char* Name;     // "PnlFreeze1"
    const char* Label;
    const char* Hint;     // empty: none
    const char* Variable; // suffix after "FreezeFrame_<k>_"
    TFreezeBoxContent Content;
    char Release;         // first release that has the value; 0: every release, also none known
};
std::span<const TFreezeFrameBox> DiagnosticFreezeFrameBoxes();

// A box's value as read from the frame's variables.
struct TFreezeValue {
    std::string Formatted;
    std::string Unit;
    int Raw = 0;
};
// The text of a box: "---" when the release lacks it; load shows both loads with the first unit.
std::string FreezeFrameBoxText(const TFreezeFrameBox& box, const std::string& release, const TFreezeValue& value,
                               const TFreezeValue& secondLoad = {});

// The third freeze-frame column needs "C", the gas level box "K".
std::span<const TReleaseGate> DiagnosticCodesGates();

} // namespace tesk
