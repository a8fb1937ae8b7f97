#pragma once
// A MusicItem from one song of an answer: index, names (with the service's
// "unknown" texts when absent), music id, duration and file size; the
// addresses are left to the caller.

#include <cstdint>
#include <memory>

#include "music/ItemInfo.h"
#include "music/MusicItem.h"

std::shared_ptr<MusicItem> musicItemFromInfo(const ItemInfo& info, std::int32_t index);
