#pragma once
// The clean end of a program: closing the window, Ctrl+C or SIGTERM ask for
// it; the game thread honours the request at its next retrace, once no card
// write is under way, by closing every back-end (the WAV file stays valid) and
// exiting with status 0.

// Catches SIGINT and SIGTERM from now on. A second signal while the first is
// still pending ends the program at once (status 128 + the signal).
void HostQuitOnSignals();

// Asks for the clean end (safe from any thread).
void HostRequestQuit();
bool HostQuitRequested();

// Work the clean end waits for: the program ends only once every guard
// answers false (or after kHostQuitWaitFrames retraces, so a stuck guard
// cannot keep a program alive). The function must outlive the program.
void HostAddQuitGuard(bool (*busy)());
inline constexpr long kHostQuitWaitFrames = 300;

// Called at every retrace on the game thread: ends the program when a clean
// end is asked for and nothing holds it.
void HostQuitPoll();

// Forgets a request (tests).
void HostQuitReset();
