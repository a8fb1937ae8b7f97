#pragma once
// One directory of the favourites answer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/ItemInfo.h"

struct DirInfo {
  std::optional<std::string> iId;
  std::optional<std::string> iDv;
  std::optional<std::string> iName;  // decoded
  std::int32_t iCount = 0;
  std::int32_t iOrder = -1;
  std::vector<ItemInfo> iItems;
};
