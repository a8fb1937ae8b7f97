#include "logic/NRUnreadMentionSource.h"

#include <mutex>
#include <utility>

namespace {

std::mutex sourceMutex;
std::shared_ptr<NRUnreadMentionSource>& sourceSlot() {
  static std::shared_ptr<NRUnreadMentionSource> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRUnreadMentionSource> NRUnreadMentionSource::shared() {
  std::lock_guard<std::mutex> g(sourceMutex);
  return sourceSlot();
}

std::shared_ptr<NRUnreadMentionSource> NRUnreadMentionSource::setShared(std::shared_ptr<NRUnreadMentionSource> source) {
  std::lock_guard<std::mutex> g(sourceMutex);
  return std::exchange(sourceSlot(), std::move(source));
}
