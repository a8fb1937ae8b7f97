#pragma once
// The process entry of the client: marks the main thread, installs crash
// capture before anything else runs, records every notification posted
// from then on in the crash report's recent activity, makes the start-up
// registrations, and runs the application with PelToAppDelegate until
// PelToAppQuit. On the way out the application passes through the
// background (the memory caches are saved) and terminates.
//
// The program's main() calls it: `return PelToAppMain(argc, argv);`

#include <memory>

class PelToAppDelegate;

// Runs the client; returns the exit status.
int PelToAppMain(int argc, char** argv);
// Everything PelToAppMain does before its main loop: the main thread, crash
// capture, the notification record, the registrations, and the shared
// application launched with a new delegate (returned; null when launching
// failed).
std::shared_ptr<PelToAppDelegate> PelToAppLaunch();
// Ends PelToAppMain's main loop (any thread).
void PelToAppQuit();
