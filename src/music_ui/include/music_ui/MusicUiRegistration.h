#pragma once
// Plugs the music panel into the shell: the page factory's audio player
// becomes the music panel's controller. A tap on a message's audio plays it
// from the page on top of the key window's navigation stack, which becomes
// the panel's host; the panel is first placed, folded, on the stack's first
// page. Call once at start-up, after the shell's own registrations.

void registerMusicPanel();
