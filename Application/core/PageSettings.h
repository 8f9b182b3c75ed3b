#pragma once
// A page's settings actions: which of Read, Write and Standard it offers and what each does,
// as plain functions over the device modules. It never touches a widget: the polling thread's
// auto-save runs WriteSettings while the user works on the page.
#include "Application/core/BaseView.h"
#include "Model/SectionNames.h"

#include <array>
#include <functional>
#include <stdexcept>

namespace tesk {

// A queued or direct write that the device did not take; the pending-write queue then keeps the
// changes marked as not written.
class ESettingsWriteFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPageSettings {
public:
    // Returns whether the action succeeded.
    using TAction = std::function<bool()>;
    // Reads / writes the sections from / to the device, or restores their standard values.
    using TSectionsAction = std::function<bool(const TSectionNames&)>;

    TPageSettings() = default;
    // The three actions over one set of sections; an empty function leaves that action out.
    TPageSettings(const TSectionNames& sections, TSectionsAction read, TSectionsAction write,
                  TSectionsAction standard);

    // An empty action is not offered.
    void SetAction(TSettingsButton button, TAction action);
    bool Offers(TSettingsButton button) const;
    const TSectionNames& Sections() const { return FSections; }

    // perform = false: whether the action is offered; true: runs it and answers its result
    // (false for an action not offered).
    bool SettingsAction(TSettingsButton button, bool perform) const;
    // The Write action; throws ESettingsWriteFailed when it fails or is not offered, so a queued
    // write that did not reach the device is not taken for finished.
    void WriteSettings() const;

private:
    TSectionNames FSections;
    std::array<TAction, 3> FActions{};
};

} // namespace tesk
