/*
 * Wires a TController to a LogicRig through an adapter that answers each page, dialog and
 * translation hook with nothing or false, and passes page and window binding events on to the
 * rig's logic, so controller commands run without windows.
 */
#pragma once
// The application controller over a logic rig: enough for the pages' commands (line speed,
// settings files, device commands with their questions).
#include "Application/core/Config.h"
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
    void ProcessWindowBindingEvents() override { FRig.logic.ProcessWindowBindingEvents(); }
    void TranslateUI() override {}
    void CustomizeParams(TCustomProductVersion) override {}

private:
    LogicRig& FRig;
};

struct RigController {
    // Members are built in declaration order, so logic and config exist before controller is given
    // them; reordering the fields would hand it unbuilt objects.
    explicit RigController(LogicRig& rig) : logic(rig), config(rig.common), controller(logic, rig.manager, rig.common, config, nullptr) {}
    RigControllerLogic logic;
    TConfig config;
    TController controller;
};

} // namespace tesk::test
