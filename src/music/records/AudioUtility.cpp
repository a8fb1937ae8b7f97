/*
 * Looks up the system player classes in the class registry and gives their names, or an empty
 * string for a class that is not registered.
 */
#include "music/AudioUtility.h"

#include "pf/core/ClassRegistry.h"

namespace {
constexpr const char* kPlayerClass = "AVPlayer";
constexpr const char* kPlayerItemClass = "AVPlayerItem";
}  // namespace

bool AudioUtility::hasAVPlayer() { return pf::core::ClassRegistry::shared().contains(kPlayerClass); }

std::string AudioUtility::AVPlayerClass() {
  return pf::core::ClassRegistry::shared().contains(kPlayerClass) ? kPlayerClass : "";
}

std::string AudioUtility::AVPlayerItemClass() {
  return pf::core::ClassRegistry::shared().contains(kPlayerItemClass) ? kPlayerItemClass : "";
}
