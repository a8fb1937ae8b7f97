#pragma once
// Parts the PCM input and output queues share: the buffers a queue hands out
// (their bytes live as long as the queue) and its running listeners by id.
// Callers hold the queue's own lock.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pf/media/AudioFormat.h"
#include "pf/media/AudioQueue.h"

namespace pf::media {

class QueueBufferPool {
 public:
  AudioStatus allocate(std::uint32_t capacity, AudioQueueBuffer*& out) {
    out = nullptr;
    if (capacity < 2) return kAudioQueueBufferTooSmall;
    auto bytes = std::make_unique<std::vector<std::uint8_t>>(capacity);
    auto b = std::make_unique<AudioQueueBuffer>();
    b->audioDataBytesCapacity = capacity;
    b->audioData = bytes->data();
    out = b.get();
    storage_.push_back(std::move(bytes));
    buffers_.push_back(std::move(b));
    return kAudioOK;
  }

  bool owns(const AudioQueueBuffer* b) const {
    return std::any_of(buffers_.begin(), buffers_.end(), [b](const auto& p) { return p.get() == b; });
  }

 private:
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> storage_;
  std::vector<std::unique_ptr<AudioQueueBuffer>> buffers_;
};

template <class Listener>
class ListenerTable {
 public:
  int add(Listener listener) {
    const int id = next_++;
    listeners_[id] = std::move(listener);
    return id;
  }
  void remove(int id) { listeners_.erase(id); }
  void clear() { listeners_.clear(); }
  // A copy to call without the queue's lock.
  std::map<int, Listener> snapshot() const { return listeners_; }

 private:
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

}  // namespace pf::media
