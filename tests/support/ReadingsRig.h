#pragma once
// A UI state with every variable the readings side panel binds (doubles shown with one decimal,
// each change marking its bindings), and a recorder catalogue for its custom slots: RealRPM and
// RealSupplyVoltage ("Readings"), OBDMAP ("OBD"), RealAnalogInput1 ("In/Out"), in that order.
#include "Binding/BindingEngine.h"
#include "Model/VariableList.h"
#include "Recorder/DataRecorder.h"

#include <string>

namespace tesk::test {

struct ReadingsRig {
    ReadingsRig();
    TVariable& V(const char* name) const { return *ui.FindVariable(name); }
    // The worker's kind of write: under the lock, not a user's change.
    void Set(const char* name, double value) const;

    TBindingEngine engine;
    TVariableList ui;
    TDataRecorder recorder;

private:
    void Add(const std::string& fullName, const char* unit = "");
};

} // namespace tesk::test
