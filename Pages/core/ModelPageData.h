#pragma once
// The model page's data on the controller's UI state: the model snapshot, the model and idle
// points and the two maps read into the plain arrays of ModelCalculation.h, and the model points
// stored back. Each read and write takes the variables' lock once, so the polling thread's write
// and the UI thread's edits never see half a model.
#include "Pages/core/ModelCalculation.h"

#include <vector>

namespace tesk {

class TUIStateTesk;

TModelSnapshot ReadModelSnapshot(const TUIStateTesk& ui);
TModelMaps ReadModelMaps(const TUIStateTesk& ui);
// The 15 model points' variables (absent ones as they read, 65535).
std::vector<TModelXY> ReadModelVariables(const TUIStateTesk& ui);
std::vector<TModelXY> ReadIdlePoints(const TUIStateTesk& ui);
// The whole model: the points given, every later point absent. A program write (no user mark).
void StoreModelVariables(TUIStateTesk& ui, const std::vector<TModelXY>& points);
// Points 0..size-1 only, as the calculation's "set" leaves the rest. A program write.
void StoreModelPrefix(TUIStateTesk& ui, const std::vector<TModelXY>& points);
struct TModelStateCalc {
    TModelCalcResult result;
    int petrolCount = 0; // the map counts the calculation read
    int gasCount = 0;
};
// The calculation on the UI state's snapshot and maps; with doSet and enough gas points the new
// model goes into the model-point variables (the chart's working copy is the caller's).
TModelStateCalc CalculateModelOnState(TUIStateTesk& ui, bool doSet);
// byUser: an edit on the page, which marks the UI state modified (and so queues the automatic write).
void SetModelManualChange(TUIStateTesk& ui, bool value, bool byUser);
bool ModelManualChange(const TUIStateTesk& ui);

} // namespace tesk
