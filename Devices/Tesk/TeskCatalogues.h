#pragma once
// The controller's catalogues of sensors, driver panels, direct-injection engine presets and gas
// injectors: the codes the controller stores in its configuration, their display names (English
// message ids) and, per injector, its control type and calibration data. The controller module's
// standard values and the edition customisation both read these tables.
#include <cstdint>
#include <span>
#include <string_view>

namespace tesk {

enum TGasLevelSensorTypeTesk : uint8_t {
    glsUnknown, glsReserve, glsORVAN_FYL, glsAEB_1050, gls0_90, glsAEB_806, glsWPGH1, gls20K,
};

enum TReducerTempSensorTypeTesk : uint8_t {
    rtsUnknown, rtsTHERMISTOR_4k7, rtsTHERMISTOR_2k2, rtsTHERMISTOR_10k, rtsTHERMISTOR_BRC, rtsTHERMISTOR_3k3,
};

enum TPressureSensorTypeTesk : uint8_t { pstUnknown, pstVRK5D_VRK4D, pstVRK6D, pstVRK6 };

enum TDriverPanelTypeTesk : uint8_t { dptUNKNOWN, dptQVX, dptQVY, dptQVZ, dptQVWrgb, dptQVWwrls };

enum TInjControlType : uint8_t {
    ictDefualtMatrix, ictDefualtValtek, ictREG, ictFullOpen, ictRAIL_IG3E3, ictRAIL_IG3E2, ictRAIL_3R, ictRAIL_2R,
    ictRAIL_1R, ictVALTEK_3R, ictVALTEK_2R, ictVALTEK_1R, ictMAGIC_JET, ictMATRIX_5R, ictMATRIX_2R, ictTAURUS,
    ictPLANI_JET, ictKEIHIN, ictMATRIX_3R, ictValtek_T34, ictMAGIC_FX, ictMATRIX_HS, ictHana_1_3R, ictHana_1_9R,
    ictWGs, ictBarracuda, ictAEB_2R, ictGEMINI, ictBRC, ictOrvanVistor, ictOrvanVistorPlus, ictOrvanZunt,
    ictOrvanOrlap,
};
inline constexpr int kInjControlTypeCount = ictOrvanOrlap + 1;

enum TGasInjectorTypeCodeTesk : uint8_t {
    injUnknown, injMATRIX5ohm_1, injREG_2, injVALTEK3ohm_3, injAG_4, injZAVOLI_5, injMAGICJET_6, injMWMFOCUS_7,
    injTAURUS_8, injROMANO_9, injROMANOFAST_10, injMILANO3ohm_11, injRAIL3ohm_12, injVALTEK1ohm_13, injRAIL1ohm_14,
    injNXGAS3ohm_15, injNXGAS1ohm_16, injPLANIjet_17, injKEIHIN1ohm_18, injMATRIX3ohm_19, injKOLTEC3ohm_20,
    injRAIL_IG3E3_21, injRAIL_IG3E2_22, injRAIL2ohm_23, injVALTEK2ohm_24, injMATRIX2ohm_25, injHana1_9ohm_26,
    injValtek_T34_27, injMAGIC_FX_28, injMatrix_HS_29, injHana_1_3_ohm_30, injWGs_31, injBarracuda_32,
    injTomasettoIT01_33, injTorelli_3ohm_34, injTorelli_2ohm_35, injAEB_2ohm_36, injGEMINI_37, injRAIL_IG7_38,
    injOrvanVistor_39, injBrc_40, injOrvanVistorPlus_41, injOrvanZunt_42, injOrvanOrlap_43,
};

// One injector of the catalogue. Offsets and the minimum injection time are in milliseconds.
struct TGasInjectorData {
    std::string_view Name;
    TInjControlType Ctl;
    double Ofs;     // with LPG
    double OfsCng;  // with CNG
    double MinInjTime;
};

// The catalogues a combo box offers, each indexed by its code.
enum class TTeskCatalogue { GasLevelSensor, ReducerTempSensor, PressureSensor, DriverPanel, EngineType_DI, GasInjector };

// Display names by code; every code of the enumeration has one.
std::span<const std::string_view> CatalogueNames(TTeskCatalogue catalogue);
// The display name of a code, empty for a code outside the catalogue.
std::string_view CatalogueName(TTeskCatalogue catalogue, int code);

// The gas injector catalogue, indexed by TGasInjectorTypeCodeTesk.
std::span<const TGasInjectorData> GasInjectorCatalogue();
// The record of an injector code, or nullptr for a code outside the catalogue.
const TGasInjectorData* GasInjectorData(int code);

} // namespace tesk
