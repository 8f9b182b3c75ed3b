#pragma once
// The feature buttons column's decisions: the standard buttons, their colours and hints, and what
// a click does.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tesk {

// How a click asks the host before it opens the target.
enum class TFeatureAsk {
    None,
    Inform, // the host is told (it may prepare the page), the answer is not used
    Gate,   // the target opens only when the host allows it
};

struct TFeatureButtonDef {
    const char* Variable; // the option variable's name in the UI state
    // The controller's action (or dialog operation) a click runs.
    const char* Target;
    TFeatureAsk Ask;
    bool ObdOnly; // shown only while the OBD tab is
};
// Top to bottom.
std::span<const TFeatureButtonDef> StandardFeatureButtons();

inline constexpr uint32_t kFeatureChecked = 0x00FFFF;      // yellow, 0x00BBGGRR
inline constexpr uint32_t kFeatureCheckedAdapt = 0xFF00FF; // magenta: the two adaptations
inline constexpr uint32_t kFeatureDisabled = 0x808080;
// The colour an option that is on shows in the standard column.
uint32_t StandardCheckedColor(const std::string& variable);

struct TFeatureColors {
    uint32_t Color = 0; // off: the button face
    uint32_t ColorChecked = kFeatureChecked;
    uint32_t ColorDisabled = kFeatureDisabled;
};
uint32_t FeatureButtonColor(const TFeatureColors& colors, bool enabled, bool checked);
// The option's hint with the translated " - enabled" or " - disabled".
std::string FeatureButtonHint(const std::string& hint, bool checked);
// A button's hint as last shown: a new one is made only when the option's hint, its state or the
// language changed (the buttons are marked on every section the worker copies).
class TFeatureHintMemo {
public:
    // The hint to show now; empty when the button already shows the one for these inputs.
    std::optional<std::string> Next(const std::string& hint, bool checked);
    // The button was given another hint: the next call makes one again.
    void Forget() { FKnown = false; }

private:
    bool FKnown = false;
    std::string FHint;
    bool FChecked = false;
    unsigned FLanguage = 0;
};

// The corrections page's linear-corrections tab a button's option opens on ("TbSGasTempCorr"),
// null for the other options.
const char* CorrectionsTabOfFeature(const std::string& variable);

// Clicks run off-line, or while neither the injector efficiency test nor a firmware update runs;
// otherwise they beep.
bool FeaturesClickAllowed(bool offLine, bool injectorsTestActive, bool updateInProgress);

enum class TFeatureClick { Beep, Nothing, Run };
// allowed: the allow check; hostAnswer: the host's answer to the ask (true without a host).
TFeatureClick FeatureClick(bool allowed, TFeatureAsk ask, bool hostAnswer);

// Building takes a variable and a click handler per button; lists of different lengths are a
// programming error, refused before anything is built. Throws std::invalid_argument.
void CheckFeatureLists(size_t variables, size_t handlers);

} // namespace tesk
