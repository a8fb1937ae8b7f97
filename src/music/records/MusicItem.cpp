/*
 * Copies a song record field by field; any field not listed here keeps its default value in the
 * copy.
 */
#include "music/MusicItem.h"

std::shared_ptr<MusicItem> MusicItem::copyMusicItem() const {
  auto copy = std::make_shared<MusicItem>();
  copy->musicId = musicId;
  copy->name = name;
  copy->singer = singer;
  copy->album = album;
  copy->hUrl = hUrl;
  copy->lUrl = lUrl;
  copy->wifiUrl = wifiUrl;
  copy->type = type;
  copy->duration = duration;
  copy->fileSize = fileSize;
  copy->action = action;
  copy->index = index;
  return copy;
}
