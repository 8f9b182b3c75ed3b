/*
 * Adapts a LogicRig's logic to IControllerLogic: Base and Modules hand out the rig's logic and its
 * setup, page binding events go to its bindings, and every other hook does nothing or answers
 * false, so the controller never sees an open dialog.
 */
#pragma once
// The controller's view of a LogicRig's logic: enough for its line-speed and map commands.
#include "Application/core/Controller.h"
#include "LogicRig.h"

namespace tesk::test {

class RigControllerLogic : public IControllerLogic {
public:
    explicit RigControllerLogic(LogicRig& rig) : FRig(rig) {}
    TBaseLogic& Base() override { return FRig.logic; }
    TModuleSetup& Modules() override { return FRig.logic.Setup(); }
    void UpdateActivePage(bool) override {}
    void ProcessActiveCyclicValues() override {}
    bool ViewDialogOpen() const override { return false; }
    bool AutoSetupDialogOpen() const override { return false; }
    void UpdatePagesToHardware() override {}
    void ProcessBindingEvents(const std::string& page) override { FRig.logic.Bindings().ProcessBindingEvents(page); }
    void TranslateUI() override {}
    void CustomizeParams(TCustomProductVersion) override {}

private:
    LogicRig& FRig;
};

} // namespace tesk::test
