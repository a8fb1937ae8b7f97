#pragma once
// One item of the device's music library (on Linux: one audio file of the
// music folder, filled by the library reader).

#include <cstdint>
#include <optional>
#include <string>

#include "pf/core/Object.h"

class MediaLibraryItem : public pf::core::Object {
 public:
  std::optional<std::string> title;
  std::optional<std::string> albumTitle;
  std::optional<std::string> artist;
  // The address the local player opens (a file URL or path).
  std::optional<std::string> assetURL;
  double playbackDuration = 0;  // seconds
  std::uint64_t persistentID = 0;
};
