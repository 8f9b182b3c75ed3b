#pragma once
// The identity a simulated device reports: the common identity record of the information
// answers and the fields each device adds around it. Every value is settable by tests.
#include <array>
#include <cstdint>
#include <string>

#include "Simulator/SimFraming.h"

namespace tesk::sim {

struct SimIdentity {
    // Application firmware.
    uint8_t productFamily = 99;
    uint8_t compatBootVersion = 7;
    uint8_t mainVersion = 0x40;  // nibbles major.minor
    char release = 'K';
    uint8_t revision = 3;
    std::string appTime = "10:20:30";
    std::string appDate = "Oct 26 2020";
    // Bootloader.
    uint8_t bootProductFamily = 1;
    uint8_t bootCompatAppFamily = 99;
    uint8_t bootMainVersion = 7;
    uint8_t bootReleaseVersion = 6;
    uint8_t bootRevisionVersion = 2;
    std::string bootTime = "09:08:07";
    std::string bootDate = "Mar 15 2019";
    uint8_t bootInfoBits = 0;
    // Factory data.
    uint8_t productName = 5;
    uint8_t kitType = 1;
    uint8_t applicationType = 3;
    uint8_t cylinders = 1;
    uint8_t emulatorType = 1;
    uint32_t serialNumber = 1234;
    uint8_t productionYear = 20;
    uint8_t productionMonth = 3;
    uint8_t productionDay = 15;
    uint8_t serviceMode = 0;
    uint8_t noPetrolAdd = 0;
    // Hardware description and the functions the firmware carries.
    uint8_t deviceType = 1;
    uint8_t softOptions = 1;
    uint8_t hardwareOptions = 1;
    uint8_t hardwareVersion = 1;
    uint8_t supportedModules = 0x03;
    std::array<uint8_t, 3> obdVersion{1, 2, 3};
    std::array<uint8_t, 3> aioVersion{1, 1, 0};
    // The oldest program the firmware accepts: by default one this program satisfies.
    std::array<uint8_t, 4> minSoftVersion{1, 0, 0, 0};

    // True when the release letter, upper-cased, is not below the given letter.
    bool ReleaseAtLeast(char letter) const;
};

// The controller as it leaves the factory, and the OBD adapter.
SimIdentity DefaultControllerIdentity();
SimIdentity DefaultAdapterIdentity();

// The 60 bytes of the identity record (answer bytes 3 to 62).
inline constexpr size_t kIdentityRecordSize = 60;
Bytes EncodeIdentityRecord(const SimIdentity& id);

} // namespace tesk::sim
