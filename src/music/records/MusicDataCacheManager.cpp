/*
 * Holds the song lists shared by the whole process. The clear methods empty a list that exists and
 * skip one that is absent.
 */
#include "music/MusicDataCacheManager.h"

#include "music/MusicItem.h"

MusicDataCacheManager& MusicDataCacheManager::getInstance() {
  static MusicDataCacheManager instance;
  return instance;
}

void MusicDataCacheManager::clearHotMusicList() {
  if (hotMusicList) hotMusicList->clear();
}
void MusicDataCacheManager::clearLightMusicList() {
  if (lightMusicList) lightMusicList->clear();
}
void MusicDataCacheManager::clearBackgroundMusicList() {
  if (backgroundMusicList) backgroundMusicList->clear();
}
void MusicDataCacheManager::clearFavoriteMusicList() {
  if (favoriteMusicList) favoriteMusicList->clear();
}

void MusicDataCacheManager::clearAllMusicList() {
  clearFavoriteMusicList();
  clearBackgroundMusicList();
  clearHotMusicList();
  clearLightMusicList();
}

// Overwrites the contents but not the object, so references from getInstance stay valid.
void MusicDataCacheManager::reset() { *this = MusicDataCacheManager(); }
