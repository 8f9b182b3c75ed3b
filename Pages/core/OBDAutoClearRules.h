#pragma once
// The auto-clear dialog's rules: the allowed codes, the selected codes and their packing into
// the ten table of the OBD configuration, the marks and room, the firmware check, the list item
// texts, and when the list's item height is worth a line in the execution history.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "OBD/OBDTypes.h"

namespace tesk {

inline constexpr int kOBDACESlots = 10;
using TOBDACESlots = std::array<uint16_t, kOBDACESlots>;

// The usable slot count as the configuration gives it, kept within the ten table.
int OBDACEClampMax(int maxIdx);

// One code per line of the code list (its trimmed first five characters, encoded); lines that
// hold no code give no entry. An empty list gives the built-in codes.
std::vector<uint16_t> OBDACEAllowedCodes(const std::vector<std::string>& codeList);

// The non-zero codes of the first max table, in slot order, each once.
std::vector<uint16_t> OBDACESelectedFromSlots(const TOBDACESlots& table, int max);
// Slot i holds selected code i, the rest 0.
TOBDACESlots OBDACESlotsFromSelected(const std::vector<uint16_t>& selected);
// Room for another code: fewer than max of the first max table are used.
bool OBDACERoom(const TOBDACESlots& table, int max);

// "-> Select ->": the codes of the chosen allowed items are appended in list order while there
// is room; beep when one did not fit.
struct TOBDACESelect {
    std::vector<uint16_t> selected;
    bool beep = false;
};
TOBDACESelect OBDACESelect(const std::vector<uint16_t>& selected, const std::vector<uint16_t>& allowed,
                           const std::vector<int>& chosenItems, int max);
// "Remove selected" / "Remove all": the first slot holding each code becomes 0, then the rest is
// packed into the first table.
TOBDACESlots OBDACERemove(const TOBDACESlots& table, const std::vector<uint16_t>& codes, int max);

// A slot changed (by the device or a read): the selected codes afterwards.
std::vector<uint16_t> OBDACESlotChanged(const std::vector<uint16_t>& selected, const TOBDACESlots& table,
                                        uint16_t newValue, int max);

// Per allowed item: taken (its code is selected).
std::vector<bool> OBDACEMarks(const std::vector<uint16_t>& allowed, const std::vector<uint16_t>& selected);

struct TOBDACEFirmwareCheck {
    bool passes = true;
    std::string version;
    std::string message; // translated
};
// compatible false: off-line, the check passes.
TOBDACEFirmwareCheck OBDACEFirmwareCheck(bool compatible, TOBDAppReleaseStatus status);
// "[Automatically clear OBD errors]", the version line, an empty line, the message.
std::string OBDACEUnavailableText(const TOBDACEFirmwareCheck& check);

// A list item split at its first blank into the code and its description; the selected list
// prefixes "[<count>] ".
struct TOBDACEItemText {
    std::string prefix;
    std::string code;
    std::string description;
};
TOBDACEItemText OBDACEItemText(const std::string& itemText, bool selectedList, int count);

// One history line pair per item-height change of a list, not per drawn item: a repaint of the
// 195 codes would otherwise push everything else out of the history.
class TOBDACEItemHeightLog {
public:
    // True when height differs from the last one logged.
    bool Changed(int height);

private:
    int FLast = -1;
};

} // namespace tesk
