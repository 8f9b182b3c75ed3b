/*
 * Feeds bytes from the line to the simulated endpoints and collects their answers. Incomplete
 * input is buffered and every parsed request is recorded. Injected faults can alter, delay, hold
 * or suppress answers. mutex_ guards the input buffer, the faults, the recorded requests and the
 * presence flags. holdMutex_ and holdChanged_ let a held answer wait until it is released or
 * stopped.
 */
#include "Simulator/Simulator.h"

#include <algorithm>

namespace tesk::sim {

namespace {

// The OBD commands of an endpoint, answered by the car with the release test of that device.
void InstallOBD(SimDevice& device, SimOBD& obd, std::function<bool(const TOBDRelease&)> has)
{
    for (uint8_t code : {cmdOBDDoAction, cmdOBDGetReadings, cmdOBDGetAllErrorsTables, cmdOBDReadConfig,
                         cmdOBDWriteConfig, cmdOBDGetExtdReadings, cmdOBDGetDebugState}) {
        // The handler keeps a reference to obd, so the SimOBD must outlive the device's command
        // table.
        device.SetCommand(code, [&obd, has, code](const Request& r) {
            auto answer = obd.Answer(code, r.payload, has);
            // An empty answer from the car becomes an error reply.
            return answer ? Reply::Answer(code, std::move(*answer)) : Reply::Error();
        });
    }
}

} // namespace

Simulator::Simulator()
{
    // One SimOBD serves both endpoints. Only the release test differs: the controller's release is
    // checked against r.tesk, the adapter's against r.adapter.
    InstallOBD(controller_.App(), obd_, [this](const TOBDRelease& r) { return controller_.identity.ReleaseAtLeast(r.tesk); });
    InstallOBD(adapter_.App(), obd_, [this](const TOBDRelease& r) { return adapter_.identity.ReleaseAtLeast(r.adapter); });
}

void Simulator::UseControllerOnly()
{
    std::lock_guard lock(mutex_);
    controller_.present = true;
    adapter_.present = false;
}

void Simulator::UseAdapterBehindController()
{
    std::lock_guard lock(mutex_);
    controller_.present = true;
    adapter_.present = true;
}

void Simulator::UseAdapterOnly()
{
    std::lock_guard lock(mutex_);
    controller_.present = false;
    adapter_.present = true;
}

std::vector<SimDevice*> Simulator::Endpoints()
{
    // Order matters: in Receive the first endpoint whose framing and parse accept the bytes takes
    // the request.
    return {&controller_.App(), &controller_.Boot(), &adapter_.App(), &adapter_.Boot(),
            &adapterV1_.Probe()};
}

std::vector<Transmission> Simulator::Receive(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
    std::vector<Transmission> out;
    size_t pos = 0;
    while (pos < input_.size()) {
        const auto rest = std::span<const uint8_t>(input_).subspan(pos);
        bool waiting = false;
        bool handled = false;
        for (SimDevice* device : Endpoints()) {
            // Only endpoints that are listening and whose request start byte equals the current
            // byte try to parse.
            if (!device->Listening() || device->GetFraming().requestStart != rest[0])
                continue;
            ParseResult parsed = device->Parse(rest);
            // A frame still arriving stops all parsing. The bytes from pos on stay in input_ for
            // the next call.
            if (parsed.status == ParseStatus::Incomplete) {
                waiting = true;
                break;
            }
            if (parsed.status == ParseStatus::Complete) {
                pos += parsed.consumed;
                requests_.push_back(parsed.request.frame);
                Answer(*device, parsed.request, out);
                handled = true;
                break;
            }
        }
        if (waiting)
            break;
        if (!handled)
            ++pos;  // not the start of a valid request here: skip it, as a device resynchronises
    }
    // Only consumed or skipped bytes leave input_, so an unfinished frame is kept.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(pos));
    return out;
}

Bytes Simulator::Exchange(std::span<const uint8_t> bytes)
{
    Bytes all;
    for (const Transmission& t : Receive(bytes))
        all.insert(all.end(), t.bytes.begin(), t.bytes.end());
    // A partial frame is dropped, so the next exchange starts clean.
    DiscardPartial();
    return all;
}

bool Simulator::AnswerHeld()
{
    std::lock_guard lock(holdMutex_);
    return holding_;
}

void Simulator::ReleaseHeldAnswer()
{
    {
        std::lock_guard lock(holdMutex_);
        released_ = true;
    }
    holdChanged_.notify_all();
}

bool Simulator::WaitWhileHeld(const std::atomic<bool>& stop)
{
    std::unique_lock lock(holdMutex_);
    // While set, AnswerHeld reports true.
    holding_ = true;
    // The stop flag is not ours to be told of: looked at every few milliseconds.
    while (!released_ && !stop)
        holdChanged_.wait_for(lock, std::chrono::milliseconds(5));
    holding_ = false;
    // Returns true when released and false when stopped. Clearing released_ makes each release
    // free one wait, and a release made before the wait begins ends the next wait at once.
    const bool released = released_;
    released_ = false;
    return released;
}

void Simulator::DiscardPartial()
{
    std::lock_guard lock(mutex_);
    input_.clear();
}

bool Simulator::HasPartial()
{
    std::lock_guard lock(mutex_);
    return !input_.empty();
}

void Simulator::InjectFault(const Fault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

size_t Simulator::ClearFaults()
{
    std::lock_guard lock(mutex_);
    const size_t left = faults_.size();
    faults_.clear();
    return left;
}

std::vector<Bytes> Simulator::Requests()
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void Simulator::ClearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Called from Answer with mutex_ held. A negative requestStart or command matches anything.
// Example: with after 2 and count 1, the third matching request gets the fault and the fault is
// removed. A count of 0 or less never runs out.
bool Simulator::TakeFault(const Framing& framing, uint8_t command, Fault& fault)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->requestStart >= 0 && it->requestStart != framing.requestStart)
            continue;
        if (it->command >= 0 && it->command != command)
            continue;
        if (it->after > 0) {
            --it->after;
            // The request is still offered to later faults in the list, which may match it.
            continue;
        }
        fault = *it;
        if (it->count > 0 && --it->count == 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

namespace {

// Repeats the pattern but skips avoid, so the junk never contains the answer start byte. A count
// of 0 or less gives no bytes.
Bytes JunkBytes(int count, uint8_t avoid)
{
    static constexpr uint8_t kPattern[] = {0x00, 0x55, 0xAA, 0x13, 0xFF, 0x42};
    Bytes junk;
    for (size_t i = 0; junk.size() < static_cast<size_t>(count); ++i) {
        const uint8_t b = kPattern[i % std::size(kPattern)];
        if (b != avoid)
            junk.push_back(b);
    }
    return junk;
}

} // namespace

void Simulator::Answer(SimDevice& device, const Request& request, std::vector<Transmission>& out)
{
    Reply reply = device.Handle(request);
    // A silent reply uses up no fault.
    if (reply.kind == Reply::Kind::Silent)
        return;
    const Framing& framing = device.GetFraming();
    Transmission t;
    Fault fault;
    // Without a matching fault the reply goes out unchanged.
    if (!TakeFault(framing, request.command, fault)) {
        t.bytes = device.Encode(reply);
        out.push_back(std::move(t));
        return;
    }
    switch (fault.kind) {
    case FaultKind::NoAnswer:
        return;
    case FaultKind::CloseLine:
        t.closeLine = true;
        break;
    case FaultKind::ErrorFrame:
        t.bytes = device.Encode(Reply::Error(request.command, 0));
        break;
    case FaultKind::OtherCommand:
        // Only answers get another command. The error byte is stepped over so the frame is not
        // read as an error.
        if (reply.kind == Reply::Kind::Answer) {
            reply.command = static_cast<uint8_t>(reply.command + 1);
            if (reply.command == framing.errorByte)
                ++reply.command;
        }
        t.bytes = device.Encode(reply);
        break;
    case FaultKind::BadCheck:
        t.bytes = device.Encode(reply);
        // Changes the last byte, which spoils the frame's check.
        t.bytes.back() = static_cast<uint8_t>(t.bytes.back() ^ 0x5A);
        break;
    case FaultKind::Junk:
        // The junk comes before a valid answer, which the receiver must find.
        t.bytes = JunkBytes(fault.param, framing.answerStart);
        {
            const Bytes answer = device.Encode(reply);
            t.bytes.insert(t.bytes.end(), answer.begin(), answer.end());
        }
        break;
    case FaultKind::ShortAnswer:
        if (reply.kind == Reply::Kind::Answer) {
            // At most the whole payload is cut, and a negative param cuts nothing.
            const size_t cut = std::min(reply.payload.size(), static_cast<size_t>(std::max(fault.param, 0)));
            reply.payload.resize(reply.payload.size() - cut);
        }
        t.bytes = device.Encode(reply);
        break;
    case FaultKind::LateAnswer:
        // Defaults to 1000 ms when param is 0 or less.
        t.delayMs = fault.param > 0 ? fault.param : 1000;
        t.bytes = device.Encode(reply);
        break;
    case FaultKind::HeldAnswer:
        t.held = true;
        t.bytes = device.Encode(reply);
        break;
    }
    out.push_back(std::move(t));
}

} // namespace tesk::sim
