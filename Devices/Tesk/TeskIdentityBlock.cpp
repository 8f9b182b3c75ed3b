/*
 * Creates the identity variables. Twelve single-byte values of the test answer go into snAppTest.
 * Four values of the info answer go into snAppInfo, and each of those is shown as the long decoded
 * text of its code instead of the number.
 */
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskConversions.h"
#include "Tesk/TeskDevState.h"

namespace tesk {

namespace {
// Each handler writes the long text (shortText false) for the variable's integer value into t.
// MakeHandler takes a function address as a template argument, so each text needs its own named
// function.
void DeviceTypeText(TVariable& v, std::string& t) { t = DecodeDeviceTypeString(v.IntValue(), false); }
void SoftOptionsText(TVariable& v, std::string& t) { t = DecodeSoftwareOptionsString(v.IntValue(), false); }
void HardwareOptionsText(TVariable& v, std::string& t) { t = DecodeHardwareOptionsString(v.IntValue(), false); }
void HardwareVersionText(TVariable& v, std::string& t) { t = DecodeHardwareVersionString(v.IntValue(), false); }
} // namespace

void CreateTeskIdentityVariables(TDevStateTesk& state) {
    TeskVarBuilder test(state, snAppTest);
    for (const char* n : {"TestAppMainVersion", "TestAppReleaseVersion", "TestAppCompatBootVersion",
                          "TestAppProductFamilyName", "TestAppApplicationType", "TestAppSupportedModules",
                          "TestAppOBDMainVersion", "TestAppOBDReleaseVersion", "TestAppOBDRevisionVersion",
                          "TestAppAIOMainVersion", "TestAppAIOReleaseVersion", "TestAppAIORevisionVersion"})
        test.Byte(n);
    TeskVarBuilder info(state, snAppInfo);
    info.Byte("AppDeviceType").SetOnValueToString(MakeHandler<&DeviceTypeText>());
    info.Byte("AppSoftOptions").SetOnValueToString(MakeHandler<&SoftOptionsText>());
    info.Byte("AppHardwareOptions").SetOnValueToString(MakeHandler<&HardwareOptionsText>());
    info.Byte("AppHardwareVersion").SetOnValueToString(MakeHandler<&HardwareVersionText>());
}

} // namespace tesk
