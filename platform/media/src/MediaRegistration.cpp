#include "pf/media/MediaRegistration.h"

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "pf/media/AVPlayer.h"

namespace pf::media {

namespace {
// The player's item has no class of its own here: the player opens the file.
struct AVPlayerItemTag {};
}  // namespace

void registerMediaClasses() {
  auto& registry = pf::core::ClassRegistry::shared();
  registry.add("AVPlayer", typeid(AVPlayer), nullptr, nullptr);
  registry.add("AVPlayerItem", typeid(AVPlayerItemTag), nullptr, nullptr);
}

}  // namespace pf::media
