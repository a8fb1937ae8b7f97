#pragma once
// The process's audio session: category and activation as set by the app,
// and the interruption and route-change reports of the system. This machine
// has no such system, so the reports are settable: whoever stands in for it
// (a test, a debug command) calls beginInterruption, endInterruption or
// changeRoute, and every listener hears it on the calling thread, in the
// order the listeners were added.

#include <cstdint>
#include <functional>
#include <string>

namespace pf::media {

// Interruption states passed to the interruption listeners.
constexpr std::uint32_t kAudioSessionEndInterruption = 0;
constexpr std::uint32_t kAudioSessionBeginInterruption = 1;

// Route-change reasons (the value under "OutputDeviceDidChange_Reason").
constexpr std::int32_t kAudioSessionRouteChangeReason_Unknown = 0;
constexpr std::int32_t kAudioSessionRouteChangeReason_NewDeviceAvailable = 1;
constexpr std::int32_t kAudioSessionRouteChangeReason_OldDeviceUnavailable = 2;
constexpr std::int32_t kAudioSessionRouteChangeReason_CategoryChange = 3;

// Route overrides.
constexpr std::uint32_t kAudioSessionOverrideAudioRoute_None = 0;
constexpr std::uint32_t kAudioSessionOverrideAudioRoute_Speaker = 1;

// Route names.
inline constexpr const char* kAudioRouteReceiverAndMicrophone = "ReceiverAndMicrophone";
inline constexpr const char* kAudioRouteSpeakerAndMicrophone = "SpeakerAndMicrophone";

class AudioSession {
 public:
  using InterruptionListener = std::function<void(std::uint32_t state)>;
  using RouteChangeListener = std::function<void(std::int32_t reason)>;

  static AudioSession& shared();

  // Listeners are kept until removed by the id returned.
  int addInterruptionListener(InterruptionListener listener);
  void removeInterruptionListener(int id);
  int addRouteChangeListener(RouteChangeListener listener);
  void removeRouteChangeListener(int id);

  void setCategory(std::string category);
  std::string category() const;
  void setActive(bool active);
  bool isActive() const;

  // The current route: "SpeakerAndMicrophone" while the loudspeaker
  // override is on, else the device's own route ("ReceiverAndMicrophone"
  // unless a headset is connected).
  std::string audioRoute() const;
  void overrideAudioRoute(std::uint32_t route);
  std::uint32_t audioRouteOverride() const;

  // The system's reports (stand-in).
  // A headset (route name such as "HeadsetInOut") comes or goes: the route
  // override is removed, as the system does, and the route listeners hear
  // NewDeviceAvailable or OldDeviceUnavailable.
  void connectHeadset(std::string routeName);
  void disconnectHeadset();
  void beginInterruption();
  void endInterruption();
  void changeRoute(std::int32_t reason);

  AudioSession();
  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace pf::media
