/*
 * Keeps one process-wide record of the audio session: category, active flag, device route and
 * speaker override, all guarded by a single mutex in Impl. The setters only store values;
 * listeners hear about interruptions and route changes when the begin, end, change and headset
 * methods are called. Each event copies its listener map under the lock and calls the copies after
 * releasing it. Headset changes update the route first, then announce it through changeRoute.
 */
#include "pf/media/AudioSession.h"

#include <map>
#include <mutex>

namespace pf::media {

struct AudioSession::Impl {
  mutable std::mutex m;
  // Shared by both listener maps: on a fresh session an interruption listener gets 1 and a route
  // listener added next gets 2. An id must go back to the remove method of its own kind.
  int nextId = 1;
  std::map<int, InterruptionListener> interruption;
  std::map<int, RouteChangeListener> route;
  std::string category = "AVAudioSessionCategorySoloAmbient";
  bool active = false;
  std::string deviceRoute = kAudioRouteReceiverAndMicrophone;
  std::uint32_t routeOverride = kAudioSessionOverrideAudioRoute_None;
};

AudioSession::AudioSession() : impl_(new Impl) {}

AudioSession& AudioSession::shared() {
  static AudioSession* session = new AudioSession;  // lives for the process
  return *session;
}

int AudioSession::addInterruptionListener(InterruptionListener listener) {
  std::lock_guard<std::mutex> g(impl_->m);
  int id = impl_->nextId++;
  impl_->interruption[id] = std::move(listener);
  return id;
}

void AudioSession::removeInterruptionListener(int id) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->interruption.erase(id);
}

int AudioSession::addRouteChangeListener(RouteChangeListener listener) {
  std::lock_guard<std::mutex> g(impl_->m);
  int id = impl_->nextId++;
  impl_->route[id] = std::move(listener);
  return id;
}

void AudioSession::removeRouteChangeListener(int id) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->route.erase(id);
}

void AudioSession::setCategory(std::string category) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->category = std::move(category);
}

std::string AudioSession::category() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->category;
}

void AudioSession::setActive(bool active) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->active = active;
}

bool AudioSession::isActive() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->active;
}

void AudioSession::beginInterruption() {
  std::map<int, InterruptionListener> ls;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    // Calling from a copy lets a listener add or remove listeners without deadlocking on the
    // non-recursive mutex. One removed after the copy is taken still receives this event.
    ls = impl_->interruption;
  }
  for (auto& [id, l] : ls) l(kAudioSessionBeginInterruption);
}

void AudioSession::endInterruption() {
  std::map<int, InterruptionListener> ls;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    ls = impl_->interruption;
  }
  for (auto& [id, l] : ls) l(kAudioSessionEndInterruption);
}

void AudioSession::changeRoute(std::int32_t reason) {
  std::map<int, RouteChangeListener> ls;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    ls = impl_->route;
  }
  for (auto& [id, l] : ls) l(reason);
}

std::string AudioSession::audioRoute() const {
  std::lock_guard<std::mutex> g(impl_->m);
  // The speaker override hides the device route without erasing it, so clearing the override
  // brings the device route back.
  if (impl_->routeOverride == kAudioSessionOverrideAudioRoute_Speaker) return kAudioRouteSpeakerAndMicrophone;
  return impl_->deviceRoute;
}

void AudioSession::overrideAudioRoute(std::uint32_t route) {
  std::lock_guard<std::mutex> g(impl_->m);
  // Values other than the speaker constant are stored as no override.
  impl_->routeOverride = route == kAudioSessionOverrideAudioRoute_Speaker ? route : kAudioSessionOverrideAudioRoute_None;
}

std::uint32_t AudioSession::audioRouteOverride() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->routeOverride;
}

void AudioSession::connectHeadset(std::string routeName) {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->deviceRoute = std::move(routeName);
    // A route change drops the speaker override, so audioRoute() reports the new device at once.
    impl_->routeOverride = kAudioSessionOverrideAudioRoute_None;
  }
  // The lock must be released by now, because changeRoute takes the same mutex.
  changeRoute(kAudioSessionRouteChangeReason_NewDeviceAvailable);
}

void AudioSession::disconnectHeadset() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->deviceRoute = kAudioRouteReceiverAndMicrophone;
    impl_->routeOverride = kAudioSessionOverrideAudioRoute_None;
  }
  changeRoute(kAudioSessionRouteChangeReason_OldDeviceUnavailable);
}

}  // namespace pf::media
