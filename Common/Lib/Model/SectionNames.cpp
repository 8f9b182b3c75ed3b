/*
 * Maps each TSectionName ordinal to its section word, and builds a variable's full name from a
 * section and a bare name. SectionNameTexts is indexed by the enum's ordinal, so its entries must
 * stay in the enum's order. GetSectionName checks the ordinal against kSectionNameCount, and
 * MakeVariableName joins the word, a colon and the name.
 */
#include "Model/SectionNames.h"

#include <stdexcept>

namespace tesk {

// Entry n is the word of ordinal n, so an entry inserted out of step shifts every later section's
// word.
const std::array<std::string, kSectionNameCount> SectionNameTexts = {
    "",
    "Local",
    "DevInfo",
    "SoftMarkers",
    "BootTest",
    "BootInfo",
    "BootSpecial",
    "AppTest",
    "AppInfo",
    "AppSession",
    "AppReadings",
    "AppBasic",
    "AppStrategies",
    "AppPanel",
    "AppNozzle",
    "AppBank",
    "AppConfExtd",
    "AppCalibrModel",
    "AppCalibrMap",
    "AppCalibrCorrsMap",
    "AppModel",
    "AppMapPetrol",
    "AppMapGas",
    "AppCorrPsys",
    "AppCorrTgas",
    "AppCorrTred",
    "AppCorrRpm",
    "AppCorrPcol",
    "AppMapCorrsRanges",
    "AppMapCorrsValuesB1",
    "AppMapCorrsValuesB2",
    "AppDiagnErrors",
    "AppDiagnInjsTest",
    "AppDiagnTests",
    "AppErrors",
    "AppFreezeFrame",
    "AppMapPetrol2000",
    "AppMapPetrol3000",
    "AppMapPetrol4000",
    "AppMapPetrol5000",
    "AppMapPetrol6000",
    "AppMapGas2000",
    "AppMapGas3000",
    "AppMapGas4000",
    "AppMapGas5000",
    "AppMapGas6000",
    "AppATDvalues",
    "AppAdaptCorrsB1",
    "AppChanges",
    "AppGasInjTest",
    "AppOBDAdaptTableB1",
    "AppOBDAdaptTableB2",
    "AdapterTest",
    "AdapterInfo",
    "OBDReadings",
    "OBDErrors",
    "OBDAllows",
    "OBDSettings",
    "OBDDebug",
    "OBDExtdReadings",
    "AIOReadings",
    "AIOSettings",
    "AIOLam1Emulation",
    "AIOLam2Emulation",
    "AIOLam1EmuRect",
    "AIOLam2EmuRect",
    "IntState",
    "TestMode",
};

const std::string& GetSectionName(TSectionName section) {
    const auto i = static_cast<size_t>(section);
    // A negative ordinal cast to size_t wraps to a huge value, so this one test rejects both ends.
    if (i >= kSectionNameCount) throw std::out_of_range("Section ordinal out of range");
    return SectionNameTexts[i];
}

std::string MakeVariableName(TSectionName section, std::string_view name) {
    // For example, (snAppBasic, "X") gives "AppBasic:X", and (snUnknown, "X") gives ":X".
    std::string full = GetSectionName(section);
    full += ':';
    full += name;
    return full;
}

} // namespace tesk
