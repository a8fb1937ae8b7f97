#pragma once
// Registers the music library's archivable classes with the class registry
// ("SongInfo"). Call once at start-up.

void registerMusicRecords();
