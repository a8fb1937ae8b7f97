#pragma once
// Registers the media classes looked up by name ("AVPlayer", "AVPlayerItem")
// with the class registry. Call once at start-up.

namespace pf::media {
void registerMediaClasses();
}  // namespace pf::media
