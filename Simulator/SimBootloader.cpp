/*
 * Simulates the commands a programmable device's bootloader answers beyond its identity. The
 * constructor registers one lambda per command code on the device's bootloader endpoint, and each
 * lambda reads or changes the public fields or the device's identity. A flash erase empties image
 * and raises the emergency bits, records then append to image, and action 2 clears those bits once
 * enough has been stored. A reset back to the application, when emergency mode is off, reads the
 * new firmware's version out of the stored image. The two fast commands answer an error frame
 * unless the bootloader version is recent enough.
 */
#include "Simulator/SimBootloader.h"

#include <algorithm>
#include <cctype>

#include "Simulator/SimDevices.h"

namespace tesk::sim {

namespace {

// Builds an answer whose only payload byte is a status, 0 unless one is given.
Reply Status(uint8_t command, uint8_t status = 0) { return Reply::Answer(command, {status}); }

// The firmware's own descriptor inside its image, in the layout of an update file's trailer:
// "###", device, bootloader, version, release letter, revision, "hh:mm:ss Mmm dd yyyy" and the
// 8-bit sum of bytes 3 to 28. The last one found counts.
constexpr size_t kDescriptorSize = 30;

// Scans backwards from the last offset where a whole 30-byte descriptor fits, so the match nearest
// the end wins. For example, a 100-byte image is tried at offsets 70 down to 0. An image shorter
// than 30 bytes is never scanned, and id is left unchanged.
bool TakeDescriptor(const std::vector<uint8_t>& image, SimIdentity& id)
{
    for (size_t at = image.size() >= kDescriptorSize ? image.size() - kDescriptorSize + 1 : 0; at-- > 0;) {
        const uint8_t* d = image.data() + at;
        if (d[0] != '#' || d[1] != '#' || d[2] != '#') continue;
        uint8_t sum = 0;
        for (size_t i = 3; i < 29; ++i) sum = static_cast<uint8_t>(sum + d[i]);
        // A candidate counts only if the 8-bit sum of bytes 3 to 28 equals byte 29 and its release
        // byte is a letter; otherwise the scan moves one byte earlier.
        if (sum != d[29] || !std::isalpha(d[6])) continue;
        id.mainVersion = d[5];
        id.release = static_cast<char>(d[6]);
        id.revision = d[7];
        // The time is the 8 bytes from offset 8 and the date the 11 bytes from offset 17; byte 16,
        // which lies between them, is skipped.
        id.appTime.assign(d + 8, d + 16);
        id.appDate.assign(d + 17, d + 28);
        return true;
    }
    return false;
}

} // namespace

SimBootloader::SimBootloader(SimProgrammable& device) : device_(device)
{
    SimDevice& boot = device_.Boot();
    boot.SetCommand(kCmdGoToBootloader, [this](const Request&) { return Reset(kCmdGoToBootloader); });
    boot.SetCommand(kBootDoAction, [this](const Request& r) { return Action(r); });
    boot.SetCommand(kBootRecord, [this](const Request& r) { return Record(r); });
    boot.SetCommand(kBootFlashMassErase, [this](const Request&) {
        image.clear();
        erased = true;
        // Without an application the bootloader stays in emergency mode until one is programmed.
        device_.identity.bootInfoBits |= kBootEmergencyActive | kBootEmergencyCrc;
        return Status(kBootFlashMassErase);
    });
    boot.SetCommand(kBootEepromSetFirstTimeFlag, [this](const Request&) {
        firstTimeFlag = true;
        return Status(kBootEepromSetFirstTimeFlag);
    });
    boot.SetCommand(kBootEepromReadSpecialArea, [this](const Request&) {
        // The answer is a leading status 0 followed by all 16 bytes of the special area.
        Bytes p{0};
        p.insert(p.end(), specialArea.begin(), specialArea.end());
        return Reply::Answer(kBootEepromReadSpecialArea, p);
    });
    boot.SetCommand(kBootEepromWriteSpecialSector, [this](const Request& r) {
        // The payload is a sector index and four bytes. With a 16-byte area the index must be
        // below 4, and sector 2 writes bytes 8 to 11.
        if (r.payload.size() != 5 || r.payload[0] >= specialArea.size() / 4)
            return Reply::Error(kBootEepromWriteSpecialSector, 1);
        for (size_t i = 0; i < 4; ++i)
            specialArea[r.payload[0] * 4u + i] = r.payload[1 + i];
        return Status(kBootEepromWriteSpecialSector);
    });
    boot.SetCommand(kBootFlashReadCommon1, [this](const Request& r) {
        const SimIdentity& id = device_.identity;
        Bytes p{id.productName, id.kitType, id.applicationType, id.cylinders, id.emulatorType,
                id.serviceMode, id.noPetrolAdd};
        // The request's first byte asks for a length, which is clipped to the 7 bytes held. The
        // answer never has fewer than 5 bytes, so asking for 0 (or sending no byte) gives 5 and
        // asking for 9 gives 7.
        const size_t len = r.payload.empty() ? 5 : std::min<size_t>(r.payload[0], p.size());
        p.resize(std::max<size_t>(len, 5));
        return Reply::Answer(kBootFlashReadCommon1, p);
    });
    boot.SetCommand(kBootFlashWriteCommon1, [this](const Request& r) {
        SimIdentity& id = device_.identity;
        const Bytes& p = r.payload;
        if (p.size() < 5)
            return Reply::Error(kBootFlashWriteCommon1, 1);
        id.productName = p[0];
        id.kitType = p[1];
        id.applicationType = p[2];
        id.cylinders = p[3];
        id.emulatorType = p[4];
        // The sixth and seventh bytes are optional; a 5-byte write leaves serviceMode and
        // noPetrolAdd as they were.
        if (p.size() > 5) id.serviceMode = p[5];
        if (p.size() > 6) id.noPetrolAdd = p[6];
        return Status(kBootFlashWriteCommon1);
    });
    boot.SetCommand(kBootFlashReadCommon2, [this](const Request&) {
        const SimIdentity& id = device_.identity;
        const uint32_t sn = id.serialNumber;
        // The serial number is sent big-endian, so 0x01020304 goes out as 01 02 03 04, followed by
        // year, month and day.
        return Reply::Answer(kBootFlashReadCommon2,
                             {static_cast<uint8_t>(sn >> 24), static_cast<uint8_t>(sn >> 16),
                              static_cast<uint8_t>(sn >> 8), static_cast<uint8_t>(sn), id.productionYear,
                              id.productionMonth, id.productionDay});
    });
    boot.SetCommand(kBootFlashWriteCommon2, [this](const Request& r) {
        SimIdentity& id = device_.identity;
        const Bytes& p = r.payload;
        if (p.size() != 7)
            return Reply::Error(kBootFlashWriteCommon2, 1);
        id.serialNumber = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                          static_cast<uint32_t>(p[2]) << 8 | p[3];
        id.productionYear = p[4];
        id.productionMonth = p[5];
        id.productionDay = p[6];
        return Status(kBootFlashWriteCommon2);
    });
    // Older bootloaders do not know the fast-update commands: the command table answers them
    // with an error frame.
    boot.SetCommand(kBootChangeBaudRate, [this](const Request& r) {
        if (!FastCommandsAvailable())
            return Reply::Error(kBootChangeBaudRate, 0);
        const uint8_t code = r.payload.empty() ? 0 : r.payload[0];
        // A code outside 1 to 5, or no code at all, is answered with status 0 rather than an error
        // frame and leaves acceptedBaudRate unchanged.
        if (code < 1 || code > 5)
            return Status(kBootChangeBaudRate, 0x00);
        acceptedBaudRate = code;
        return Status(kBootChangeBaudRate, kAccepted);
    });
    boot.SetCommand(kBootGoToAppService, [this](const Request&) {
        if (!FastCommandsAvailable())
            return Reply::Error(kBootGoToAppService, 0);
        return Reset(kBootGoToAppService);
    });
}

// True for bootloader main versions 5 and 7 from release 4, 8 from release 2 and 9 from release 4;
// any other main version has no fast commands.
bool SimBootloader::FastCommandsAvailable() const { return BootAtLeast(device_.identity, 4, 4, 2, 4); }

Reply SimBootloader::Reset(uint8_t command)
{
    // A bootloader in emergency mode has no application to start: it comes up again itself.
    if (!(device_.identity.bootInfoBits & kBootEmergencyActive)) {
        // The application starting is the one just programmed: it reports its own version.
        if (erased && device_.inBootloader) TakeDescriptor(image, device_.identity);
        // erased is not cleared here, so every later return from the bootloader reads the
        // descriptor from the same image again; when no valid descriptor is found the identity
        // stays as it was.
        device_.inBootloader = false;
        if (device_.onApplicationStart) device_.onApplicationStart();
    }
    // Accepted is answered even when emergency mode keeps the device in its bootloader.
    return Status(command, kAccepted);
}

Reply SimBootloader::Action(const Request& r)
{
    // An empty payload counts as code 0, which is logged and then answered with an error frame.
    const uint8_t code = r.payload.empty() ? 0 : r.payload[0];
    actions.push_back(code);
    uint8_t& bits = device_.identity.bootInfoBits;
    switch (code) {
    case 1:
        return Reply::Answer(kBootDoAction, {code, bits});
    case 2:
        // Clearing succeeds once a whole program has been stored since the erase (or none was erased).
        if (!emergencyStuck && (!erased || (!image.empty() && image.size() >= applicationSize)))
            bits = static_cast<uint8_t>(bits & ~(kBootEmergencyActive | kBootEmergencyUser | kBootEmergencyCrc));
        // The answer carries the bits after the attempt. With applicationSize 0 one stored record
        // is enough to clear them, and while emergencyStuck is set they never clear.
        return Reply::Answer(kBootDoAction, {code, bits});
    case 3:
    case 4:
        return Reply::Answer(kBootDoAction, {code});
    default:
        // An unknown code gets an error frame whose second byte is the code itself.
        return Reply::Error(kBootDoAction, code);
    }
}

Reply SimBootloader::Record(const Request& r)
{
    ++recordsReceived;
    // A record of the wrong length is rejected before the refusal countdown, so it is not stored
    // and does not use up a refusal.
    if (r.payload.size() != kBootRecordSize)
        return Reply::Error(kBootRecord, 1);
    if (refuseRecords > 0) {
        --refuseRecords;
        // Each well-sized record counts the refusals down by one, and a refused record leaves
        // image untouched.
        return Reply::Answer(kBootRecord, {0, refuseStatus, refuseDetail});
    }
    image.insert(image.end(), r.payload.begin(), r.payload.end());
    return Reply::Answer(kBootRecord, {0, 0, 0});
}

} // namespace tesk::sim
