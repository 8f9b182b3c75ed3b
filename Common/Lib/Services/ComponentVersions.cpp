#include "Services/ComponentVersions.h"

#include "Services/Format.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace tesk {

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<TComponentVersion>& Registry() {
    static std::vector<TComponentVersion> registry;
    return registry;
}

void EraseFirst(std::string& text, std::string_view part) {
    const size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
}

} // namespace

void RegisterComponentVersion(const std::string& name, const std::string& revision, const std::string& date) {
    std::string rev = revision;
    EraseFirst(rev, "$Revision: ");
    EraseFirst(rev, " $");
    std::string day = date;
    EraseFirst(day, "$Date: ");
    day = day.substr(0, day.find(' '));
    std::lock_guard guard(RegistryLock());
    auto& registry = Registry();
    if (std::any_of(registry.begin(), registry.end(), [&](const TComponentVersion& c) { return c.Name == name; }))
        throw std::logic_error(Format("RegisterComponentVersion: component %s is already registered", {name}));
    registry.push_back({name, Format("%s / %s", {rev, day})});
}

std::vector<TComponentVersion> ComponentVersions() {
    std::lock_guard guard(RegistryLock());
    return Registry();
}

} // namespace tesk
