#pragma once
// The song record that the players, the play engine and the music panel
// exchange. Archivable under the class name "SongInfo" (registerMusicRecords).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/KeyedArchive.h"
#include "pf/core/Object.h"

class MediaLibraryItem;

class SongInfo : public pf::core::Object, public pf::core::Codable {
 public:
  SongInfo() = default;
  // A device-library song (music type 2) made from a library item.
  explicit SongInfo(const MediaLibraryItem& item);
  static std::shared_ptr<SongInfo> initWithMPMediaItem(const MediaLibraryItem& item);

  // The service's id, or the persistent id of a device-library item as text.
  std::optional<std::string> musicId;
  // 0 or 1: streamed from `url`; 2: a device-library item.
  std::int32_t musicType = 0;
  std::optional<std::string> songName;
  std::optional<std::string> albumName;
  std::optional<std::string> singerName;
  double duration = 0;  // seconds
  std::int32_t trackStatus = 0;
  std::int64_t fileSize = 0;  // bytes, when known
  std::optional<std::string> url;
  std::optional<std::string> filePath;
  std::optional<std::string> iPodURL;
  std::shared_ptr<MediaLibraryItem> iPodMediaItem;

  // Same object, or both have a music id, the ids are equal and the types too.
  bool isEqual(const pf::core::Object* other) const;
  std::uint32_t hash() const;

  void encodeWithCoder(pf::core::Coder& coder) const override;
  int initWithCoder(pf::core::Coder& coder) override;
};
