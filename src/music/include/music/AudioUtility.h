#pragma once
// Whether the platform offers the asset player, looked up by class name in the
// class registry at run time ("AVPlayer" and "AVPlayerItem"), so the library
// runs where the player is not built in.

#include <string>

class AudioUtility {
 public:
  static bool hasAVPlayer();
  // The registered class names; empty when not registered.
  static std::string AVPlayerClass();
  static std::string AVPlayerItemClass();
};
