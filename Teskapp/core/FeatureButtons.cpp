/*
 * Holds the standard feature-button table and the small decisions the buttons column asks for:
 * which colour an on option shows, a button's face colour, its hint with the translated state, and
 * what a click does. Each table row pairs an option variable with the name of the action a click
 * runs, how the host is asked first, and whether the button is for OBD only. TFeatureHintMemo
 * remembers the inputs of the last hint so a new string is made only when one of them changes.
 */
#include "Teskapp/core/FeatureButtons.h"

#include "Services/Format.h"
#include "Services/Translation.h"

#include <stdexcept>

namespace tesk {

namespace {

// Targets shared by several rows.
constexpr const char* kMap = "ActCalibrationMap";
constexpr const char* kCorrections = "ActCalibrationCorrections";
constexpr const char* kStrategies = "ActConfigStrategies";
using A = TFeatureAsk;

// Rows are listed in column order; the two OBD rows are the only ones marked Gate and ObdOnly, so
// a host refusal can stop only those two clicks.
constexpr TFeatureButtonDef kStandard[] = {
    {"OptionPcolCorrActive", kMap, A::None, false},
    {"OptionPsysCorrActive", kCorrections, A::Inform, false},
    {"OptionRpmCorrActive", kMap, A::None, false},
    {"OptionTgasCorrActive", kCorrections, A::Inform, false},
    {"OptionTredCorrActive", kCorrections, A::Inform, false},
    {"OptionCorrsMapActive", kCorrections, A::None, false},
    {"LocalInjectorsCorrActive", "ShowBanksConfigDialog", A::None, false},
    {"LocalAccelerationCorrActive", kStrategies, A::None, false},
    {"LocalAddingPetrolActive", kStrategies, A::None, false},
    {"LocalCutOffMechanismsActive", kStrategies, A::None, false},
    {"LocalInjSystemCorrActive", kStrategies, A::None, false},
    {"OptionStrategiesActive", kStrategies, A::None, false},
    {"OptionMapAdaptationEnabled", kMap, A::None, false},
    {"OBDConfig_1_EE_isAdaptationEnabled", "ActOBDAdaptation", A::Gate, true},
    {"LocalOBDAutoClrErrsActive", "ActOBDAutoClear", A::Gate, true},
};

} // namespace

std::span<const TFeatureButtonDef> StandardFeatureButtons() { return kStandard; }

uint32_t StandardCheckedColor(const std::string& variable) {
    // The two adaptation options get magenta; every other variable, known or not, gets yellow.
    return variable == "OBDConfig_1_EE_isAdaptationEnabled" || variable == "OptionMapAdaptationEnabled"
               ? kFeatureCheckedAdapt
               : kFeatureChecked;
}

uint32_t FeatureButtonColor(const TFeatureColors& c, bool enabled, bool checked) {
    // Disabled takes precedence over checked: a disabled option that is on still shows
    // ColorDisabled.
    if (!enabled) return c.ColorDisabled;
    return checked ? c.ColorChecked : c.Color;
}

std::string FeatureButtonHint(const std::string& hint, bool checked) {
    // Only the suffix is translated; the hint is appended as given, e.g. "Strategies" with checked
    // gives "Strategies" followed by the translated " - enabled".
    return hint + _(checked ? " - enabled" : " - disabled");
}

std::optional<std::string> TFeatureHintMemo::Next(const std::string& hint, bool checked) {
    // The translation generation is part of the memo's inputs, so the same hint and state still
    // give a new string after the language changes.
    const unsigned language = TranslationGeneration();
    // FKnown starts false, so the first call always returns a hint; calling twice with ("X", true)
    // gives a string and then nullopt.
    if (FKnown && FChecked == checked && FLanguage == language && FHint == hint) return std::nullopt;
    FKnown = true;
    FHint = hint;
    FChecked = checked;
    FLanguage = language;
    return FeatureButtonHint(hint, checked);
}

const char* CorrectionsTabOfFeature(const std::string& variable) {
    if (variable == "OptionTgasCorrActive") return "TbSGasTempCorr";
    if (variable == "OptionTredCorrActive") return "TbSReducerTempCorr";
    return nullptr;
}

// Off-line overrides both flags, so (true, true, true) is allowed; on-line, either the injector
// test or an update blocks the click.
bool FeaturesClickAllowed(bool offLine, bool injectorsTestActive, bool updateInProgress) {
    return offLine || (!injectorsTestActive && !updateInProgress);
}

TFeatureClick FeatureClick(bool allowed, TFeatureAsk ask, bool hostAnswer) {
    if (!allowed) return TFeatureClick::Beep;
    // A Gate refused by the host does nothing, without a beep; None and Inform ignore hostAnswer.
    if (ask == TFeatureAsk::Gate && !hostAnswer) return TFeatureClick::Nothing;
    return TFeatureClick::Run;
}

void CheckFeatureLists(size_t variables, size_t handlers) {
    if (variables != handlers)
        throw std::invalid_argument(Format("TCtlFeaturesPanel.PrepareFeaturesPanel: %d option variables but %d click handlers",
                                           {static_cast<int>(variables), static_cast<int>(handlers)}));
}

} // namespace tesk
