/*
 * Plays 16-bit PCM buffers against the monotonic clock, without an audio device: samples go to a
 * WAV file or are dropped. A client allocates, fills and enqueues buffers; a repeating timer on
 * the creating thread's run loop takes out as many samples as the elapsed time calls for and hands
 * emptied buffers back through the callback. start() and finish() mark the two ends of a run and
 * tell the listeners. One mutex guards the state and is released before callbacks and listeners
 * run, so they may call the queue again.
 */
#include "pf/media/PcmOutputQueue.h"

#include "QueueParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/media/AudioSink.h"

namespace pf::media {

namespace {

constexpr double kOutputTick = 0.02;

// Lowest byte first, whatever the host's order: 44100 (0xAC44) is stored as 44 AC 00 00.
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

void wavHeader(unsigned char* h, int rate, int channels, std::uint32_t dataBytes) {
  std::memset(h, 0, 44);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes, so it is the 44-byte header less 8, plus the
  // data.
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  h[20] = 1;
  h[22] = static_cast<unsigned char>(channels);
  put32(h + 24, static_cast<std::uint32_t>(rate));
  put32(h + 28, static_cast<std::uint32_t>(rate * channels * 2));
  h[32] = static_cast<unsigned char>(channels * 2);
  h[34] = 16;
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

// Appends to a 16-bit PCM WAV file of the same format (else replaces it);
// the header is whole after every write.
class WavFile {
 public:
  WavFile(const std::string& path, int rate, int channels) : rate_(rate), channels_(channels) {
    unsigned char want[44];
    wavHeader(want, rate, channels, 0);
    if ((f_ = std::fopen(path.c_str(), "r+b"))) {
      unsigned char have[44];
      // Bytes 4 to 7 and 40 to 43 hold sizes that grow with the file, so only the leading tag and
      // bytes 8 to 39, which include the format, must match.
      if (std::fread(have, 1, 44, f_) == 44 && std::memcmp(have, want, 4) == 0 &&
          std::memcmp(have + 8, want + 8, 32) == 0) {
        // The seek also satisfies stdio, which wants a repositioning between a read and a write on
        // a stream opened for update.
        std::fseek(f_, 0, SEEK_END);
        return;
      }
      std::fclose(f_);
    }
    if ((f_ = std::fopen(path.c_str(), "w+b"))) {
      std::fwrite(want, 1, 44, f_);
      std::fflush(f_);
    }
  }
  ~WavFile() {
    if (f_) std::fclose(f_);
  }
  void write(const std::int16_t* s, std::size_t n) {
    if (!f_ || n == 0) return;
    std::fwrite(s, 2, n, f_);
    std::fflush(f_);
    // The position is at the end of the file here, so it equals the file's size; less the 44
    // header bytes it is the data size.
    long size = std::ftell(f_);
    unsigned char h[44];
    wavHeader(h, rate_, channels_, static_cast<std::uint32_t>(size - 44));
    std::fseek(f_, 0, SEEK_SET);
    std::fwrite(h, 1, 44, f_);
    std::fseek(f_, 0, SEEK_END);
    std::fflush(f_);
  }

 private:
  FILE* f_ = nullptr;
  int rate_;
  int channels_;
};

struct Queued {
  AudioQueueBuffer* buffer = nullptr;
  std::uint32_t offset = 0;
};

}  // namespace

// m guards the changing fields. callback and loop are set by newOutput before the queue is handed
// out and are not changed later, so tick calls the callback without the lock.
struct PcmOutputQueue::Impl {
  mutable std::mutex m;
  AudioStreamBasicDescription format;
  BufferCallback callback;
  ListenerTable<RunningListener> listeners;
  QueueBufferPool pool;
  std::deque<Queued> queued;
  std::shared_ptr<pf::core::RunLoop> loop;
  std::shared_ptr<pf::core::Timer> timer;
  std::unique_ptr<WavFile> wav;
  std::string kind = "null";
  bool disposed = false;
  bool running = false;
  bool draining = false;
  float volume = 1.0f;
  double startMono = 0;
  std::int64_t framesDone = 0;
  std::int64_t framesPlayed = 0;
  std::vector<std::int16_t> scratch;

  bool owns(const AudioQueueBuffer* b) const { return pool.owns(b); }

  std::map<int, RunningListener> listenerCopy() {
    std::lock_guard<std::mutex> g(m);
    return listeners.snapshot();
  }

  // On the loop: plays what is due, completes emptied buffers, ends a drain.
  void tick(PcmOutputQueue& self) {
    std::vector<AudioQueueBuffer*> done;
    bool ended = false;
    {
      std::lock_guard<std::mutex> g(m);
      if (!running) return;
      const std::size_t channels = format.channelsPerFrame;
      // Counted from the start of the run, not from the last tick, so a late tick catches up and
      // rounding does not add up. The 1e-6 keeps a product just under a whole frame from losing
      // that frame: 0.02 s at 44100 Hz is to give 882, not 881.
      auto due = static_cast<std::int64_t>(std::floor((pf::core::monotonicNow() - startMono) * format.sampleRate + 1e-6));
      auto frames = due - framesDone;
      if (frames <= 0) return;
      // Moves on even when the queue runs dry, so time without data is not made up by a burst
      // later; framesPlayed counts only what buffers supplied.
      framesDone = due;
      scratch.clear();
      std::size_t want = static_cast<std::size_t>(frames) * channels;
      while (scratch.size() < want && !queued.empty()) {
        Queued& q = queued.front();
        std::size_t left = (q.buffer->audioDataByteSize - q.offset) / 2;
        std::size_t n = std::min(left, want - scratch.size());
        const auto* src = reinterpret_cast<const std::int16_t*>(q.buffer->audioData + q.offset);
        for (std::size_t i = 0; i < n; ++i)
          scratch.push_back(static_cast<std::int16_t>(std::lround(src[i] * static_cast<double>(volume))));
        q.offset += static_cast<std::uint32_t>(n * 2);
        // One odd byte left over is no sample, so the buffer counts as emptied: with 5 bytes, n is
        // 2, offset becomes 4 and 4 + 1 >= 5.
        if (q.offset + 1 >= q.buffer->audioDataByteSize) {
          done.push_back(q.buffer);
          queued.pop_front();
        }
      }
      framesPlayed += static_cast<std::int64_t>(scratch.size() / channels);
      if (wav) wav->write(scratch.data(), scratch.size());
      // A drain does not end here in the tick that empties the last buffer: its callback may
      // enqueue more, so the test is repeated after the callbacks.
      if (queued.empty() && draining && done.empty()) ended = true;
    }
    for (auto* b : done) callback(self, b);
    if (!done.empty()) {
      std::lock_guard<std::mutex> g(m);
      if (running && queued.empty() && draining) ended = true;
    }
    if (ended) finish(self);
  }

  // Reached from tick and from the block that stop() posts; the running check lets only the first
  // of them end the run, so listeners are not told twice. running is cleared before they are
  // called.
  void finish(PcmOutputQueue& self) {
    {
      std::lock_guard<std::mutex> g(m);
      if (!running) return;
      running = false;
      draining = false;
      if (timer) timer->invalidate();
      timer.reset();
    }
    for (auto& [id, l] : listenerCopy()) l(self);
  }
};

PcmOutputQueue::PcmOutputQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

PcmOutputQueue::~PcmOutputQueue() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->listeners.clear();
  }
  dispose();
}

AudioStatus PcmOutputQueue::newOutput(const AudioStreamBasicDescription& format, BufferCallback callback,
                                      std::shared_ptr<PcmOutputQueue>& out) {
  out.reset();
  if (format.formatID != kAudioFormatLinearPCM || format.bitsPerChannel != 16 || format.channelsPerFrame < 1 ||
      format.channelsPerFrame > 2 || format.sampleRate < 1 || !callback)
    return kAudioParamError;
  auto impl = std::make_shared<Impl>();
  impl->format = format;
  impl->callback = std::move(callback);
  // The timer and an immediate stop both use this loop, so the thread that creates the queue has
  // to turn it for playback to advance.
  impl->loop = pf::core::RunLoop::current();
  std::string s = AudioSink::setting();
  if (s.rfind("wav:", 0) == 0 && s.size() > 4) {
    impl->wav = std::make_unique<WavFile>(s.substr(4), static_cast<int>(format.sampleRate),
                                          static_cast<int>(format.channelsPerFrame));
    impl->kind = "wav";
  }
  out = std::make_shared<PcmOutputQueue>(impl);
  return kAudioOK;
}

int PcmOutputQueue::addIsRunningListener(RunningListener listener) {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->listeners.add(std::move(listener));
}

void PcmOutputQueue::removeIsRunningListener(int id) {
  std::lock_guard<std::mutex> g(impl_->m);
  impl_->listeners.remove(id);
}

bool PcmOutputQueue::isRunning() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->running;
}

AudioStatus PcmOutputQueue::allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out) {
  out = nullptr;
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  return impl_->pool.allocate(capacity, out);
}

AudioStatus PcmOutputQueue::enqueueBuffer(AudioQueueBuffer* buffer) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (!impl_->owns(buffer)) return kAudioQueueInvalidBuffer;
  if (buffer->audioDataByteSize < 2 || buffer->audioDataByteSize > buffer->audioDataBytesCapacity)
    return kAudioQueueBufferEmpty;
  impl_->queued.push_back({buffer, 0});
  return kAudioOK;
}

AudioStatus PcmOutputQueue::setVolume(float volume) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(volume >= 0.0f && volume <= 1.0f)) return kAudioParamError;
  impl_->volume = volume;
  return kAudioOK;
}

AudioStatus PcmOutputQueue::start() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->disposed) return kAudioQueueDisposed;
    if (impl_->running) return kAudioOK;
    impl_->running = true;
    impl_->startMono = pf::core::monotonicNow();
    impl_->framesDone = 0;
    // Weak references, so that the timer does not keep the queue alive.
    std::weak_ptr<Impl> weakImpl = impl_;
    std::weak_ptr<PcmOutputQueue> weakSelf = weak_from_this();
    impl_->timer = pf::core::Timer::create(kOutputTick, true, [weakImpl, weakSelf](pf::core::Timer&) {
      auto impl = weakImpl.lock();
      auto self = weakSelf.lock();
      if (impl && self) impl->tick(*self);
    });
    impl_->loop->addTimer(impl_->timer);
  }
  for (auto& [id, l] : impl_->listenerCopy()) l(*this);
  return kAudioOK;
}

AudioStatus PcmOutputQueue::stop(bool immediate) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (!immediate) {
    impl_->draining = true;
    return kAudioOK;
  }
  // Buffers dropped here do not go back through the callback.
  impl_->queued.clear();
  if (!impl_->running) return kAudioOK;
  impl_->draining = true;  // the next turn of the loop ends the run
  std::weak_ptr<Impl> weakImpl = impl_;
  std::weak_ptr<PcmOutputQueue> weakSelf = weak_from_this();
  impl_->loop->perform([weakImpl, weakSelf] {
    auto impl = weakImpl.lock();
    auto self = weakSelf.lock();
    if (impl && self) impl->finish(*self);
  });
  return kAudioOK;
}

// The pool is left alone, so buffer pointers already handed out are not freed by this call.
// Listeners are dropped without being told, and a second call answers kAudioQueueDisposed.
AudioStatus PcmOutputQueue::dispose() {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  impl_->disposed = true;
  impl_->running = false;
  if (impl_->timer) impl_->timer->invalidate();
  impl_->timer.reset();
  impl_->queued.clear();
  impl_->listeners.clear();
  impl_->wav.reset();
  return kAudioOK;
}

std::int64_t PcmOutputQueue::framesPlayed() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->framesPlayed;
}

std::string PcmOutputQueue::sinkKind() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->kind;
}

}  // namespace pf::media
