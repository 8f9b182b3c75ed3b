/*
 * Builds the simulated devices on the line. A programmable device owns an application endpoint and
 * a bootloader endpoint whose listening checks depend on present and inBootloader, so at most one
 * of them answers at a time; the go-to-bootloader command switches between them. The controller
 * and the adapter differ in which fields each firmware release adds to their answers, and
 * BootAtLeast gates the bootloader's optional fields by its version. The first-issue adapter is a
 * single probe endpoint that answers two fixed bytes.
 */
#include "Simulator/SimDevices.h"

#include "Simulator/SimAdapterActions.h"
#include "Simulator/SimBootloader.h"
#include "Simulator/SimTesk.h"
#include "Simulator/SimAIO.h"

namespace tesk::sim {

namespace {

// Bytes 3 .. 66 of both information answers: the identity record and the hardware description.
Bytes RecordAndHardware(const SimIdentity& id)
{
    // The identity record is followed by four hardware bytes.
    Bytes p = EncodeIdentityRecord(id);
    p.insert(p.end(), {id.deviceType, id.softOptions, id.hardwareOptions, id.hardwareVersion});
    return p;
}

void AppendServiceTail(Bytes& p, const SimIdentity& id)
{
    // The tail is the service mode byte followed by the minimum software version bytes.
    p.push_back(id.serviceMode);
    p.insert(p.end(), id.minSoftVersion.begin(), id.minSoftVersion.end());
}

} // namespace

bool BootAtLeast(const SimIdentity& id, uint8_t r5, uint8_t r7, uint8_t r8, uint8_t r9)
{
    const uint8_t rel = id.bootReleaseVersion;
    // Each bootloader main version has its own minimum release, and a main version not listed
    // never qualifies; for example, 6.9 gives false.
    switch (id.bootMainVersion) {
    case 5: return rel >= r5;
    case 7: return rel >= r7;
    case 8: return rel >= r8;
    case 9: return rel >= r9;
    default: return false;
    }
}

SimProgrammable::SimProgrammable(std::string name, Framing appFraming, SimIdentity id)
    : identity(std::move(id)), app_(name, appFraming), boot_(name + " bootloader", BootloaderFraming())
{
    // The two endpoints take turns: a present device answers on the bootloader endpoint only while
    // inBootloader is set, and on the application endpoint otherwise.
    app_.listening = [this] { return present && !inBootloader; };
    boot_.listening = [this] { return present && inBootloader; };

    app_.SetCommand(kCmdGetTest, [this](const Request&) { return Reply::Answer(kCmdGetTest, TestPayload()); });
    app_.SetCommand(kCmdGetInfo, [this](const Request&) { return Reply::Answer(kCmdGetInfo, InfoPayload()); });
    app_.SetCommand(kCmdGoToBootloader, [this](const Request&) {
        inBootloader = true;
        return Reply::Answer(kCmdGoToBootloader, {kAccepted});
    });

    boot_.SetCommand(kCmdGetTest, [this](const Request&) { return Reply::Answer(kCmdGetTest, BootTestPayload()); });
    boot_.SetCommand(kCmdGetInfo, [this](const Request&) { return Reply::Answer(kCmdGetInfo, BootInfoPayload()); });
    // SetCommand replaces entries, and the SimBootloader made below also registers
    // kCmdGoToBootloader on Boot(), so if Boot() is this endpoint its handler takes over this
    // code.
    boot_.SetCommand(kCmdGoToBootloader, [this](const Request&) {
        inBootloader = false;
        return Reply::Answer(kCmdGoToBootloader, {kAccepted});
    });
    bootloader = std::make_shared<SimBootloader>(*this);
}

Bytes SimProgrammable::BootTestPayload() const
{
    return {identity.bootMainVersion, identity.bootReleaseVersion, identity.bootCompatAppFamily};
}

Bytes SimProgrammable::BootInfoPayload() const
{
    Bytes p = EncodeIdentityRecord(identity);
    p.push_back(identity.bootInfoBits);
    // Bits 1 and 2 carry the hardware type less one; newer bootloaders read the whole byte as
    // the service mode as well.
    const auto hw = static_cast<uint8_t>(((identity.hardwareVersion - 1) & 0x03) << 1);
    // For example, hardware version 3 with service mode 1 gives 0x05, while hardware version 0
    // wraps to type bits 11 and gives 0x06 with service mode 0.
    p.push_back(static_cast<uint8_t>(hw | (identity.serviceMode & 0x01)));
    // The minimum software version is added for the same bootloader versions that have the fast
    // commands; noPetrolAdd needs a later release of each main version.
    if (BootAtLeast(identity, 4, 4, 2, 4))
        p.insert(p.end(), identity.minSoftVersion.begin(), identity.minSoftVersion.end());
    if (BootAtLeast(identity, 6, 6, 4, 6))
        p.push_back(identity.noPetrolAdd);
    return p;
}

SimController::SimController() : SimProgrammable("Tesk", ControllerFraming(), DefaultControllerIdentity())
{
    // tesk is created before onApplicationStart is set, and the callback reads it through this
    // each time it runs.
    tesk = std::make_shared<SimTeskController>(*this);
    aio = std::make_shared<SimAIO>(*this);
    // The fuel the program asked for lives in the running firmware only.
    onApplicationStart = [this] { tesk->engine.forcePetrol = tesk->engine.forceGas = false; };
}

Bytes SimController::TestPayload() const
{
    const SimIdentity& id = identity;
    Bytes p{id.mainVersion, static_cast<uint8_t>(id.release), id.compatBootVersion};
    // Releases before B answer only the version, the release and the compatible bootloader
    // version.
    if (id.ReleaseAtLeast('B')) {
        p.insert(p.end(), {id.productFamily, id.applicationType, id.supportedModules});
        p.insert(p.end(), id.obdVersion.begin(), id.obdVersion.end());
        p.insert(p.end(), id.aioVersion.begin(), id.aioVersion.end());
    }
    return p;
}

Bytes SimController::InfoPayload() const
{
    Bytes p = RecordAndHardware(identity);
    // The controller's info answer adds the service tail from release D and noPetrolAdd from
    // release F.
    if (identity.ReleaseAtLeast('D'))
        AppendServiceTail(p, identity);
    if (identity.ReleaseAtLeast('F'))
        p.push_back(identity.noPetrolAdd);
    return p;
}

SimAdapter::SimAdapter() : SimProgrammable("Adapter", AdapterFraming(), DefaultAdapterIdentity())
{
    // The adapter starts absent, so neither of its endpoints answers until a present line turns it
    // on.
    present = false;
    actions = std::make_shared<SimAdapterActions>(*this);
}

Bytes SimAdapter::TestPayload() const
{
    const SimIdentity& id = identity;
    // Unlike the controller, the adapter always sends the full test answer whatever its release.
    Bytes p{id.mainVersion, static_cast<uint8_t>(id.release), id.compatBootVersion,
            id.productFamily, id.applicationType, id.supportedModules};
    // Appended byte by byte: g++ 12 takes a range insert into this short vector for an overflow.
    for (uint8_t b : id.obdVersion) p.push_back(b);
    for (uint8_t b : id.aioVersion) p.push_back(b);
    return p;
}

Bytes SimAdapter::InfoPayload() const
{
    Bytes p = RecordAndHardware(identity);
    // The adapter adds the service tail from release B and noPetrolAdd from release C.
    if (identity.ReleaseAtLeast('B'))
        AppendServiceTail(p, identity);
    if (identity.ReleaseAtLeast('C'))
        p.push_back(identity.noPetrolAdd);
    return p;
}

SimAdapterV1::SimAdapterV1() : probe_("AdapterV1", AdapterV1Framing())
{
    // The probe answers whenever the adapter is present; this endpoint has no bootloader state.
    // The length 5 given below is the whole request's length.
    probe_.listening = [this] { return present; };
    // The probe is C2 01 01 and two CRC bytes; its answer's two bytes mean nothing to the program.
    probe_.SetCommand(0x01, [this](const Request&) { return Reply::Answer(0x01, {answer1, answer2}); }, 5);
}

} // namespace tesk::sim
