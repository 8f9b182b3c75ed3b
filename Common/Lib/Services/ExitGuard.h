#pragma once
// Qt ends the process with exit(1) from inside the event loop when the display goes away. exit()
// destroys static objects while the polling thread still uses them (seen as a corrupted heap), so
// an exit that does not come back through main() leaves at once instead: the device sees a closed
// line, as on an unplugged cable.

namespace tesk {

// Arms the guard for the calling thread (main()'s) and for exits from any other thread.
void ArmAbruptExitGuard();
// main() is returning after an orderly shutdown: exit() may run its handlers.
void DisarmAbruptExitGuard();

}  // namespace tesk
