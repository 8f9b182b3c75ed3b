/*
 * Holds the default identities of the simulated controller and adapter and turns an identity into
 * the 60-byte record that information answers carry. The record lays out the application version
 * fields, their time and date text, the bootloader fields and text, the factory fields, a
 * big-endian serial number and the production date one after another: 5 + 19 + 5 + 19 + 5 + 4 + 3
 * bytes. Identity fields outside that list, such as bootInfoBits or the options, are not part of
 * the record.
 */
#include "Simulator/SimIdentity.h"

#include <cctype>

namespace tesk::sim {

// A release of 0 never qualifies; lowercase compares as uppercase, so 'k' reaches 'K' while 'J'
// does not.
bool SimIdentity::ReleaseAtLeast(char letter) const
{
    const auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(release)));
    return release != 0 && upper >= letter;
}

// The controller's factory identity is just the struct's member defaults.
SimIdentity DefaultControllerIdentity() { return SimIdentity{}; }

SimIdentity DefaultAdapterIdentity()
{
    SimIdentity id;
    id.productFamily = 98;
    id.compatBootVersion = 8;
    id.mainVersion = 0x20;
    id.release = 'E';
    id.revision = 1;
    id.bootCompatAppFamily = 98;
    id.bootMainVersion = 8;
    id.bootReleaseVersion = 4;
    id.productName = 2;
    id.applicationType = 1;
    id.cylinders = 1;
    id.emulatorType = 1;
    id.serialNumber = 123456;
    id.supportedModules = 0x01;
    return id;
}

namespace {

// Shorter text is padded with zeros and longer text is cut, keeping every field at its fixed
// width; "Oct 26 2020" fills 11 exactly.
void AppendText(Bytes& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

} // namespace

Bytes EncodeIdentityRecord(const SimIdentity& id)
{
    Bytes out;
    out.reserve(kIdentityRecordSize);
    out.push_back(id.productFamily);
    out.push_back(id.compatBootVersion);
    out.push_back(id.mainVersion);
    out.push_back(static_cast<uint8_t>(id.release));
    out.push_back(id.revision);
    AppendText(out, id.appTime, 8);
    AppendText(out, id.appDate, 11);
    out.push_back(id.bootProductFamily);
    out.push_back(id.bootCompatAppFamily);
    out.push_back(id.bootMainVersion);
    out.push_back(id.bootReleaseVersion);
    out.push_back(id.bootRevisionVersion);
    AppendText(out, id.bootTime, 8);
    AppendText(out, id.bootDate, 11);
    out.push_back(id.productName);
    out.push_back(id.kitType);
    out.push_back(id.applicationType);
    out.push_back(id.cylinders);
    out.push_back(id.emulatorType);
    // Most significant byte first: serial 1234 becomes 00 00 04 D2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(id.serialNumber >> shift));
    out.push_back(id.productionYear);
    out.push_back(id.productionMonth);
    out.push_back(id.productionDay);
    return out;
}

} // namespace tesk::sim
