#pragma once
// Start-up of the music library. Call once, on the main thread.

// The archivable classes ("SongInfo").
void registerMusicRecords();

// The records, and the data provider, which from then on keeps the time of
// every session answer (without it each session check finds the session
// expired and asks again). The platform's media classes are registered by
// pf::media::registerMediaClasses().
void registerMusicLibrary();
