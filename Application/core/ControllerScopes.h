#pragma once
// Scopes of the controller's commands: a flag of the device manager raised for the work and
// lowered when it ends, also when the work throws.
#include "Device/Manager.h"

namespace tesk {

class ManagerFlag {
public:
    // raise false: the flag is raised by the work itself and only lowered here.
    ManagerFlag(TManager& manager, void (TManager::*set)(bool), bool raise = true) : FManager(manager), FSet(set) {
        if (raise) (FManager.*FSet)(true);
    }
    ~ManagerFlag() { (FManager.*FSet)(false); }
    ManagerFlag(const ManagerFlag&) = delete;
    ManagerFlag& operator=(const ManagerFlag&) = delete;

private:
    TManager& FManager;
    void (TManager::*FSet)(bool);
};

} // namespace tesk
