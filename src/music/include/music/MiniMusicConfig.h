#pragma once
// Where the music service is and the client key it expects. Both are
// settings (user defaults) with placeholder defaults; neither is logged.
//   "MusicServiceHost"  host[:port] of the player service
//   "MusicClientKey"    the client key sent as "eno" (32 upper-case hex digits)

#include <string>

class MiniMusicConfig {
 public:
  static constexpr const char* kHostKey = "MusicServiceHost";
  static constexpr const char* kClientKeyKey = "MusicClientKey";
  static constexpr const char* kDefaultHost = "music.invalid";
  static constexpr const char* kDefaultClientKey = "00000000000000000000000000000000";
  static constexpr const char* kPlayerPath = "/playerSvr/xp";

  static std::string serviceHost();
  static std::string clientKey();
  // "http://" + host + "/playerSvr/xp".
  static std::string playerServiceAddress();
};
