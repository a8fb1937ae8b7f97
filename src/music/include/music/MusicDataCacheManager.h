#pragma once
// The in-memory store of the music library's lists and session time. One
// instance (getInstance), main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/MiniDayTime.h"

class MusicItem;

class MusicDataCacheManager {
 public:
  using List = std::vector<std::shared_ptr<MusicItem>>;

  static MusicDataCacheManager& getInstance();

  // Cached server lists; absent until a client sets one.
  std::optional<List> hotMusicList;
  std::optional<List> lightMusicList;
  std::optional<List> backgroundMusicList;
  std::optional<List> favoriteMusicList;
  // Time of the last session answer; all zero before any.
  MiniDayTime lastSessionDay;
  bool isSyncronizing = false;
  bool hasSyniPodLibrary = false;
  bool isRequestingFavorite = false;
  // The user's number sent in the commands' "jolo" element.
  std::optional<std::string> joloNum;
  std::int32_t storedChannelIndex = 0;
  std::int32_t chooseTableListIndex = 0;

  // Each empties its list when the list exists.
  void clearHotMusicList();
  void clearLightMusicList();
  void clearBackgroundMusicList();
  void clearFavoriteMusicList();
  // Favourite, background, hot and light, in that order.
  void clearAllMusicList();
  // Back to the initial state (tests and account changes).
  void reset();
};
