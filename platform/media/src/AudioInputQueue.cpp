/*
 * Records from a simulated microphone into buffers the client supplies. A repeating timer on the
 * queue's own thread works out how many samples are due, draws them from the source, fills the
 * queued buffers in order and returns each full one through the callback. `m` guards the state and
 * `delivery` is held for a whole tick; where both are held, `delivery` is taken first. Callbacks
 * and listeners run without `m`, so they can call back into the queue.
 */
#include "pf/media/AudioInputQueue.h"

#include "QueueParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"

namespace pf::media {

namespace {

std::mutex gSourceMutex;
std::string gSource;
bool gSourceSet = false;

constexpr double kInputTick = 0.02;
constexpr double kPi = 3.14159265358979323846;

// The stand-in microphone.
class Source {
 public:
  // What follows the prefix is a frequency in hertz for "tone:" and a path for "pcm:". Any other
  // setting leaves the source silent, and a file that cannot be opened reads as silence too.
  Source(const std::string& setting, double rate) : rate_(rate) {
    if (setting.rfind("tone:", 0) == 0) {
      kind_ = Kind::Tone;
      hz_ = std::atof(setting.c_str() + 5);
    } else if (setting.rfind("pcm:", 0) == 0) {
      kind_ = Kind::File;
      file_ = std::fopen(setting.c_str() + 4, "rb");
      if (file_) {
        // A file that starts with RIFF has a fixed 44 bytes skipped as its header; other files are
        // taken as raw samples from the first byte.
        char head[4] = {};
        if (std::fread(head, 1, 4, file_) == 4 && std::memcmp(head, "RIFF", 4) == 0)
          std::fseek(file_, 44, SEEK_SET);
        else
          std::fseek(file_, 0, SEEK_SET);
      }
    }
  }
  ~Source() {
    if (file_) std::fclose(file_);
  }
  void read(std::int16_t* out, std::size_t n) {
    switch (kind_) {
      case Kind::Tone:
        // index_ runs on across calls, so the tone has no phase jump between ticks.
        for (std::size_t i = 0; i < n; ++i, ++index_)
          out[i] = static_cast<std::int16_t>(16384.0 * std::sin(2 * kPi * hz_ * static_cast<double>(index_) / rate_));
        return;
      case Kind::File: {
        std::size_t got = 0;
        if (file_) {
          // Samples are read as 16-bit little-endian whatever the host's order: the bytes 0x34
          // 0x12 give 0x1234.
          unsigned char bytes[2];
          while (got < n && std::fread(bytes, 1, 2, file_) == 2)
            out[got++] = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
        }
        // Past the end of the file the rest is silence; the file is not started over.
        std::fill(out + got, out + n, 0);
        return;
      }
      case Kind::Silence:
        std::fill(out, out + n, 0);
        return;
    }
  }

 private:
  enum class Kind { Tone, File, Silence } kind_ = Kind::Silence;
  double rate_;
  double hz_ = 0;
  std::int64_t index_ = 0;
  FILE* file_ = nullptr;
};

}  // namespace

struct AudioInputQueue::Impl {
  mutable std::mutex m;        // state
  std::recursive_mutex delivery;  // held while a tick records and calls back
  AudioStreamBasicDescription format;
  BufferCallback callback;
  ListenerTable<RunningListener> listeners;
  QueueBufferPool pool;
  // Points to buffers held by `pool`. The front one is being filled; those behind it are still
  // empty.
  std::deque<AudioQueueBuffer*> queued;
  std::unique_ptr<Source> source;
  std::shared_ptr<pf::core::Thread> thread;
  std::shared_ptr<pf::core::Timer> timer;
  bool disposed = false;
  bool running = false;
  bool metering = false;
  double startMono = 0;
  std::int64_t framesDone = 0;
  std::vector<std::int16_t> scratch;
  AudioQueueLevelMeterState level;

  bool owns(const AudioQueueBuffer* b) const { return pool.owns(b); }

  // On the queue's thread.
  void tick(AudioInputQueue& self) {
    std::lock_guard<std::recursive_mutex> d(delivery);
    std::int64_t frames = 0;
    {
      std::lock_guard<std::mutex> g(m);
      if (!running) return;
      // Counted from the start time and not per tick, so late or uneven ticks do not add up to
      // drift. At 8000 Hz a tick at 0.02 s finds 160 frames due; if the next comes at 0.05 s, 400
      // are due and it records the missing 240. The small constant keeps a product just below a
      // whole number from losing a frame.
      auto due = static_cast<std::int64_t>(std::floor((pf::core::monotonicNow() - startMono) * format.sampleRate + 1e-6));
      frames = due - framesDone;
      if (frames <= 0) return;
      // Moved on before a buffer is found, so samples lost for want of one are not recorded later.
      framesDone = due;
    }
    scratch.resize(static_cast<std::size_t>(frames));
    source->read(scratch.data(), scratch.size());
    measure(scratch.data(), scratch.size());
    std::size_t at = 0;
    while (at < scratch.size()) {
      AudioQueueBuffer* b = nullptr;
      {
        std::lock_guard<std::mutex> g(m);
        // Tested on each round, because the callback runs unlocked and may have stopped the queue
        // or enqueued another buffer.
        if (!running || queued.empty()) return;  // no buffer: the samples are lost
        b = queued.front();
        // Room is counted in whole samples. A capacity of 5 bytes takes two samples, and the test
        // below then treats the buffer as full at 4 bytes.
        std::size_t room = (b->audioDataBytesCapacity - b->audioDataByteSize) / 2;
        std::size_t n = std::min(room, scratch.size() - at);
        std::memcpy(b->audioData + b->audioDataByteSize, scratch.data() + at, n * 2);
        b->audioDataByteSize += static_cast<std::uint32_t>(n * 2);
        at += n;
        if (b->audioDataByteSize + 2 > b->audioDataBytesCapacity) {
          queued.pop_front();
        } else {
          b = nullptr;
        }
      }
      // `m` is free here, so the callback can enqueue the same buffer again at once. The last
      // argument is the frame count, at two bytes per mono sample.
      if (b) callback(self, b, b->audioDataByteSize / 2);
    }
  }

  // Computes root mean square and peak as fractions of 32768; a tone of amplitude 16384 gives a
  // peak of about 0.5 and an average of about 0.35. Widening to int before abs lets -32768 come
  // out as 32768. The caller must not hold `m`, which is taken here.
  void measure(const std::int16_t* s, std::size_t n) {
    double sum = 0;
    int peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += static_cast<double>(s[i]) * s[i];
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    std::lock_guard<std::mutex> g(m);
    if (!metering || n == 0) return;
    level.averagePower = static_cast<float>(std::sqrt(sum / static_cast<double>(n)) / 32768.0);
    level.peakPower = static_cast<float>(peak / 32768.0);
  }

  // Works on a copy of the table, so a listener can add or remove listeners or query the queue
  // without a deadlock.
  void notify(AudioInputQueue& self) {
    std::map<int, RunningListener> ls;
    {
      std::lock_guard<std::mutex> g(m);
      ls = listeners.snapshot();
    }
    for (auto& [id, l] : ls) l(self);
  }
};

AudioInputQueue::AudioInputQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioInputQueue::~AudioInputQueue() {
  {
    // Cleared first, so that the stop inside dispose does not hand listeners a queue that is being
    // destroyed.
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->listeners.clear();
  }
  dispose();
}

// Applies to queues created afterwards, since newInput reads the setting once.
void AudioInputQueue::setSourceSetting(std::string setting) {
  std::lock_guard<std::mutex> g(gSourceMutex);
  gSource = std::move(setting);
  gSourceSet = true;
}

// A value from setSourceSetting wins over the NR_AUDIO_INPUT environment variable; without either,
// the source is a 440 Hz tone.
std::string AudioInputQueue::sourceSetting() {
  std::lock_guard<std::mutex> g(gSourceMutex);
  if (gSourceSet) return gSource;
  const char* env = std::getenv("NR_AUDIO_INPUT");
  return env && *env ? env : "tone:440";
}

AudioStatus AudioInputQueue::newInput(const AudioStreamBasicDescription& format, BufferCallback callback,
                                      std::shared_ptr<AudioInputQueue>& out) {
  out.reset();
  if (format.formatID != kAudioFormatLinearPCM || format.channelsPerFrame != 1 || format.bitsPerChannel != 16 ||
      format.sampleRate < 1 || !callback)
    return kAudioParamError;
  auto impl = std::make_shared<Impl>();
  impl->format = format;
  impl->callback = std::move(callback);
  impl->source = std::make_unique<Source>(sourceSetting(), format.sampleRate);
  // The thread turns its run loop until the queue is disposed.
  auto ready = std::make_shared<std::promise<void>>();
  auto started = ready->get_future();
  impl->thread = pf::core::Thread::start("audio input", [ready] {
    auto loop = pf::core::RunLoop::current();
    loop->perform([ready] { ready->set_value(); });
    loop->run();
  });
  // Waits until the run loop has performed its first task, so that start and dispose find a loop
  // that is already turning.
  started.wait();
  out = std::make_shared<AudioInputQueue>(impl);
  return kAudioOK;
}

int AudioInputQueue::addIsRunningListener(RunningListener listener) {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->listeners.add(std::move(listener));
}

void AudioInputQueue::removeIsRunningListener(int id) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->listeners.remove(id);
}

bool AudioInputQueue::isRunning() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->running;
}

AudioStatus AudioInputQueue::allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out) {
  out = nullptr;
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  return impl_->pool.allocate(capacity, out);
}

AudioStatus AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (!impl_->owns(buffer)) return kAudioQueueInvalidBuffer;
  // tick appends after the bytes already counted, so a reused buffer must begin at 0.
  buffer->audioDataByteSize = 0;
  impl_->queued.push_back(buffer);
  return kAudioOK;
}

AudioStatus AudioInputQueue::start() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->disposed) return kAudioQueueDisposed;
    if (impl_->running) return kAudioOK;
    impl_->running = true;
    // The start time and the frame count are reset together, because tick subtracts one from what
    // the other yields.
    impl_->startMono = pf::core::monotonicNow();
    impl_->framesDone = 0;
    // Impl owns the timer, so strong references in its function would keep the queue alive through
    // its own timer.
    std::weak_ptr<Impl> weakImpl = impl_;
    std::weak_ptr<AudioInputQueue> weakSelf = weak_from_this();
    impl_->timer = pf::core::Timer::create(kInputTick, true, [weakImpl, weakSelf](pf::core::Timer&) {
      auto impl = weakImpl.lock();
      auto self = weakSelf.lock();
      if (impl && self) impl->tick(*self);
    });
    impl_->thread->runLoop()->addTimer(impl_->timer);
  }
  impl_->notify(*this);
  return kAudioOK;
}

// Without `immediate`, a partly filled front buffer goes to the callback with the frames it has.
// With it, that buffer leaves the queue undelivered. Empty buffers stay queued for the next start.
AudioStatus AudioInputQueue::stop(bool immediate) {
  AudioQueueBuffer* partial = nullptr;
  {
    // This lock must end before the wait for `delivery` below: a tick takes `m` while holding
    // `delivery`, so waiting with `m` held would deadlock.
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->disposed) return kAudioQueueDisposed;
    if (!impl_->running) return kAudioOK;
    impl_->running = false;
    if (impl_->timer) impl_->timer->invalidate();
    impl_->timer.reset();
  }
  // Waits for a tick in progress (a callback on the queue's thread may stop
  // its own queue: the lock is recursive).
  std::lock_guard<std::recursive_mutex> d(impl_->delivery);
  {
    std::lock_guard<std::mutex> g(impl_->m);
    if (!impl_->queued.empty() && impl_->queued.front()->audioDataByteSize > 0) {
      partial = impl_->queued.front();
      impl_->queued.pop_front();
    }
    if (immediate) partial = nullptr;
  }
  if (partial) impl_->callback(*this, partial, partial->audioDataByteSize / 2);
  impl_->notify(*this);
  return kAudioOK;
}

AudioStatus AudioInputQueue::dispose() {
  // Takes `m` itself, so it has to come before the lock. If the queue was running, its listeners
  // are told here, before they are cleared.
  stop(true);
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  impl_->disposed = true;
  // Forgets the order of the buffers but leaves the pool that holds them alone.
  impl_->queued.clear();
  impl_->listeners.clear();
  if (impl_->thread) impl_->thread->runLoop()->stop();
  return kAudioOK;
}

AudioStatus AudioInputQueue::setLevelMetering(bool enabled) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  impl_->metering = enabled;
  // Keeps old values from showing up when metering is switched on again before the next tick.
  if (!enabled) impl_->level = {};
  return kAudioOK;
}

AudioStatus AudioInputQueue::currentLevelMeter(std::vector<AudioQueueLevelMeterState>& out) const {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (!impl_->metering) return kAudioParamError;
  // One entry, for the single channel that newInput accepts.
  out.assign(1, impl_->level);
  return kAudioOK;
}

}  // namespace pf::media
