/*
 * Builds the readings test state: each variable enters ui once as an 8-byte double whose changes
 * mark its bindings in engine. The recorder catalogue is filled afterwards by looking channels up
 * in ui, so they must exist first.
 */
#include "ReadingsRig.h"

#include "Model/UserWrite.h"
#include "Teskapp/core/ReadingsRules.h"

namespace tesk::test {

ReadingsRig::ReadingsRig() {
    // Added first, so RealAnalogInput1 keeps its "V" unit; Add skips any later name with the same
    // short name.
    Add("AIOReadings:RealAnalogInput1", "V");
    for (const std::string& name : ReadingsVariableNames(StandardReadingsOptions(), false)) Add(name);
    Add("Local:LocalBaudRate");
    TVariableRecList& all = recorder.AllVariables();
    all.SetCategory("Readings");
    all.Add(&V("RealRPM"), 0, 8000, 0, true, true, false);
    all.Add(&V("RealSupplyVoltage"), 0, 20, 0, true, true, false);
    all.SetCategory("OBD");
    all.Add(&V("OBDMAP"), 0, 3, 0, true, true, false);
    all.SetCategory("In/Out");
    all.Add(&V("RealAnalogInput1"), 0, 5, 0, true, true, false);
}

void ReadingsRig::Add(const std::string& fullName, const char* unit) {
    // Duplicates are detected by short name, not full name.
    if (ui.FindVariable(ReadingsShortName(fullName))) return;
    auto v = std::make_unique<TDoubleVariable>(fullName, unit, 8);
    v->SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    v->SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    v->SetDisplayFormat("%.1f");
    // Captures this, so the variable's change handler relies on the rig's engine outliving it.
    v->SetOnChange([this](TVariable& x, TVariableReasonChange) { engine.MarkBindingsForUpdate(x); });
    ui.Add(std::move(v));
}

void ReadingsRig::Set(const char* name, double value) const {
    ProgramWrite(V(name), [value](TVariable& v) { v.SetDoubleValue(value); });
}

} // namespace tesk::test
