/*
 * Builds the In/Out page's drop-down item lists, decides whether a chosen 12 V output mode must be
 * refused for the connected controller's release, and picks the looks of the 12 V indicator and
 * the input readings. The item texts are only marked with N_ and not translated here; only the
 * refusal text is translated.
 */
#include "Pages/core/InOutRules.h"

#include "Services/Translation.h"
#include "Teskapp/core/ReadingsDialogRules.h"
#include "Widgets/core/ReleaseGate.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {
const std::vector<std::string> kLambdaTypes{N_("Disabled"), N_("Lambda 0 - 1 V"), N_("Lambda 0 - 5 V"),
                                            N_("Lambda 5 - 0 V"), N_("Lambda 0.8 - 1.6 V")};
} // namespace

std::vector<std::string> AIOInputTypeItems(int input) {
    // Inputs 1 and 2 get just the five lambda types, input 3 one extra item and input 4 two, so
    // input 4 has seven items and "Tgas" is item index 5, value 6.
    std::vector<std::string> items = kLambdaTypes;
    if (input == 3) items.push_back(N_("PPO (Valvetronic)"));
    if (input == 4) items.insert(items.end(), {N_("Tgas"), N_("Tred")});
    return items;
}

std::vector<std::string> AIOOut12VModeItems() {
    return {N_("Disabled"),
            N_("Simultaneously with gas valve"),
            N_("Enable before first injector"),
            N_("Enable after last injector"),
            N_("With gas valve, disable after Tred>"),
            N_("Cut off fuel pump on gas")};
}

const std::vector<int32_t>& AIOOut12VThresholds() {
    // The static list outlives every call, so the returned reference stays valid, and its order is
    // the order of the threshold items built below.
    static const std::vector<int32_t> kThresholds{30, 35, 40, 45, 50, 55, 60, 65, 70};
    return kThresholds;
}

std::vector<std::string> AIOOut12VThresholdItems() {
    std::vector<std::string> items;
    for (int32_t t : AIOOut12VThresholds()) items.push_back(std::to_string(t));
    return items;
}

std::string AIOOut12VModeRefusal(int mode, bool online, const std::string& release, const std::string& itemText) {
    if (!online) return {};
    std::string version;
    if (mode >= kAIOOut12VModeTred && !ReleaseAtLeast(release, "H"))
        version = "4.0H";
    else if (mode >= 6 && !ReleaseAtLeast(release, "I"))
        version = "4.0I";
    if (version.empty()) return {};
    // The two CR-LF pairs leave the blank line between the item's text and the version note.
    return itemText + "\r\n\r\n" + _("This option is available from version:") + " " + version;
}

TIndicatorLook AIOOut12VIndicatorLook(bool compatible, int pin) {
    // A missing compatible device outranks the pin value.
    if (!compatible) return {"-", "", 0xFFFFFF, 0x000000};
    if (pin <= 0) return {"0", "", 0xFFFFFF, 0x000000};
    return {"1", "", 0xFF0000, 0x000000};
}

TAIOReadingLook AIOReadingLook(uint32_t valueColor) { return {valueColor, EnrichmentText(valueColor)}; }

} // namespace tesk
