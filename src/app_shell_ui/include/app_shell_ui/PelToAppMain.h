#pragma once
// The process entry of the client: marks the main thread, installs crash
// capture before anything else runs, records every notification posted
// from then on in the crash report's recent activity, makes the start-up
// registrations, and runs the application with PelToAppDelegate until
// PelToAppQuit. On the way out the application passes through the
// background (the memory caches are saved) and terminates.
//
// The program's main() calls it: `return PelToAppMain(argc, argv);`

// Runs the client; returns the exit status.
int PelToAppMain(int argc, char** argv);
// Ends PelToAppMain's main loop (any thread).
void PelToAppQuit();
