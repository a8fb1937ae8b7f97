#pragma once
// The end of the program's run, after the memory caches reached the disk:
// everything the set-up made is taken down in order, so that the process
// can return from main and its static objects can go without one manager
// reaching another that is already gone. Screens first (the window's
// controllers and views, the application's delegate), then the pending
// requests, then the managers from the top down: the micro-group new-message
// poll, the unread counter that listens to it, the micro-group managers, and
// finally the picture and request queues of the storage layer.
//
// Main thread only; the set-up (PelToAppLaunch) may run again afterwards.
void shutDownApplication();
