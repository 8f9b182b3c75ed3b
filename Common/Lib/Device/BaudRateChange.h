#pragma once
// A module that can move its device's serial link to another speed (the controller and the
// bootloader). The application controller switches the port after the device accepted.
#include "Device/DeviceIdentity.h"

namespace tesk {

class IBaudRateChange {
public:
    virtual ~IBaudRateChange() = default;
    // True when the device accepted the new rate.
    virtual bool ChangeBaudRate(TBaudRateType baudRate) = 0;
};

} // namespace tesk
