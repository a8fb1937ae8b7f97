/*
 * Adjusts the audio route when the proximity state changes: near removes the route override, far
 * forces the speaker. The notification handler is a plain static call, so its state lives in
 * CPlayer_PTT's near flag and one atomic setting.
 */
#include "private_messages/voice/ProximityChangedObserver.h"

#include <atomic>

#include "pf/core/NotificationCenter.h"
#include "pf/media/AudioSession.h"
#include "pf/media/DeviceProximity.h"
#include "private_messages/voice/CPlayer_PTT.h"

namespace {
std::atomic<bool> gDisableWhenFar{false};
// Its address, not its value, identifies the observer when adding and removing.
const int kObserverKey = 0;
}  // namespace

void ProximityChangedObserver::registerObserver() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // Removing first keeps a repeated registration from leaving two observers under the same key.
  center.removeObserver(&kObserverKey);
  center.addObserver(&kObserverKey, pf::media::kDeviceProximityStateDidChangeNotification,
                     [](const pf::core::Notification&) { proximityChanged(); });
}

void ProximityChangedObserver::unregisterObserver() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(&kObserverKey);
}

void ProximityChangedObserver::setDisableWhenFar(bool disable) { gDisableWhenFar = disable; }

void ProximityChangedObserver::proximityChanged() {
  auto& device = pf::media::DeviceProximity::shared();
  bool near = device.proximityState();
  CPlayer_PTT::setNearFlag(near);
  auto& session = pf::media::AudioSession::shared();
  // On a headset route the near flag is still updated, but the route is left as it is.
  if (CPlayer_PTT::isHeadsetRoute(session.audioRoute())) return;
  session.overrideAudioRoute(near ? pf::media::kAudioSessionOverrideAudioRoute_None
                                  : pf::media::kAudioSessionOverrideAudioRoute_Speaker);
  if (gDisableWhenFar) device.setMonitoringEnabled(false);
}
