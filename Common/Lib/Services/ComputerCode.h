#pragma once
// The computer code: a 32-bit value that identifies this PC to the devices. The controller keeps
// the codes of the PCs that changed its settings, so the value must stay the same from run to run.
#include <cstdint>
#include <functional>
#include <string>

namespace tesk {

// The fixed mask of the code. Never change it: devices in the field hold codes made with it.
inline constexpr uint32_t kComputerCodeMask = 0x5A3C96E1u;

// The code of a raw machine serial: rotated right by 3 bits, then exclusive-or with the mask.
// A result of 0 is replaced by the mask, since devices read an all-zero code as "never set".
uint32_t GetVolumeSerialNumber(uint32_t machineSerial);

// The raw 32-bit serial of this machine: the four 32-bit words of /etc/machine-id combined by
// exclusive-or, or, when that file is missing or malformed, the root file system's id.
uint32_t ReadMachineSerial();

// This machine's computer code, computed once and then cached. Safe from any thread.
uint32_t GetSystemVolumeSerialNumber();
// "%.4X-%.4X": high and low 16 bits.
std::string GetSystemVolumeSerialNumberStr();
std::string FormatComputerCode(uint32_t code);

// Replaces where the raw serial comes from (tests; machines cloned from one image); an empty
// function restores ReadMachineSerial. Clears the cached code.
void SetMachineSerialSource(std::function<uint32_t()> source);

} // namespace tesk
