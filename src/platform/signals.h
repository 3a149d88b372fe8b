#pragma once
// SIGINT, SIGTERM and SIGHUP end a running game through its normal shutdown: the first one only
// raises a flag that the main loop turns into an end request, so included files and the
// temporary folder are removed as at any other end. A second one ends the process at once.
namespace brindle::platform {

// Installs the handlers (before any library gets the chance to install its own).
void Signals_Install();
// The signal that asked the game to end, or 0.
int Signals_EndRequested();
// Forgets a request (tests).
void Signals_Reset();

}  // namespace brindle::platform
