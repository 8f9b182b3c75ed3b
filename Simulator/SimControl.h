#pragma once
// Text commands that steer a running simulator (tesk-sim reads them from its standard input):
//   fault <junk|badcheck|error|other|none|late|close> [count] [param]
//   clear                      drop all faults
//   release <controller|adapter> <letter>
//   present <controller|adapter|adapterv1> <0|1>
//   bootloader <controller|adapter> <0|1>
//   pace <0|1> [baud]
//   reopen                     a fresh line after "fault close"
#include <optional>
#include <string>

#include "Simulator.h"

namespace tesk::sim {

class SimPty;

std::optional<FaultKind> FaultKindFromName(const std::string& name);

// Applies one line; returns false with a message in reply when the line is not understood.
bool ApplyControlLine(Simulator& sim, SimPty* pty, const std::string& line, std::string& reply);

} // namespace tesk::sim
