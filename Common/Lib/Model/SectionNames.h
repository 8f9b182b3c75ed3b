#pragma once
// Variable sections and the worker thread's optional polls. A section's word (the part before the
// colon in a variable's full name) is its member name without "sn"; it also names the settings-file
// section and the unit of a block read or write.
#include "Services/EnumSet.h"

#include <array>
#include <string>
#include <string_view>

namespace tesk {

enum TSectionName : int {
    snUnknown, snLocal, snDevInfo, snSoftMarkers, snBootTest, snBootInfo, snBootSpecial, snAppTest,
    snAppInfo, snAppSession, snAppReadings, snAppBasic, snAppStrategies, snAppPanel, snAppNozzle,
    snAppBank, snAppConfExtd, snAppCalibrModel, snAppCalibrMap, snAppCalibrCorrsMap, snAppModel,
    snAppMapPetrol, snAppMapGas, snAppCorrPsys, snAppCorrTgas, snAppCorrTred, snAppCorrRpm, snAppCorrPcol,
    snAppMapCorrsRanges, snAppMapCorrsValuesB1, snAppMapCorrsValuesB2, snAppDiagnErrors,
    snAppDiagnInjsTest, snAppDiagnTests, snAppErrors, snAppFreezeFrame, snAppMapPetrol2000,
    snAppMapPetrol3000, snAppMapPetrol4000, snAppMapPetrol5000, snAppMapPetrol6000, snAppMapGas2000,
    snAppMapGas3000, snAppMapGas4000, snAppMapGas5000, snAppMapGas6000, snAppATDvalues, snAppAdaptCorrsB1,
    snAppChanges, snAppGasInjTest, snAppOBDAdaptTableB1, snAppOBDAdaptTableB2, snAdapterTest,
    snAdapterInfo, snOBDReadings, snOBDErrors, snOBDAllows, snOBDSettings, snOBDDebug, snOBDExtdReadings,
    snAIOReadings, snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation, snAIOLam1EmuRect,
    snAIOLam2EmuRect, snIntState, snTestMode
};
inline constexpr size_t kSectionNameCount = 68;
using TSectionNames = TEnumSet<TSectionName, kSectionNameCount>;

// The words by ordinal; snUnknown has the empty word.
extern const std::array<std::string, kSectionNameCount> SectionNameTexts;

const std::string& GetSectionName(TSectionName section);
// The section's word, a colon and Name (":" and Name for snUnknown).
std::string MakeVariableName(TSectionName section, std::string_view name);

enum TTimerThreadOption : int {
    optRealVariables, optMapPetrol, optMapPetrol2000, optMapPetrol3000, optMapPetrol4000, optMapPetrol5000,
    optMapPetrol6000, optMapGas, optMapGas2000, optMapGas3000, optMapGas4000, optMapGas5000, optMapGas6000,
    optErrorsCodes, optGetChangesList, optOBDAdaptTableB1, optOBDAdaptTableB2, optMapAdaptCorrs,
    optLinPanelInfo, optAdapterState, optOBDRealVariables, optOBDDebugState, optAIORealVariables
};
inline constexpr size_t kTimerThreadOptionCount = 23;
// Held as a 32-bit value: bit n stands for ordinal n (Bits()).
using TThreadOptions = TEnumSet<TTimerThreadOption, kTimerThreadOptionCount>;

} // namespace tesk
