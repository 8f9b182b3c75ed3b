#pragma once
// The bootloader of a programmable device beyond its identity: actions on the emergency state,
// flash erase, the image records it stores, factory data, the special EEPROM area, the baud-rate
// change and the way back to the application. Installed into the device's bootloader endpoint
// when the device is created; tests steer it through the public fields.
#include <array>
#include <cstdint>
#include <vector>

#include "Simulator/SimDevice.h"

namespace tesk::sim {

class SimProgrammable;

// Bootloader command codes beyond the identity and the reset.
inline constexpr uint8_t kBootDoAction = 4;
inline constexpr uint8_t kBootRecord = 5;
inline constexpr uint8_t kBootFlashMassErase = 6;
inline constexpr uint8_t kBootEepromSetFirstTimeFlag = 12;
inline constexpr uint8_t kBootEepromReadSpecialArea = 13;
inline constexpr uint8_t kBootEepromWriteSpecialSector = 15;
inline constexpr uint8_t kBootFlashReadCommon1 = 16;
inline constexpr uint8_t kBootFlashWriteCommon1 = 17;
inline constexpr uint8_t kBootFlashReadCommon2 = 18;
inline constexpr uint8_t kBootFlashWriteCommon2 = 19;
inline constexpr uint8_t kBootChangeBaudRate = 24;
inline constexpr uint8_t kBootGoToAppService = 25;

inline constexpr size_t kBootRecordSize = 36;
// Bits of the bootloader's state byte.
inline constexpr uint8_t kBootEmergencyActive = 0x01;
inline constexpr uint8_t kBootEmergencyUser = 0x40;
inline constexpr uint8_t kBootEmergencyCrc = 0x80;

class SimBootloader {
public:
    explicit SimBootloader(SimProgrammable& device);

    // The image as programmed since the last erase, record by record.
    std::vector<uint8_t> image;
    int recordsReceived = 0;       // every record request, refused ones included
    int refuseRecords = 0;         // the next this many records are refused (not stored)
    uint8_t refuseStatus = 0x02;   // answer bytes 4 and 5 of a refusal
    uint8_t refuseDetail = 0x11;
    bool erased = false;
    bool firstTimeFlag = false;
    // The emergency state stays set whatever the program asks (a damaged application).
    bool emergencyStuck = false;
    // After an erase the application counts as whole once the image holds this many bytes
    // (0: any record).
    size_t applicationSize = 0;
    uint8_t acceptedBaudRate = 0;  // the last baud-rate code accepted, 0 none
    std::array<uint8_t, 16> specialArea{};
    std::vector<int> actions;      // every action code received, in order

    // Whether this bootloader knows the fast-update commands (baud rate, go to application).
    bool FastCommandsAvailable() const;

private:
    Reply Action(const Request& r);
    Reply Record(const Request& r);
    Reply Reset(uint8_t command);

    SimProgrammable& device_;
};

} // namespace tesk::sim
