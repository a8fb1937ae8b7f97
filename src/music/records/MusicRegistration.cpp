/*
 * Registers SongInfo under its class name before asking for the shared data provider.
 */
#include "music/MusicRegistration.h"

#include "music/MiniDataProvider.h"
#include "music/SongInfo.h"
#include "pf/core/ClassRegistry.h"

void registerMusicRecords() { pf::core::registerClass<SongInfo>("SongInfo"); }

void registerMusicLibrary() {
  registerMusicRecords();
  MiniDataProvider::shareMiniDataProvider();
}
