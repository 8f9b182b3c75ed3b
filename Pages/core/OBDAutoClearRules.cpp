/*
 * Keeps the auto-clear selection in two forms: an ordered vector of selected codes and the
 * ten-slot table that the configuration stores. Only the leading max slots are usable, with max
 * clamped to 0..10, and the word 0 marks an empty slot. Allowed codes come from the installed code
 * list or from the built-in list, each encoded to a 16-bit word. OBDACESelect and
 * OBDACESlotChanged extend the vector. OBDACERemove edits the table and repacks it through
 * OBDACESelectedFromSlots and OBDACESlotsFromSelected, which drops gaps and duplicates. The rest
 * build list marks, the firmware gate text, item labels and the item-height log filter.
 */
#include "Pages/core/OBDAutoClearRules.h"

#include <algorithm>
#include <cctype>

#include "Application/core/Custom.h"
#include "Pages/core/OBDBuiltinCodes.h"
#include "Services/Translation.h"

namespace tesk {

namespace {

bool Contains(const std::vector<uint16_t>& codes, uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // The text is cut from the first to the last non-blank character; a line of only blanks gives
    // an empty string.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// A configured 12 gives 10 and -1 gives 0, so no loop over the table passes its ten slots.
int OBDACEClampMax(int maxIdx) { return std::clamp(maxIdx, 0, kOBDACESlots); }

std::vector<uint16_t> OBDACEAllowedCodes(const std::vector<std::string>& codeList) {
    std::vector<uint16_t> allowed;
    if (codeList.empty()) {
        // Built-in codes are pushed without the zero check that installed lines get.
        for (const char* code : OBDBuiltinCodes()) allowed.push_back(TCustom::EncodeOBDTroubleCodes(code));
        return allowed;
    }
    for (const std::string& line : codeList) {
        std::string code = Trim(line);
        for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Length is checked after trimming and upper-casing, so " p0420 " is kept while "P042" and
        // "P04201" are skipped.
        if (code.size() != 5) continue;
        const uint16_t word = TCustom::EncodeOBDTroubleCodes(code);
        // "P0000" encodes to 0 too, but is no code the car can report.
        if (word != 0) allowed.push_back(word);
    }
    return allowed;
}

std::vector<uint16_t> OBDACESelectedFromSlots(const TOBDACESlots& table, int max) {
    std::vector<uint16_t> selected;
    const int n = OBDACEClampMax(max);
    for (int i = 0; i < n; ++i) {
        const uint16_t code = table[static_cast<size_t>(i)];
        // Zeros are gaps and later repeats are dropped: slots {A, 0, A, B} with max 4 give {A, B}.
        if (code != 0 && !Contains(selected, code)) selected.push_back(code);
    }
    return selected;
}

TOBDACESlots OBDACESlotsFromSelected(const std::vector<uint16_t>& selected) {
    TOBDACESlots table{};
    // Codes past the tenth are dropped, and no duplicates are removed here.
    for (size_t i = 0; i < table.size() && i < selected.size(); ++i) table[i] = selected[i];
    return table;
}

bool OBDACERoom(const TOBDACESlots& table, int max) {
    const int n = OBDACEClampMax(max);
    // Only the first n slots count: with max 3 and slots {A, 0, B}, used is 2 and there is room.
    const int used = static_cast<int>(std::count_if(table.begin(), table.begin() + n, [](uint16_t c) { return c != 0; }));
    return used < n;
}

TOBDACESelect OBDACESelect(const std::vector<uint16_t>& selected, const std::vector<uint16_t>& allowed,
                           const std::vector<int>& chosenItems, int max) {
    TOBDACESelect result{selected, false};
    const size_t n = static_cast<size_t>(OBDACEClampMax(max));
    std::vector<int> items = chosenItems;
    // Sorting makes codes append in allowed-list order, whatever order the items were picked in.
    std::sort(items.begin(), items.end());
    for (int item : items) {
        if (item < 0 || static_cast<size_t>(item) >= allowed.size()) continue;
        const uint16_t code = allowed[static_cast<size_t>(item)];
        if (Contains(result.selected, code)) continue;
        // Out-of-range items and codes already present are skipped quietly; only a new code with
        // no room sets beep, and the loop stops so later items are not tried.
        if (result.selected.size() >= n) {
            result.beep = true;
            break;
        }
        result.selected.push_back(code);
    }
    return result;
}

TOBDACESlots OBDACERemove(const TOBDACESlots& table, const std::vector<uint16_t>& codes, int max) {
    TOBDACESlots cleared = table;
    for (uint16_t code : codes) {
        auto it = std::find(cleared.begin(), cleared.end(), code);
        // Only the first slot holding a code becomes 0, so a later slot with the same code keeps
        // it through the repack.
        if (code != 0 && it != cleared.end()) *it = 0;
    }
    // Repacking moves the remaining codes to the front: {A, B, C} with B removed becomes {A, C,
    // 0}.
    return OBDACESlotsFromSelected(OBDACESelectedFromSlots(cleared, max));
}

std::vector<uint16_t> OBDACESlotChanged(const std::vector<uint16_t>& selected, const TOBDACESlots& table,
                                        uint16_t newValue, int max) {
    // A slot becoming 0 means a code left, so the selection is rebuilt from the table; a non-zero
    // value is appended only if it is new and there is room, and the existing order is kept.
    if (newValue == 0) return OBDACESelectedFromSlots(table, max);
    std::vector<uint16_t> result = selected;
    if (!Contains(result, newValue) && static_cast<int>(result.size()) < OBDACEClampMax(max))
        result.push_back(newValue);
    return result;
}

std::vector<bool> OBDACEMarks(const std::vector<uint16_t>& allowed, const std::vector<uint16_t>& selected) {
    std::vector<bool> marks;
    marks.reserve(allowed.size());
    for (uint16_t code : allowed) marks.push_back(Contains(selected, code));
    return marks;
}

TOBDACEFirmwareCheck OBDACEFirmwareCheck(bool compatible, TOBDAppReleaseStatus status) {
    // Off-line there is no release to compare, so the default is returned: passes, with empty
    // texts.
    if (!compatible) return {};
    switch (status) {
    case obdAppRel_PASS:
        return {};
    case obdAppRel_Tesk_PASS_ADAPTER_FAIL:
        return {false, "Adapter: 2.0D", _("Upgrade Adapter firmware!")};
    case obdAppRel_Tesk_FAIL_ADAPTER_PASS:
        return {false, "4.0J", _("Upgrade Gas ECU firmware!")};
    case obdAppRel_Tesk_FAIL_ADAPTER_FAIL:
        return {false, "4.0J / Adapter: 2.0D", _("Upgrade Gas ECU / Adapter firmware!")};
    case obdAppRel_ADAPTER_STANDALONE_FAIL:
        return {false, "2.0D", _("Upgrade device firmware!")};
    }
    return {};
}

std::string OBDACEUnavailableText(const TOBDACEFirmwareCheck& check) {
    return "[" + _("Automatically clear OBD errors") + "]\r\n" + _("Available from version:") + " " + check.version +
           "\r\n\r\n" + check.message;
}

TOBDACEItemText OBDACEItemText(const std::string& itemText, bool selectedList, int count) {
    TOBDACEItemText text;
    if (selectedList) text.prefix = "[" + std::to_string(count) + "] ";
    const size_t blank = itemText.find(' ');
    text.code = itemText.substr(0, blank);
    // Without a blank, the whole text is the code and the description stays empty; "P0420 text"
    // gives code "P0420" and description "text".
    if (blank != std::string::npos) text.description = itemText.substr(blank + 1);
    return text;
}

bool TOBDACEItemHeightLog::Changed(int height) {
    // FLast starts at -1, so the first call with any non-negative height counts as a change.
    if (height == FLast) return false;
    FLast = height;
    return true;
}

} // namespace tesk
