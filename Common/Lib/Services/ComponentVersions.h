#pragma once
// The revision and date of each of the program's own component units, recorded while the program
// starts. The records live as long as a TComponentVersionRegistry does: the program keeps one for
// its whole run; without one, registering does nothing.
#include <string>
#include <vector>

namespace tesk {

struct TComponentVersion {
    std::string Name;
    std::string Version; // "<revision> / <date>"
};

class TComponentVersionRegistry {
public:
    TComponentVersionRegistry();
    ~TComponentVersionRegistry();
    TComponentVersionRegistry(const TComponentVersionRegistry&) = delete;
    TComponentVersionRegistry& operator=(const TComponentVersionRegistry&) = delete;
};

// Records a unit from its version-control keyword texts: "$Revision: 5136 $" gives 5136 and
// "$Date: 2011-02-02 10:36:31 ...$" gives 2011-02-02; plain texts are taken as they are (the date
// up to its first blank). Throws std::logic_error when the name is already registered.
void RegisterComponentVersion(const std::string& name, const std::string& revision, const std::string& date);
// The registered units in registration order (none without a registry).
std::vector<TComponentVersion> ComponentVersions();
// The ten component units of the program register themselves, each with its revision and date.
void RegisterProgramComponentVersions();

} // namespace tesk
