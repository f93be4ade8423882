// A request to end the program from outside it: SIGTERM (a desktop or a
// script ending the game) or SIGINT (Ctrl+C in its terminal). The game takes
// it as it takes its window's close: the main loop ends after its frame and
// the program shuts down cleanly with exit code 0.
#pragma once

// Catches both signals from now on; every later one only notes the request.
// Called first thing, so that a signal during the start-up (before SDL's
// own quit handling exists, or while the start-up waits for its display)
// does not end the program in the middle of what it was doing. SDL leaves a
// handler it finds in place alone.
void sysCatchTermination();

// Whether such a signal has come since sysCatchTermination.
bool sysTerminationRequested();

// Forgets the request (tests).
void sysClearTerminationRequest();
