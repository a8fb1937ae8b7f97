/*
 * Plays one audio file at a time by streaming its packets from an AudioFile into an AudioQueue.
 * load opens the file and makeQueue builds a queue that starts at a given packet; after that the
 * queue's buffer callback calls fill, which reads the next packets and queues the buffer again. A
 * seek or a new file replaces the whole queue, and a generation number tells late callbacks of the
 * old one apart. One recursive mutex guards the state, since these helpers call each other while
 * holding it. Observers are called through performOnMainThread, from copies taken under the mutex.
 */
#include "pf/media/AVPlayer.h"

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "pf/core/MainThread.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioQueue.h"

namespace pf::media {

namespace {
constexpr int kBuffers = 3;
constexpr std::uint32_t kBufferBytes = 65536;
// Upper limit of one read. With 1152 frames per packet at 44100 Hz, 64 packets are about 1.67 s,
// so three full buffers hold about 5 s.
constexpr std::uint32_t kPacketsPerRead = 64;
}  // namespace

struct AVPlayer::Impl {
  mutable std::recursive_mutex m;
  std::unique_ptr<AudioFile> file;
  std::shared_ptr<AudioQueue> queue;
  std::vector<AudioQueueBuffer*> buffers;
  std::int64_t nextPacket = 0;
  // Position in the file, in seconds, at which the current queue begins; the queue counts its own
  // time from zero.
  double startTime = 0;
  // Position reported while the queue gives no time: set by a seek, a pause or reaching the end.
  double lastTime = 0;
  float rate = 0;
  bool ended = false;     // every packet was queued
  bool finished = false;  // and has played
  // Raised by each makeQueue; callbacks carry the number they were made with and do nothing once
  // it differs.
  int generation = 0;
  Status status = Status::Unknown;
  int errorCode = 0;
  // Shared by both observer maps, so an id is never used in both.
  int nextId = 1;
  std::map<int, Observer> observers;
  std::map<int, EndObserver> endObservers;
};

AVPlayer::AVPlayer() : impl_(std::make_unique<Impl>()) {}

AVPlayer::~AVPlayer() {
  if (impl_->queue) impl_->queue->dispose(true);
}

struct AVPlayerAccess {
  static void deliverKeyPath(AVPlayer& player, const std::string& keyPath) {
    // Calling from a copy lets an observer add or remove observers without upsetting the loop. One
    // removed during the delivery may still be called this once.
    std::map<int, AVPlayer::Observer> observers;
    {
      std::lock_guard<std::recursive_mutex> g(player.impl_->m);
      observers = player.impl_->observers;
    }
    for (auto& [id, o] : observers) o(player, keyPath);
  }

  static void notify(const std::shared_ptr<AVPlayer>& player, std::string keyPath) {
    std::weak_ptr<AVPlayer> weak = player;
    pf::core::performOnMainThread([weak, keyPath] {
      if (auto self = weak.lock()) deliverKeyPath(*self, keyPath);
    });
  }

  static void fill(const std::shared_ptr<AVPlayer>& self, AudioQueueBuffer* buffer, int generation) {
    AVPlayer::Impl& d = *self->impl_;
    std::lock_guard<std::recursive_mutex> g(d.m);
    // A buffer of a replaced queue must not reach the new one, nor advance its nextPacket.
    if (generation != d.generation || !d.queue || !d.file || d.ended) return;
    std::vector<AudioStreamPacketDescription> descs(kPacketsPerRead);
    // In: the most packets wanted; out: the number read, where 0 is taken as the end of the file.
    std::uint32_t packets = kPacketsPerRead;
    std::uint32_t bytes = 0;
    d.file->readPackets(d.nextPacket, packets, buffer->audioData, buffer->audioDataBytesCapacity, bytes, descs.data());
    if (packets == 0) {
      d.ended = true;
      // Not immediate, so the buffers already queued play out; ran then hears the queue stop.
      d.queue->stop(false);
      return;
    }
    d.nextPacket += packets;
    buffer->audioDataByteSize = bytes;
    d.queue->enqueueBuffer(buffer, packets, descs.data());
  }

  static void ran(const std::shared_ptr<AVPlayer>& self, AudioQueue& queue, int generation) {
    AVPlayer::Impl& d = *self->impl_;
    {
      std::lock_guard<std::recursive_mutex> g(d.m);
      // The listener hears starts as well as stops. Only a stop after the last packet was queued
      // counts as having played to the end.
      if (generation != d.generation || !d.ended || queue.isRunning()) return;
      d.lastTime = d.file ? d.file->duration() : d.lastTime;
      d.rate = 0;
      d.finished = true;
    }
    std::weak_ptr<AVPlayer> weak = self;
    pf::core::performOnMainThread([weak] {
      auto s = weak.lock();
      if (!s) return;
      std::map<int, AVPlayer::EndObserver> ends;
      {
        std::lock_guard<std::recursive_mutex> g(s->impl_->m);
        ends = s->impl_->endObservers;
      }
      for (auto& [id, o] : ends) o(*s);
      deliverKeyPath(*s, "rate");
    });
  }

  // Makes a new queue starting at `packet`; started when the rate is 1.
  static void makeQueue(const std::shared_ptr<AVPlayer>& self, std::int64_t packet) {
    AVPlayer::Impl& d = *self->impl_;
    std::lock_guard<std::recursive_mutex> g(d.m);
    if (d.queue) d.queue->dispose(true);
    d.queue.reset();
    d.buffers.clear();
    // Raised even when there is no file, so callbacks of the disposed queue are ignored in that
    // case too.
    int gen = ++d.generation;
    if (!d.file) return;
    d.nextPacket = packet;
    d.ended = false;
    d.finished = false;
    const auto& f = d.file->dataFormat();
    // Packet 382 at 1152 frames and 44100 Hz starts at about 9.979 s.
    d.startTime = static_cast<double>(packet) * f.framesPerPacket / f.sampleRate;
    d.lastTime = d.startTime;
    std::weak_ptr<AVPlayer> weak = self;
    std::shared_ptr<AudioQueue> q;
    // The callbacks hold the player weakly: it owns the queue, and a strong pointer here would
    // keep both alive for good. On failure d.queue stays null, which the other methods check for.
    if (AudioQueue::newOutput(f, [weak, gen](AudioQueue&, AudioQueueBuffer* b) {
          if (auto s = weak.lock()) fill(s, b, gen);
        }, q) != kAudioOK)
      return;
    d.queue = q;
    q->addIsRunningListener([weak, gen](AudioQueue& queue) {
      if (auto s = weak.lock()) ran(s, queue, gen);
    });
    // A short file may end before all buffers are used: with 100 packets, reads of 64 and 36 leave
    // none for the third, which sets ended and leaves the loop.
    for (int i = 0; i < kBuffers; ++i) {
      AudioQueueBuffer* b = nullptr;
      if (q->allocateBuffer(kBufferBytes, b) != kAudioOK) break;
      d.buffers.push_back(b);
      fill(self, b, gen);
      if (d.ended) break;
    }
    if (d.rate > 0) start(d);
  }

  // Needs the mutex held and a queue present. The stop asked for by fill may have come before this
  // start, so it is asked for again.
  static void start(AVPlayer::Impl& d) {
    d.queue->start();
    if (d.ended) d.queue->stop(false);  // the last packets are queued already
  }

  static void load(const std::shared_ptr<AVPlayer>& self, const std::string& url) {
    AVPlayer::Impl& d = *self->impl_;
    std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    {
      std::lock_guard<std::recursive_mutex> g(d.m);
      d.file.reset();
      std::unique_ptr<AudioFile> file;
      if (AudioFile::openForReading(path, file) == kAudioOK) {
        d.file = std::move(file);
        d.status = Status::ReadyToPlay;
        d.errorCode = 0;
      } else {
        d.status = Status::Failed;
        d.errorCode = kAVErrorUnknown;
      }
      // Done under the same lock as the file change, so a waiting fill finds its generation
      // outdated instead of reading the new file at the old position. The rate is kept: a player
      // at rate 1 starts the new file at once.
      makeQueue(self, 0);
    }
    notify(self, "status");
    if (d.status == Status::Failed)
      notify(self, "currentItem.error");
    else
      notify(self, "currentItem.asset.duration");
  }
  using Status = AVPlayer::Status;
};

std::shared_ptr<AVPlayer> AVPlayer::playerWithURL(const std::string& url) {
  // Loading waits until a shared_ptr owns the player, because the queue callbacks need weak
  // pointers to it.
  auto p = std::make_shared<AVPlayer>();
  AVPlayerAccess::load(p, url);
  return p;
}

void AVPlayer::replaceCurrentItemWithURL(const std::string& url) { AVPlayerAccess::load(shared_from_this(), url); }

void AVPlayer::play() { setRate(1); }
void AVPlayer::pause() { setRate(0); }

float AVPlayer::rate() const {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  return impl_->rate;
}

void AVPlayer::setRate(float rate) {
  // Only two speeds exist: 0.5 or 2 becomes 1, and zero or less becomes 0.
  rate = rate > 0 ? 1.0f : 0.0f;
  {
    std::lock_guard<std::recursive_mutex> g(impl_->m);
    if (rate == impl_->rate) return;
    impl_->rate = rate;
    if (impl_->queue) {
      if (rate > 0 && impl_->finished) {
        // played to the end: stays at the end until a seek
      } else if (rate > 0) {
        AVPlayerAccess::start(*impl_);
      } else {
        // Read before pausing, so that currentTime has a position to fall back on if the paused
        // queue reports none.
        impl_->lastTime = currentTime();
        impl_->queue->pause();
      }
    }
  }
  AVPlayerAccess::notify(shared_from_this(), "rate");
}

double AVPlayer::currentTime() const {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  double sample = 0;
  if (impl_->queue && impl_->file && impl_->queue->currentTime(sample) == kAudioOK)
    return impl_->startTime + sample / impl_->file->dataFormat().sampleRate;
  return impl_->lastTime;
}

void AVPlayer::seekToTime(double seconds) {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  if (!impl_->file) return;
  const auto& f = impl_->file->dataFormat();
  double packetDuration = f.framesPerPacket / f.sampleRate;
  // Rounds down to a packet start: 10 s at 1152 frames and 44100 Hz is packet 382.8, so playback
  // resumes from 382, slightly early. Negative times go to 0, and times past the end to the packet
  // count, where nothing is left to read.
  auto packet = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) / packetDuration));
  auto count = static_cast<std::int64_t>(impl_->file->audioDataPacketCount());
  if (packet > count) packet = count;
  AVPlayerAccess::makeQueue(shared_from_this(), packet);
}

AVPlayer::Status AVPlayer::status() const {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  return impl_->status;
}

int AVPlayer::currentItemErrorCode() const {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  return impl_->errorCode;
}

double AVPlayer::currentItemDuration() const {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  return impl_->file ? impl_->file->duration() : 0;
}

int AVPlayer::addObserver(Observer observer) {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  int id = impl_->nextId++;
  impl_->observers[id] = std::move(observer);
  return id;
}

void AVPlayer::removeObserver(int id) {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  impl_->observers.erase(id);
}

int AVPlayer::addDidPlayToEndObserver(EndObserver observer) {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  int id = impl_->nextId++;
  impl_->endObservers[id] = std::move(observer);
  return id;
}

void AVPlayer::removeDidPlayToEndObserver(int id) {
  std::lock_guard<std::recursive_mutex> g(impl_->m);
  impl_->endObservers.erase(id);
}

}  // namespace pf::media
