#pragma once
// The blocks of the controller: each has its own file with the creator of its device-side
// variables (called by TDevStateTesk's constructor, in the order of the list there) and the
// installer of its decoder and encoder on the module (called by TModuleTesk's constructor).
// A new block adds one creator and, when it is exchanged, one installer.
namespace tesk {

class TDevStateTesk;
class TModuleTesk;

// TeskIdentityBlock.cpp: sections AppTest and AppInfo (the identity answers' own variables).
void CreateTeskIdentityVariables(TDevStateTesk& state);

// TeskReadingsBlock.cpp: section AppReadings, command 6.
void CreateTeskReadingsVariables(TDevStateTesk& state);
void InstallTeskReadingsCodec(TModuleTesk& module);

// TeskConfigBlock.cpp: sections AppBasic, AppStrategies, AppPanel, AppNozzle, AppBank,
// AppConfExtd, commands 7 and 8.
void CreateTeskConfigVariables(TDevStateTesk& state);
void InstallTeskConfigCodec(TModuleTesk& module);

// TeskSessionBlock.cpp: sections AppSession, SoftMarkers, TestMode and the RGB panel's AppPanel
// variables, commands 5, 47 and 48.
void CreateTeskSessionVariables(TDevStateTesk& state);
void InstallTeskSessionCodec(TModuleTesk& module);

// TeskCalibrationBlock.cpp: sections AppCalibrModel, AppCalibrMap, AppCalibrCorrsMap, AppModel,
// commands 9 to 12.
void CreateTeskCalibrationVariables(TDevStateTesk& state);
void InstallTeskCalibrationCodec(TModuleTesk& module);

// TeskDiagnosticsBlock.cpp: sections AppDiagnInjsTest, AppDiagnTests, AppErrors, AppFreezeFrame,
// AppChanges, AppATDvalues, AppGasInjTest, commands 24 to 28 and 37.
void CreateTeskDiagnosticsVariables(TDevStateTesk& state);
void InstallTeskDiagnosticsCodec(TModuleTesk& module);

// TeskMaps.cpp: sections AppMapPetrol, AppMapGas and their RPM maps, commands 13-15, 29-31, 38, 39.
void CreateTeskMapVariables(TDevStateTesk& state);
void InstallTeskMapCodecs(TModuleTesk& module);

// TeskCorrections.cpp: sections AppCorrPsys .. AppCorrTred, AppMapCorrsRanges, AppMapCorrsValuesB1/B2,
// AppAdaptCorrsB1, commands 16-23, 33, 35.
void CreateTeskCorrectionVariables(TDevStateTesk& state);
void InstallTeskCorrectionCodecs(TModuleTesk& module);

// TeskOBDAdaptBlock.cpp: sections AppOBDAdaptTableB1/B2, commands 41-44.
void CreateTeskOBDAdaptVariables(TDevStateTesk& state);
void InstallTeskOBDAdaptCodecs(TModuleTesk& module);

// TeskStandardValues.cpp: the standard values and the after-change handlers of the UI side.
void InstallTeskStandardValues(TModuleTesk& module);

} // namespace tesk
