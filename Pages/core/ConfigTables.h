#pragma once
// The configuration settings that bind one control property to one UI-side variable with a fixed
// item list and value table. The engine form declares them from these tables; the pages fill
// their combo boxes from the same items, so a control and its binding can never disagree.
#include "Binding/Binding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tesk {

struct TPlainBinding {
    std::string control;  // object name of the control on the pages
    std::string section;  // "AppBasic", "AppStrategies", "Local", ...
    std::string variable; // the variable's name within the UI state
    std::string property; // "ItemIndex", "Checked", "Visible", "Caption", "Position", "Text"
    TBindOptions options;
    std::vector<std::string> items;   // combo box items, untranslated
    std::vector<int32_t> intTable;    // with boIntArray
    std::vector<double> doubleTable;  // with boDoubleArray
    double defaultValue = 0;          // the table's default entry
    std::string hint;                 // the control's hint, untranslated; empty: none
    // The hooked event: "OnChange", "OnClick" for check boxes, empty for read-only rows.
    std::string Event() const;
};

// The installation settings of the basic (and auto-setup) page.
const std::vector<TPlainBinding>& InstallationBindings();
// The strategies page's settings.
const std::vector<TPlainBinding>& StrategiesBindings();
// Both, installation first; a control name finds its row (null when none).
const TPlainBinding* FindPlainBinding(const std::string& control);

// "0.7", "0.8", ... "2.0": texts of a decimal range, with the given number of decimals.
std::vector<std::string> RangeTexts(double first, double last, double step, int decimals = 0);
std::vector<double> RangeValues(double first, double last, double step);

} // namespace tesk
