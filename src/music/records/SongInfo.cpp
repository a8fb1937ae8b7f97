/*
 * Builds song records from media library items, compares them, and writes and reads them through a
 * keyed coder. The id and the type together identify a song, in both isEqual and hash.
 */
#include "music/SongInfo.h"

#include <cmath>

#include "music/AudioUtility.h"
#include "music/MediaLibraryItem.h"

using pf::core::Coder;

SongInfo::SongInfo(const MediaLibraryItem& item) {
  songName = item.title.value_or("");
  albumName = item.albumTitle.value_or("");
  singerName = item.artist.value_or("");
  if (AudioUtility::hasAVPlayer()) iPodURL = item.assetURL;
  duration = item.playbackDuration;
  musicId = std::to_string(item.persistentID);
  trackStatus = 0;
  musicType = 2;
}

std::shared_ptr<SongInfo> SongInfo::initWithMPMediaItem(const MediaLibraryItem& item) {
  return std::make_shared<SongInfo>(item);
}

bool SongInfo::isEqual(const pf::core::Object* other) const {
  if (other == this) return true;
  auto* song = dynamic_cast<const SongInfo*>(other);
  // Songs without an id equal only themselves, as nothing else identifies them.
  if (!song || !musicId || !song->musicId) return false;
  return *musicId == *song->musicId && musicType == song->musicType;
}

std::uint32_t SongInfo::hash() const {
  // FNV-1a over the id's bytes: stable across runs and builds.
  std::uint32_t h = 0;
  if (musicId) {
    h = 2166136261u;
    for (unsigned char c : *musicId) {
      h ^= c;
      h *= 16777619u;
    }
  }
  return h * 97u + static_cast<std::uint32_t>(musicType) + 28227u;
}

// iPodURL and trackStatus are not written, so a decoded song does not get them back.
void SongInfo::encodeWithCoder(Coder& c) const {
  c.encodeOptionalString("musicId", musicId);
  c.encodeInt32("musicType", musicType);
  c.encodeOptionalString("name", songName);
  c.encodeOptionalString("album", albumName);
  c.encodeOptionalString("singer", singerName);
  // Whole seconds, truncated.
  double whole = std::trunc(duration);
  // NaN and infinity become 0, because converting them to an integer is undefined; 215.9 is stored
  // as 215.
  c.encodeInt64("duration", std::isfinite(whole) ? static_cast<std::int64_t>(whole) : 0);
  c.encodeOptionalString("url", url);
  c.encodeOptionalString("filePath", filePath);
  c.encodeInt64("fileSize", fileSize);
}

int SongInfo::initWithCoder(Coder& c) {
  // Keys and integer widths must match encodeWithCoder; the song's name, for one, is stored under
  // "name".
  musicId = c.decodeString("musicId");
  musicType = c.decodeInt32("musicType");
  songName = c.decodeString("name");
  albumName = c.decodeString("album");
  singerName = c.decodeString("singer");
  duration = static_cast<double>(c.decodeInt64("duration"));
  url = c.decodeString("url");
  filePath = c.decodeString("filePath");
  fileSize = c.decodeInt64("fileSize");
  return 0;
}
