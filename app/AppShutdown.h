#pragma once
// The end of the program's run, after the memory caches reached the disk:
// everything the set-up made is taken down in order, so that the process
// can return from main and its static objects can go without one manager
// reaching another that is already gone. Screens first (the window's
// controllers and views, the application's delegate), then the pending
// requests and picture downloads, then every thread the program started
// (stopped and joined, pf::core::Thread), then the shared managers through
// pf::core::SharedInstances: the libraries add a step for each manager that
// must go in order when they make it, and the steps run from the libraries
// at the top down (the micro-group poll and managers before the unread
// counter of the logic below them).
//
// Main thread only; the set-up (PelToAppLaunch) may run again afterwards.
void shutDownApplication();

// The status of a windowed run whose display went away (its X server ended)
// while the window was open: the run still ends in order (caches saved,
// everything taken down, "shut down"), but it did not end as the user asked.
inline constexpr int kDisplayLostExitCode = 69;
// The status of a windowed run whose display (DISPLAY, WAYLAND_DISPLAY) cannot
// be reached: no window opens, and the run ends in order at once.
inline constexpr int kDisplayUnreachableExitCode = 69;
