#pragma once
// Plugs the music panel into the shell: the page factory's audio player
// becomes the music panel's controller (the tapped page hosts the panel and
// plays the song), and the shell's music hook (NRMusicPanelHook) is answered:
// the root page shows the panel, folded, when it builds its interface and
// resets it when it releases its members; an appearing page becomes the
// host; rotations lay the panel out again. Call once at start-up, after the
// shell's own registrations.

void registerMusicPanel();
