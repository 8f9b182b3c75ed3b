/*
 * Builds a TLogic on a TManager whose port is either an in-memory port the simulator answers or a
 * pseudo-terminal the simulator serves. Both constructors end in Wire, which attaches common, user
 * interface and notebook, replaces the manager's clock with nowTicks so time moves only through
 * Advance, opens the port at 9600 baud, reduces the simulator to its controller and only then
 * calls Create. FakeNotebook and FakePage record what the logic asks of them; FillBaseMaps writes
 * map points through ProgramWrite.
 */
#include "LogicRig.h"

#include "Model/UserWrite.h"
#include "Pages/core/MapRules.h"
#include "SimLine.h"
#include "TeskMemoryRig.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskUIState.h"

#include <cmath>
#include <stdexcept>

namespace tesk::test {

bool FakeNotebook::PagePlacement(IBasePage& page, TPlacement& placement) {
    const auto it = placements.find(page.PageName());
    // A page without an entry gets false and placement is left untouched.
    if (it == placements.end()) return false;
    placement = it->second;
    return true;
}

int FakeNotebook::AddNotebookPage(IBasePage& page) {
    notebookPages.push_back(page.PageName());
    // Each added page becomes the shown one; its index is its position, so the first page is 0.
    shownPage = static_cast<int>(notebookPages.size()) - 1;
    return shownPage;
}

LogicRig::LogicRig(TModuleSetup::TFactories factories, const std::function<void(TLogic&)>& beforeCreate)
    : logic(manager, std::move(factories)) {
    AnswerFromSimulator(*memory, sim, sent, scripted);
    Wire(beforeCreate);
}

LogicRig::LogicRig(OnPseudoTerminal, TModuleSetup::TFactories factories)
    : pty(std::make_unique<sim::SimPty>(sim)), memory(nullptr), manager(nullptr), logic(manager, std::move(factories)) {
    pty->Start();
    UseOnlyDevice(manager.ComPort(), pty->DevicePath());
    Wire({});
}

void LogicRig::Wire(const std::function<void(TLogic&)>& beforeCreate) {
    common.SetUserInterface(&ui);
    manager.SetCommon(&common);
    // The second function, given a duration, moves nowTicks on by it instead of sleeping, so the
    // manager's waits take no real time.
    manager.SetClock([this] { return TManager::TClock::time_point(TManager::TClock::duration(nowTicks.load())); },
                     [this](std::chrono::milliseconds d) { Advance(d); });
    manager.SetClearFastBaudRateBlockers([] {});
    manager.ComPort().SetBaudRate(comBR9600);
    manager.ComPort().Open();
    sim.Locked([](sim::Simulator& s) {
        s.UseControllerOnly();
        s.Controller().identity.release = 'K';
        return 0;
    });
    logic.SetCommon(&common);
    logic.SetUserInterface(&ui);
    logic.SetNotebook(&notebook);
    // beforeCreate sees the logic with its neighbours set but not yet created.
    if (beforeCreate) beforeCreate(logic);
    logic.Create();
}

LogicRig::~LogicRig() {
    // The timer thread is switched off before the port closes, so polling stops first.
    manager.TimerThread().SetEnabled(false);
    manager.ComPort().Close();
}

bool LogicRig::Connect() {
    manager.InitCommunication(false);
    return manager.DeviceCompatible();
}

FakePage& LogicRig::AddPage(const std::string& name, int viewIndex, bool inNotebook) {
    pages.push_back(std::make_unique<FakePage>(name));
    // The placement is stored before CreateBasePage so it is there when the logic asks the
    // notebook for it.
    notebook.placements[name] = INotebook::TPlacement{viewIndex, inNotebook};
    logic.CreateBasePage(*pages.back());
    return *pages.back();
}

TVariable& LogicRig::UI(const std::string& name) {
    TVariable* v = logic.UIState()->FindVariable(name);
    if (!v) throw std::invalid_argument("no UI-side variable " + name);
    return *v;
}

size_t LogicRig::Received(uint8_t code) {
    size_t n = 0;
    for (const auto& r : sim.Requests())
        if (r.size() > 2 && r[0] == 0xC3 && r[2] == code) ++n;
    return n;
}

void FillBaseMaps(LogicRig& rig, int petrol, int gas) {
    const TUIStateTesk& ui = rig.logic.Setup().Tesk().UIState();
    for (int i = 0; i < kBaseMapSize; ++i) {
        const double x = 0.25 + 0.012 * i;
        // At i = 0, x = 0.25 and tb = 2 + 1 + 0.125 = 3.125.
        const double tb = 2.0 + 4.0 * x + 2.0 * x * x;
        for (bool isGas : {false, true}) {
            const TMapPoint p = isGas ? GetMapGas(ui, i) : GetMapPetrol(ui, i);
            const bool used = i < (isGas ? gas : petrol);
            // Used points get tb, gas 0.1 higher, plus a ripple of at most 0.05; unused points get
            // 0 in both Tb and LocalPcol.
            ProgramWrite(p.Tb(), [&](TVariable& v) { v.SetDoubleValue(used ? tb + (isGas ? 0.1 : 0) + 0.05 * std::sin(i) : 0); });
            ProgramWrite(p.LocalPcol(), [&](TVariable& v) { v.SetDoubleValue(used ? x : 0); });
        }
    }
    // Both the local and the real last-index variables get the counts.
    for (const auto& [name, count] : {std::pair{"LocalLastPetrolMapPointIdx", petrol}, std::pair{"LocalLastGasMapPointIdx", gas},
                                      std::pair{"RealLastPetrolMapPointIdx", petrol}, std::pair{"RealLastGasMapPointIdx", gas}})
        ProgramWrite(rig.UI(name), [n = count](TVariable& v) { v.SetDoubleValue(n); });
}

} // namespace tesk::test
