#pragma once
// One endpoint on the simulated line: a framing and a table of commands. Later device issues add
// their commands with SetCommand; a command the table does not know is answered by an error frame.
#include <functional>
#include <map>
#include <string>

#include "Simulator/SimFraming.h"

namespace tesk::sim {

struct Reply {
    enum class Kind { Answer, ErrorFrame, Silent };
    Kind kind = Kind::Silent;
    uint8_t command = 0;
    Bytes payload;
    uint8_t errorX = 0;
    uint8_t errorY = 0;

    static Reply Answer(uint8_t command, Bytes payload);
    static Reply Error(uint8_t x = 0, uint8_t y = 0);
    static Reply Silent();
};

class SimDevice {
public:
    using Handler = std::function<Reply(const Request&)>;

    SimDevice(std::string name, Framing framing);

    const std::string& Name() const { return name_; }
    const Framing& GetFraming() const { return framing_; }

    // A command of the table. kestaLength is the whole request's length for framings without a
    // length byte.
    void SetCommand(uint8_t code, Handler handler, size_t kestaLength = 0);
    void RemoveCommand(uint8_t code);
    bool HasCommand(uint8_t code) const { return commands_.count(code) != 0; }

    // Whether the endpoint answers at all now (a controller in its bootloader ignores
    // application frames); decided by the owner.
    std::function<bool()> listening;
    bool Listening() const { return !listening || listening(); }

    ParseResult Parse(std::span<const uint8_t> buffer) const;
    Reply Handle(const Request& request) const;
    // The frame bytes of a reply in this endpoint's framing.
    Bytes Encode(const Reply& reply) const;

private:
    struct Command {
        Handler handler;
        size_t kestaLength = 0;
    };
    std::string name_;
    Framing framing_;
    std::map<uint8_t, Command> commands_;
};

} // namespace tesk::sim
