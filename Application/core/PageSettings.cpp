/*
 * Holds up to three settings actions indexed by button. The constructor binds each given section
 * action to a copy of the section names, and SettingsAction either reports whether an action is
 * offered or runs it.
 */
#include "Application/core/PageSettings.h"

#include <utility>

namespace tesk {

TPageSettings::TPageSettings(const TSectionNames& sections, TSectionsAction read, TSectionsAction write,
                             TSectionsAction standard)
    : FSections(sections) {
    // The sections are bound by value: a copied object keeps working on its own.
    const auto bind = [&sections](TSectionsAction action) -> TAction {
        // An empty function stays empty, so Offers reports that button as not offered.
        if (!action) return {};
        return [sections, action = std::move(action)] { return action(sections); };
    };
    FActions[sbRead] = bind(std::move(read));
    FActions[sbWrite] = bind(std::move(write));
    FActions[sbStandard] = bind(std::move(standard));
}

// at() throws std::out_of_range for a button index of 3 or more.
void TPageSettings::SetAction(TSettingsButton button, TAction action) { FActions.at(button) = std::move(action); }

bool TPageSettings::Offers(TSettingsButton button) const {
    // The bounds check lets any out-of-range button read as not offered instead of indexing past
    // the array.
    return static_cast<size_t>(button) < FActions.size() && static_cast<bool>(FActions[button]);
}

bool TPageSettings::SettingsAction(TSettingsButton button, bool perform) const {
    if (!Offers(button)) return false;
    return perform ? FActions[button]() : true;
}

void TPageSettings::WriteSettings() const {
    if (!SettingsAction(sbWrite, true)) throw ESettingsWriteFailed("The device did not take the page's settings");
}

} // namespace tesk
