/*
 * Moves the model page's values between the UI state's named variables and the plain structures of
 * ModelCalculation.h. Names join kind, index and field. A variable that is not found reads as a
 * fallback (65535 for model points, 0 for map fields) and is skipped on store. Stores are program
 * writes; only the manual-change mark can be written as the user's. CalculateModelOnState reads
 * the maps and snapshot, runs the calculation and stores a set model.
 */
#include "Pages/core/ModelPageData.h"

#include "Model/UserWrite.h"
#include "Services/Format.h"
#include "Tesk/TeskUIState.h"

#include <algorithm>

namespace tesk {

namespace {

// Fills the "%s_%d_%s" pattern, so ModelPoint, 3 and Tg name the variable ModelPoint_3_Tg.
std::string PointName(const char* kind, int i, const char* time) { return Format("%s_%d_%s", {kind, i, time}); }

double Value(const TUIStateTesk& ui, const std::string& name, double fallback) {
    const TVariable* v = ui.FindVariable(name);
    return v != nullptr ? v->DoubleValue() : fallback;
}

std::vector<TModelXY> ReadPoints(const TUIStateTesk& ui, const char* kind, int count) {
    std::vector<TModelXY> v;
    // One lock around all reads, so no point mixes values from before and after a write.
    TVariablesLockGuard lock(VariablesLock());
    for (int i = 0; i < count; ++i)
        v.push_back({Value(ui, PointName(kind, i, "Tb"), kModelAbsent), Value(ui, PointName(kind, i, "Tg"), kModelAbsent)});
    return v;
}

// Takes no lock of its own; ReadModelMaps holds it around both maps. It always returns 80 entries,
// and the class value is truncated to int.
std::vector<TModelMapPoint> ReadMap(const TUIStateTesk& ui, const char* prefix) {
    std::vector<TModelMapPoint> v;
    for (int i = 0; i < kMapPointCount; ++i) {
        const std::string base = Format("%s_%d_", {prefix, i});
        v.push_back({Value(ui, base + "Tb", 0), static_cast<int>(Value(ui, base + "PcolClass", 0)), Value(ui, base + "LocalPcol", 0)});
    }
    return v;
}

void Store(TUIStateTesk& ui, const std::vector<TModelXY>& points, int count) {
    TVariablesLockGuard lock(VariablesLock());
    for (int i = 0; i < count; ++i) {
        // Indices past the given points are written as absent, 65535 in both Tb and Tg.
        const TModelXY p = i < static_cast<int>(points.size()) ? points[static_cast<size_t>(i)] : TModelXY{kModelAbsent, kModelAbsent};
        for (const auto& [time, pointValue] : {std::pair{"Tb", p.X}, std::pair{"Tg", p.Y}})
            if (TVariable* v = ui.FindVariable(PointName("ModelPoint", i, time)))
                ProgramWrite(*v, [value = pointValue](TVariable& var) { var.SetDoubleValue(value); });
    }
}

} // namespace

TModelSnapshot ReadModelSnapshot(const TUIStateTesk& ui) {
    TModelSnapshot s;
    TVariablesLockGuard lock(VariablesLock());
    for (int i = 0; i < kModelPointCount; ++i) {
        const auto p = ui.GetOriginalModel(i);
        s.points[static_cast<size_t>(i)] = {p.tb, p.tg};
    }
    s.lastIdx = ui.OriginalModelLastIdx();
    return s;
}

TModelMaps ReadModelMaps(const TUIStateTesk& ui) {
    TModelMaps m;
    TVariablesLockGuard lock(VariablesLock());
    m.petrol = ReadMap(ui, "MapPetrolPoint");
    m.gas = ReadMap(ui, "MapGasPoint");
    // The device's last-index variables are cut by MapPointsInUse to the 80 entries read.
    m.petrolCount = MapPointsInUse(static_cast<int>(Value(ui, "LocalLastPetrolMapPointIdx", 0)), m.petrol.size());
    m.gasCount = MapPointsInUse(static_cast<int>(Value(ui, "LocalLastGasMapPointIdx", 0)), m.gas.size());
    return m;
}

std::vector<TModelXY> ReadModelVariables(const TUIStateTesk& ui) { return ReadPoints(ui, "ModelPoint", kModelPointCount); }

std::vector<TModelXY> ReadIdlePoints(const TUIStateTesk& ui) { return ReadPoints(ui, "IdlePoint", 2); }

void StoreModelVariables(TUIStateTesk& ui, const std::vector<TModelXY>& points) { Store(ui, points, kModelPointCount); }

void StoreModelPrefix(TUIStateTesk& ui, const std::vector<TModelXY>& points) {
    Store(ui, points, std::min(static_cast<int>(points.size()), kModelPointCount));
}

TModelStateCalc CalculateModelOnState(TUIStateTesk& ui, bool doSet) {
    const TModelMaps maps = ReadModelMaps(ui);
    TModelStateCalc c;
    c.petrolCount = maps.petrolCount;
    c.gasCount = maps.gasCount;
    // The counts returned are the same cut counts the calculation used; the snapshot is read under
    // its own lock after the maps.
    c.result = CalculateAndSetModel2({ReadModelSnapshot(ui), maps.petrol, maps.petrolCount, maps.gas, maps.gasCount}, doSet);
    // Only a set that produced a model is stored, and only its points, so later model-point
    // variables keep their values.
    if (c.result.modelSet) StoreModelPrefix(ui, c.result.variables);
    return c;
}

void SetModelManualChange(TUIStateTesk& ui, bool value, bool byUser) {
    TVariable* v = ui.FindVariable("LocalModelManualChange");
    // Without the variable the call does nothing.
    if (v == nullptr) return;
    const auto set = [value](TVariable& var) { var.SetIntValue(value ? 1 : 0); };
    if (byUser)
        UserWrite(*v, set);
    else
        ProgramWrite(*v, set);
}

bool ModelManualChange(const TUIStateTesk& ui) {
    TVariablesLockGuard lock(VariablesLock());
    const TVariable* v = ui.FindVariable("LocalModelManualChange");
    // A missing variable reads as no manual change.
    return v != nullptr && v->IntValue() != 0;
}

} // namespace tesk
