/*
 * Turns a parsed song into a new MusicItem; each missing text gets its own placeholder, and an
 * unset iGl leaves musicId untouched.
 */
#include "service/MusicItemFill.h"

std::shared_ptr<MusicItem> musicItemFromInfo(const ItemInfo& info, std::int32_t index) {
  auto item = std::make_shared<MusicItem>();
  item->index = index;
  item->name = info.iInfo1.value_or("未知歌曲");
  item->singer = info.iInfo2.value_or("未知歌手");
  item->album = info.iInfo3.value_or("未知专辑");
  if (info.iGl) item->musicId = info.iGl;
  item->duration = info.iDur;
  item->fileSize = info.iSize2;
  return item;
}
