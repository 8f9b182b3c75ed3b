#pragma once
// Text commands that steer a running simulator (tesk-sim reads them from its standard input):
//   fault <junk|badcheck|error|other|none|late|close|short> [count] [param]
//                              short: the answer loses its last param payload bytes
//   clear                      drop all faults
//   release <controller|adapter> <letter>
//   identity <controller|adapter> <field> <value>
//                              release L, version M.m, apptype N, cylinders N, boot M.R, serial N
//   present <controller|adapter|adapterv1> <0|1>
//   bootloader <controller|adapter> <0|1>
//   pace <0|1> [baud]
//   reopen                     a fresh line after "fault close"
//   procedure <field> <N>      the auto-setup / auto-calibration the start actions begin:
//                              setup-status N, calibration-status N (how it ends), stall 0|1,
//                              refuse-config 0|1 (configuration writes answer an error),
//                              readings N (readings answers per phase), seconds N (each phase
//                              takes N seconds instead; 0 counts readings again)
//   injtest counts <c1> ... <c8>   the cycle counts the injector test reports (missing ones: 350)
//   injtest pcol <bar>         the manifold pressure the test readings report (a load step)
//   injtest step <percent>     how far each test readings answer moves the test on
//   injtest seconds <N>        the test takes N seconds instead (0: by steps again)
#include <optional>
#include <string>

#include "Simulator/Simulator.h"

namespace tesk::sim {

class SimPty;

std::optional<FaultKind> FaultKindFromName(const std::string& name);

// A whole decimal number within [0, max]; nothing for any other text.
std::optional<unsigned long> WholeNumber(const std::string& text, unsigned long max);

// Sets one identity field from its text (fields as in the "identity" line); false with the
// reason in reply when the field is unknown or the value does not fit it.
bool SetIdentityField(SimIdentity& identity, const std::string& field, const std::string& value,
                      std::string& reply);

// Applies one line; returns false with a message in reply when the line is not understood.
bool ApplyControlLine(Simulator& sim, SimPty* pty, const std::string& line, std::string& reply);

} // namespace tesk::sim
