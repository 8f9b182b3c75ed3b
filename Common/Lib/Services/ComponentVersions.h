#pragma once
// The revision and date of each of the program's own component units, recorded while the program
// starts; the crash report lists them.
#include <string>
#include <vector>

namespace tesk {

struct TComponentVersion {
    std::string Name;
    std::string Version; // "<revision> / <date>"
};

// Records a unit from its version-control keyword texts: "$Revision: 5136 $" gives 5136 and
// "$Date: 2011-02-02 10:36:31 ...$" gives 2011-02-02; plain texts are taken as they are (the date
// up to its first blank). Throws std::logic_error when the name is already registered.
void RegisterComponentVersion(const std::string& name, const std::string& revision, const std::string& date);
// The registered units in registration order.
std::vector<TComponentVersion> ComponentVersions();

} // namespace tesk
