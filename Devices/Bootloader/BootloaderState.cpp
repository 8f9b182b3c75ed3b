/*
 * Builds the bootloader's variables. The device state registers the three identity bytes under the
 * boot-test section and the state byte under the boot-info section. The UI state, which derives
 * from the device state, adds masked bit views over its own copy of that byte.
 */
#include "Bootloader/BootloaderState.h"

#include "Model/SectionNames.h"

namespace tesk {

TDevStateBootloader::TDevStateBootloader(TGlobalDevState* parent) : TBaseDevState(parent)
{
    FTestBootMainVersion = NewVariable<TByteVariable>(MakeVariableName(snBootTest, "TestBootMainVersion"));
    FTestBootReleaseVersion = NewVariable<TByteVariable>(MakeVariableName(snBootTest, "TestBootReleaseVersion"));
    FTestCompatibleApplicationFamily =
        NewVariable<TByteVariable>(MakeVariableName(snBootTest, "TestCompatibleApplicationFamily"));
    FBootInfoBitOptions = NewVariable<TBoolByteVariable>(MakeVariableName(snBootInfo, "BootInfoBitOptions"));
}

TUIStateBootloader::TUIStateBootloader(TGlobalDevState* parent, TDevStateBootloader& devState)
    : TDevStateBootloader(parent), FDevState(devState)
{
    // Each view reads one bit of this object's BootInfoBitOptions through its mask; for example,
    // mask 0x40 picks bit 6 and 0x80 picks bit 7.
    auto view = [this](const char* name, uint32_t mask) {
        return NewVariable<TBoolByteVariable>(kMasked, MakeVariableName(snBootInfo, name), "", BootInfoBitOptions(),
                                              mask);
    };
    FEmergencyActive = view("EmergencyActive", 0x01);
    FEmergencyAct_USER = view("EmergencyAct_USER", 0x40);
    FEmergencyAct_CRC = view("EmergencyAct_CRC", 0x80);
}

} // namespace tesk
