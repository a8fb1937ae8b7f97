#pragma once
// One entry of a music service list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

class MusicItem : public pf::core::Object {
 public:
  std::optional<std::string> musicId;
  std::optional<std::string> name;
  std::optional<std::string> singer;
  std::optional<std::string> album;
  std::optional<std::string> hUrl;
  std::optional<std::string> lUrl;
  std::optional<std::string> wifiUrl;
  std::int32_t type = 0;
  std::int32_t duration = 0;  // seconds
  std::int32_t fileSize = 0;
  std::int32_t action = 0;
  std::int32_t index = 0;

  // A new item with every field copied.
  std::shared_ptr<MusicItem> copyMusicItem() const;
};
