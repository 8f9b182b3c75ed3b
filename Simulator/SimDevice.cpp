/*
 * Builds replies and runs an endpoint's command table. Parse finds request lengths from the table,
 * Handle picks the reply, and Encode turns that reply into frame bytes in the endpoint's framing.
 */
#include "Simulator/SimDevice.h"

namespace tesk::sim {

Reply Reply::Answer(uint8_t command, Bytes payload)
{
    Reply r;
    r.kind = Kind::Answer;
    r.command = command;
    r.payload = std::move(payload);
    return r;
}

Reply Reply::Error(uint8_t x, uint8_t y)
{
    Reply r;
    r.kind = Kind::ErrorFrame;
    r.errorX = x;
    r.errorY = y;
    return r;
}

// A default Reply is already Silent, which Encode turns into no bytes.
Reply Reply::Silent() { return Reply{}; }

SimDevice::SimDevice(std::string name, Framing framing)
    : name_(std::move(name)), framing_(framing)
{
}

void SimDevice::SetCommand(uint8_t code, Handler handler, size_t kestaLength)
{
    // Setting a code again replaces both its handler and its length.
    commands_[code] = Command{std::move(handler), kestaLength};
}

void SimDevice::RemoveCommand(uint8_t code) { commands_.erase(code); }

ParseResult SimDevice::Parse(std::span<const uint8_t> buffer) const
{
    // Codes that are not in the table report a length of 0 to the parser.
    return ParseRequest(framing_, buffer, [this](uint8_t code) -> size_t {
        auto it = commands_.find(code);
        return it == commands_.end() ? 0 : it->second.kestaLength;
    });
}

Reply SimDevice::Handle(const Request& request) const
{
    auto it = commands_.find(request.command);
    // An unknown code, or a code registered with an empty handler, gets an error frame carrying
    // the command code and 0.
    if (it == commands_.end() || !it->second.handler)
        return Reply::Error(request.command, 0);
    return it->second.handler(request);
}

Bytes SimDevice::Encode(const Reply& reply) const
{
    switch (reply.kind) {
    case Reply::Kind::Answer:
        return BuildAnswer(framing_, reply.command, reply.payload);
    case Reply::Kind::ErrorFrame:
        return BuildErrorFrame(framing_, reply.errorX, reply.errorY);
    case Reply::Kind::Silent:
        break;
    }
    return {};
}

} // namespace tesk::sim
