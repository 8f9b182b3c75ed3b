/*
 * Keeps a process-wide list of component names with their "revision / date" texts, guarded by one
 * mutex. The list exists only while a TComponentVersionRegistry does: its constructor creates a
 * new list, replacing any earlier one, and its destructor drops it, after which registering
 * returns without effect. RegisterProgramComponentVersions feeds the fixed table through
 * RegisterComponentVersion, which strips the keyword markers before storing; ComponentVersions
 * hands out a copy.
 */
#include "Services/ComponentVersions.h"

#include "Services/Format.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tesk {

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<std::vector<TComponentVersion>>& Registry() {
    static std::unique_ptr<std::vector<TComponentVersion>> registry;
    return registry;
}

// Removes only the first occurrence; when the part is absent the text is left unchanged.
void EraseFirst(std::string& text, std::string_view part) {
    const size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
}

} // namespace

TComponentVersionRegistry::TComponentVersionRegistry() {
    std::lock_guard guard(RegistryLock());
    // A second registry replaces the list, and destroying either registry drops the list for both.
    Registry() = std::make_unique<std::vector<TComponentVersion>>();
}

TComponentVersionRegistry::~TComponentVersionRegistry() {
    std::lock_guard guard(RegistryLock());
    Registry().reset();
}

void RegisterComponentVersion(const std::string& name, const std::string& revision, const std::string& date) {
    std::lock_guard guard(RegistryLock());
    auto* registry = Registry().get();
    if (!registry) return;
    std::string rev = revision;
    // Each marker is removed on its own, so a text carrying only one of them still loses it.
    EraseFirst(rev, "$Revision: ");
    EraseFirst(rev, " $");
    std::string day = date;
    EraseFirst(day, "$Date: ");
    // find returns npos when there is no blank, and substr then keeps the whole text.
    day = day.substr(0, day.find(' '));
    // The duplicate check comes before any change, so a throw leaves the list as it was and the
    // lock_guard releases the mutex during the unwind.
    if (std::any_of(registry->begin(), registry->end(), [&](const TComponentVersion& c) { return c.Name == name; }))
        throw std::logic_error(Format("RegisterComponentVersion: component %s is already registered", {name}));
    registry->push_back({name, Format("%s / %s", {rev, day})});
}

std::vector<TComponentVersion> ComponentVersions() {
    std::lock_guard guard(RegistryLock());
    // Copied under the lock, so callers can use the result while other threads register.
    return Registry() ? *Registry() : std::vector<TComponentVersion>{};
}

void RegisterProgramComponentVersions() {
    struct Unit {
        const char* Name;
        const char* Revision;
        const char* Date;
    };
    static constexpr Unit kUnits[] = {
        {"YEdits", "$Revision: 5212 $", "$Date: 2011-03-14 09:12:40 +0100 $"},
        {"VersionInfo", "$Revision: 4871 $", "$Date: 2010-11-05 16:02:11 +0100 $"},
        {"WaitForm", "$Revision: 5098 $", "$Date: 2011-01-21 11:47:03 +0100 $"},
        {"RwNotebook", "$Revision: 5136 $", "$Date: 2011-02-02 10:36:31 +0100 $"},
        {"ComMultiPort", "$Revision: 5301 $", "$Date: 2011-04-08 14:20:55 +0200 $"},
        {"TimerThread", "$Revision: 4930 $", "$Date: 2010-12-01 08:55:19 +0100 $"},
        {"ResizeHelper", "$Revision: 5177 $", "$Date: 2011-02-24 17:31:08 +0100 $"},
        {"SelectedImage", "$Revision: 4802 $", "$Date: 2010-10-19 13:05:42 +0200 $"},
        {"DigitalDisplay", "$Revision: 4766 $", "$Date: 2010-10-07 10:18:27 +0200 $"},
        {"DipSwitch", "$Revision: 4790 $", "$Date: 2010-10-14 15:40:02 +0200 $"},
    };
    // A second call with the same registry throws on the first name, which is already present.
    for (const Unit& u : kUnits) RegisterComponentVersion(u.Name, u.Revision, u.Date);
}

} // namespace tesk
