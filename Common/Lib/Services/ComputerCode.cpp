/*
 * Derives the computer code from a raw machine serial, read from the machine id file or the root
 * file system's id unless a replacement source is set. GetSystemVolumeSerialNumber computes it
 * once under the state's mutex and caches it; SetMachineSerialSource swaps the source and clears
 * the cache so the next call recomputes.
 */
#include "Services/ComputerCode.h"

#include "Services/Conversions.h"
#include "Services/Format.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sys/statvfs.h>

namespace tesk {

namespace {

struct CodeState {
    std::mutex lock;
    std::function<uint32_t()> source;
    std::optional<uint32_t> cached;
};

CodeState& State() {
    static CodeState state;
    return state;
}

std::optional<uint32_t> MachineIdSerial(const char* path) {
    std::ifstream in(path);
    std::string id;
    // Only the first 32 characters are used, as four words of eight hex digits; any non-hex digit
    // rejects the whole file.
    if (!in || !std::getline(in, id) || id.size() < 32) return std::nullopt;
    uint32_t serial = 0;
    for (size_t word = 0; word < 4; ++word) {
        uint32_t value = 0;
        for (size_t k = 0; k < 8; ++k) {
            const int h = HexValue(id[word * 8 + k]);
            if (h < 0) return std::nullopt;
            value = value << 4 | static_cast<uint32_t>(h);
        }
        serial ^= value;
    }
    return serial;
}

} // namespace

uint32_t GetVolumeSerialNumber(uint32_t machineSerial) {
    // A right rotation by 3: the three low bits moved out come back as the top three.
    uint32_t code = ((machineSerial >> 3) | (machineSerial << 29)) ^ kComputerCodeMask;
    return code != 0 ? code : kComputerCodeMask;
}

uint32_t ReadMachineSerial() {
    if (auto serial = MachineIdSerial("/etc/machine-id")) return *serial;
    struct statvfs fs {};
    if (::statvfs("/", &fs) == 0) {
        // The 64-bit id is folded to 32 bits by exclusive-or of its halves; 0 is returned when
        // statvfs fails too.
        auto id = static_cast<uint64_t>(fs.f_fsid);
        return static_cast<uint32_t>(id ^ (id >> 32));
    }
    return 0;
}

uint32_t GetSystemVolumeSerialNumber() {
    CodeState& s = State();
    std::lock_guard guard(s.lock);
    // The source is called under the lock, and only on the first call after start or after a
    // reset.
    if (!s.cached) s.cached = GetVolumeSerialNumber(s.source ? s.source() : ReadMachineSerial());
    return *s.cached;
}

std::string FormatComputerCode(uint32_t code) {
    // For example 0x0001ABCD gives "0001-ABCD": each half is padded to four upper-case digits.
    return Format("%.4X-%.4X", {code >> 16, code & 0xFFFFu});
}

std::string GetSystemVolumeSerialNumberStr() {
    return FormatComputerCode(GetSystemVolumeSerialNumber());
}

void SetMachineSerialSource(std::function<uint32_t()> source) {
    CodeState& s = State();
    std::lock_guard guard(s.lock);
    s.source = std::move(source);
    s.cached.reset();
}

} // namespace tesk
