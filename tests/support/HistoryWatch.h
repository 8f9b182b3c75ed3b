// Lines that no test run may write to the execution history: a page that binds a control
// read-write by an event the control lacks gets a one-way binding and such a line. The test
// programs' mains watch for them and fail the test (a widget test's whole run) that wrote one.
#pragma once

#include <string>
#include <vector>

namespace tesk::test {

// Starts watching every history line stored from now on.
void WatchForbiddenHistoryLines();
// The forbidden lines written since the last call, forgotten by it: a test that writes one on
// purpose takes it, and the main fails the test for any left.
std::vector<std::string> TakeForbiddenHistoryLines();

} // namespace tesk::test
