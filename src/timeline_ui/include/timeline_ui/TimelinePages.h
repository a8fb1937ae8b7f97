#pragma once
// Plugs the timeline screens into the app shell's page factory: the root
// page's home entry (page type 2) and mentions entry (page type 3), and the
// right panel's topic page, and the official-account screen. The program and the tests call it at start-up,
// after the shell's own registrations.

void registerTimelinePages();
