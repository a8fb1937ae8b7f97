/*
 * Plays MPEG audio buffers, decoding them when the sink asks for samples. Enqueued buffers wait in
 * `queued`; a pull decodes the next one into `pcm`, moves it to `playing` and copies samples out
 * until its share is used up. Finished buffers and changes of the running state are reported by
 * work posted to the sink, which calls the client without holding `m`, so a callback may enqueue
 * again. An immediate stop empties the three queues and resets the decoder, while a gradual one
 * lets pull drain them.
 */
#include "pf/media/AudioQueue.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "pf/media/AudioSink.h"
#include "src/Mpg123.h"

namespace pf::media {

namespace {

struct Entry {
  AudioQueueBuffer* buffer = nullptr;
  std::vector<AudioStreamPacketDescription> descriptions;
};

// A buffer that has been decoded; framesLeft counts its frames in `pcm` that have not been copied
// out.
struct Playing {
  AudioQueueBuffer* buffer = nullptr;
  std::size_t framesLeft = 0;
};

}  // namespace

struct AudioQueue::Impl {
  mutable std::mutex m;
  AudioStreamBasicDescription format;
  BufferCallback callback;
  std::vector<RunningListener> listeners;
  // The bytes and the buffer objects sit behind their own pointers, so the addresses given to the
  // client stay put while these vectors grow. They are freed with Impl, not by dispose.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> storage;
  std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;
  std::deque<Entry> queued;
  std::deque<Playing> playing;
  // Decoded interleaved samples waiting to be played. Its size equals the framesLeft of all
  // entries in `playing` times the channel count, so the two must change together.
  std::deque<std::int16_t> pcm;
  mpg123_handle* decoder = nullptr;
  std::unique_ptr<AudioSink> sink;
  bool disposed = false;
  bool running = false;
  bool paused = false;
  bool stopping = false;
  double sampleTime = 0;
  int channels = 2;
  std::vector<unsigned char> decodeScratch;

  ~Impl() {
    if (decoder) mpg123_delete(decoder);
  }

  bool owns(const AudioQueueBuffer* b) const {
    return std::any_of(buffers.begin(), buffers.end(), [b](const auto& p) { return p.get() == b; });
  }

  // Makes the decoder forget a partly received frame and earlier audio, so that what is queued
  // after a stop does not mix with what came before.
  void resetDecoder() {
    if (!decoder) return;
    mpg123_close(decoder);
    mpg123_open_feed(decoder);
  }

  // mpg123 keeps an incomplete frame for the next call, so one call may add no samples, or samples
  // whose data began in an earlier one.
  void feed(const std::uint8_t* data, std::size_t size) {
    if (!decoder || size == 0) return;
    mpg123_feed(decoder, data, size);
    for (;;) {
      off_t num = 0;
      unsigned char* audio = nullptr;
      std::size_t bytes = 0;
      int rc = mpg123_decode_frame(decoder, &num, &audio, &bytes);
      // This result announces a format and brings no samples; the loop goes on to fetch the frame
      // itself.
      if (rc == MPG123_NEW_FORMAT) continue;
      if (rc != MPG123_OK) break;
      auto* samples = reinterpret_cast<const std::int16_t*>(audio);
      pcm.insert(pcm.end(), samples, samples + bytes / 2);
    }
  }

  // Decodes the next queued buffer into `pcm`; false when none is queued.
  bool decodeNext() {
    if (queued.empty()) return false;
    Entry e = std::move(queued.front());
    queued.pop_front();
    std::size_t before = pcm.size();
    const std::uint8_t* data = e.buffer->audioData;
    // Without descriptions the valid bytes go in as one stretch. With them, packets are fed one by
    // one, and one that reaches past the valid bytes is skipped, such as a start of 400 with 417
    // bytes in a buffer holding 800.
    if (e.descriptions.empty()) {
      feed(data, e.buffer->audioDataByteSize);
    } else {
      for (const auto& d : e.descriptions) {
        if (d.startOffset < 0 || d.startOffset + d.dataByteSize > e.buffer->audioDataByteSize) continue;
        feed(data + d.startOffset, d.dataByteSize);
      }
    }
    // The buffer is credited with the growth of `pcm`: 2304 new stereo samples make 1152 frames. A
    // buffer that yielded nothing gets 0, and pull hands it back without playing it.
    playing.push_back({e.buffer, (pcm.size() - before) / static_cast<std::size_t>(channels)});
    return true;
  }

  // On the sink's thread: fills `out`, collecting the buffers played out.
  std::size_t pull(std::int16_t* out, std::size_t frames, std::vector<AudioQueueBuffer*>& done, bool& ended) {
    // The caller holds `m`. While paused nothing is consumed, so playback later resumes at the
    // same sample.
    if (disposed || !running || paused) return 0;
    std::size_t produced = 0;
    while (produced < frames) {
      while (!playing.empty() && playing.front().framesLeft == 0) {
        done.push_back(playing.front().buffer);
        playing.pop_front();
      }
      if (playing.empty()) {
        // With nothing left to decode, the request is served short. Unless a stop is pending the
        // queue stays running, and playback goes on once more is enqueued.
        if (!decodeNext()) break;
        continue;
      }
      Playing& p = playing.front();
      // If 1024 frames are wanted and 1152 are left, this takes 1024. The next pull takes the
      // other 128, collects the buffer as done and goes on with the one after it.
      std::size_t n = std::min(frames - produced, p.framesLeft);
      std::size_t samples = n * static_cast<std::size_t>(channels);
      std::copy(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(samples),
                out + produced * static_cast<std::size_t>(channels));
      pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(samples));
      p.framesLeft -= n;
      produced += n;
    }
    // Done once more after the loop, so that a buffer ending exactly with the request is returned
    // now and the test below finds `playing` empty.
    while (!playing.empty() && playing.front().framesLeft == 0) {
      done.push_back(playing.front().buffer);
      playing.pop_front();
    }
    sampleTime += static_cast<double>(produced);
    // Completes a stop that was not immediate. Running is cleared here, so isRunning is already
    // false when the listeners are called.
    if (stopping && queued.empty() && playing.empty()) {
      stopping = false;
      running = false;
      ended = true;
    }
    return produced;
  }
};

AudioQueue::AudioQueue(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioQueue::~AudioQueue() { dispose(true); }

AudioStatus AudioQueue::newOutput(const AudioStreamBasicDescription& format, BufferCallback callback,
                                  std::shared_ptr<AudioQueue>& out) {
  if (format.sampleRate <= 0 || format.channelsPerFrame < 1 || format.channelsPerFrame > 2 ||
      (format.formatID != kAudioFormatMPEGLayer3 && format.formatID != kAudioFormatMPEGLayer2 &&
       format.formatID != kAudioFormatMPEGLayer1))
    return kAudioParamError;
  auto impl = std::make_unique<Impl>();
  impl->format = format;
  impl->callback = std::move(callback);
  // Must match the decoder's output, since frame counts are derived from samples with it.
  impl->channels = static_cast<int>(format.channelsPerFrame);
  impl->decoder = detail::newPacketDecoder(static_cast<long>(format.sampleRate), impl->channels);
  if (!impl->decoder) return kAudioQueueInvalidDevice;
  auto queue = std::make_shared<AudioQueue>(std::move(impl));
  // The queue owns the sink and the sink holds this function, so a strong reference would be a
  // cycle that keeps both alive.
  std::weak_ptr<AudioQueue> weak = queue;
  PcmFormat pcm{static_cast<int>(format.sampleRate), static_cast<int>(format.channelsPerFrame)};
  queue->impl_->sink = AudioSink::create(pcm, [weak](std::int16_t* buffer, std::size_t frames) -> std::size_t {
    auto q = weak.lock();
    if (!q) return 0;
    Impl& d = *q->impl_;
    std::vector<AudioQueueBuffer*> done;
    bool ended = false;
    std::size_t produced;
    {
      std::lock_guard<std::mutex> g(d.m);
      produced = d.pull(buffer, frames, done, ended);
      if ((!done.empty() || ended) && d.sink) {
        // Posted because the client's functions must run without `m`, which is held here. The
        // posted work locks `m` too, so it relies on perform not running it inline.
        d.sink->perform([weak, done, ended] {
          auto self = weak.lock();
          if (!self) return;
          for (AudioQueueBuffer* b : done) {
            BufferCallback cb;
            {
              std::lock_guard<std::mutex> g2(self->impl_->m);
              // Looked at before each buffer, since the callback for the previous one may have
              // disposed the queue.
              if (self->impl_->disposed) return;
              cb = self->impl_->callback;
            }
            if (cb) cb(*self, b);
          }
          // Comes after the buffers, so listeners hear of the end once the last ones have been
          // given back.
          if (ended) {
            std::vector<RunningListener> ls;
            {
              std::lock_guard<std::mutex> g2(self->impl_->m);
              if (self->impl_->disposed) return;
              ls = self->impl_->listeners;
            }
            for (auto& l : ls) l(*self);
          }
        });
      }
    }
    return produced;
  });
  out = std::move(queue);
  return kAudioOK;
}

AudioStatus AudioQueue::addIsRunningListener(RunningListener listener) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  impl_->listeners.push_back(std::move(listener));
  return kAudioOK;
}

bool AudioQueue::isRunning() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->running;
}

AudioStatus AudioQueue::allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (capacity == 0) return kAudioQueueBufferTooSmall;
  impl_->storage.push_back(std::make_unique<std::vector<std::uint8_t>>(capacity));
  auto b = std::make_unique<AudioQueueBuffer>();
  b->audioDataBytesCapacity = capacity;
  b->audioData = impl_->storage.back()->data();
  out = b.get();
  impl_->buffers.push_back(std::move(b));
  return kAudioOK;
}

// The buffer must belong to this queue and hold from 1 byte up to its capacity. The descriptions
// are copied, so the caller's array may go away. The audio bytes are not, so the buffer must be
// left alone until the callback returns it.
AudioStatus AudioQueue::enqueueBuffer(AudioQueueBuffer* buffer, std::uint32_t numberDescriptions,
                                      const AudioStreamPacketDescription* descriptions) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  if (!buffer || !impl_->owns(buffer)) return kAudioQueueInvalidBuffer;
  if (buffer->audioDataByteSize == 0 || buffer->audioDataByteSize > buffer->audioDataBytesCapacity)
    return kAudioQueueBufferEmpty;
  Entry e;
  e.buffer = buffer;
  if (descriptions && numberDescriptions) e.descriptions.assign(descriptions, descriptions + numberDescriptions);
  impl_->queued.push_back(std::move(e));
  return kAudioOK;
}

namespace {
// Call this without `m`, as sinkKind takes it. An empty kind is what a queue reports once dispose
// has taken its sink, so the check keeps listeners from being called on a disposed queue.
void notifyRunning(const std::shared_ptr<AudioQueue>& q, AudioSink* sink,
                   std::vector<AudioQueue::RunningListener> listeners) {
  if (!sink || listeners.empty()) return;
  std::weak_ptr<AudioQueue> weak = q;
  sink->perform([weak, listeners] {
    auto self = weak.lock();
    if (!self || self->sinkKind().empty()) return;
    for (auto& l : listeners) l(*self);
  });
}
}  // namespace

// Also resumes after pause and cancels a pending gradual stop. In both cases the queue is still
// running, so the sample time goes on and no listener is called.
AudioStatus AudioQueue::start() {
  std::vector<RunningListener> ls;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->disposed) return kAudioQueueDisposed;
    impl_->paused = false;
    impl_->stopping = false;
    if (impl_->running) return kAudioOK;
    impl_->running = true;
    impl_->sampleTime = 0;
    ls = impl_->listeners;
  }
  notifyRunning(shared_from_this(), impl_->sink.get(), std::move(ls));
  return kAudioOK;
}

// Leaves `running` set: isRunning does not change and currentTime stands still.
AudioStatus AudioQueue::pause() {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed) return kAudioQueueDisposed;
  impl_->paused = true;
  return kAudioOK;
}

AudioStatus AudioQueue::prime() {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->disposed ? kAudioQueueDisposed : kAudioOK;
}

AudioStatus AudioQueue::flush() {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->disposed ? kAudioQueueDisposed : kAudioOK;
}

// Without `immediate`, what is queued plays to its end and pull then clears `running`. With it,
// the remaining audio is dropped and the buffers go back through the callback, those already
// decoded first. Listeners are called only if the queue was running.
AudioStatus AudioQueue::stop(bool immediate) {
  std::vector<RunningListener> ls;
  std::vector<AudioQueueBuffer*> done;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    Impl& d = *impl_;
    if (d.disposed) return kAudioQueueDisposed;
    if (!immediate) {
      if (d.running) {
        d.stopping = true;
        // pull returns early while paused, so a paused queue would never drain.
        d.paused = false;
      }
      return kAudioOK;
    }
    for (auto& p : d.playing) done.push_back(p.buffer);
    for (auto& e : d.queued) done.push_back(e.buffer);
    d.playing.clear();
    d.queued.clear();
    // Has to go together with `playing`, whose frame counts describe these samples.
    d.pcm.clear();
    d.resetDecoder();
    d.stopping = false;
    d.paused = false;
    if (d.running) {
      d.running = false;
      ls = d.listeners;
    }
  }
  if (!done.empty() && impl_->sink) {
    std::weak_ptr<AudioQueue> weak = shared_from_this();
    impl_->sink->perform([weak, done] {
      auto self = weak.lock();
      if (!self) return;
      for (AudioQueueBuffer* b : done) {
        BufferCallback cb;
        {
          std::lock_guard<std::mutex> g(self->impl_->m);
          if (self->impl_->disposed) return;
          cb = self->impl_->callback;
        }
        if (cb) cb(*self, b);
      }
    });
  }
  notifyRunning(shared_from_this(), impl_->sink.get(), std::move(ls));
  return kAudioOK;
}

// Buffers still queued or playing are dropped without a callback. A second call, such as the
// destructor's after an explicit one, changes nothing.
AudioStatus AudioQueue::dispose(bool immediate) {
  (void)immediate;
  std::unique_ptr<AudioSink> sink;
  {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->disposed) return kAudioQueueDisposed;
    impl_->disposed = true;
    impl_->running = false;
    impl_->queued.clear();
    impl_->playing.clear();
    impl_->pcm.clear();
    // Moved out under the lock but destroyed after it is released, so that a pull waiting for `m`
    // can finish; it then sees `disposed` and returns 0.
    sink = std::move(impl_->sink);
  }
  sink.reset();  // stops pulling before the buffers go
  std::lock_guard<std::mutex> g(impl_->m);
  // Lets go of whatever the client's functions had captured, without waiting for the queue object
  // to be destroyed.
  impl_->listeners.clear();
  impl_->callback = nullptr;
  return kAudioOK;
}

AudioStatus AudioQueue::setMagicCookie(const std::vector<std::uint8_t>& cookie) {
  (void)cookie;
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->disposed ? kAudioQueueDisposed : kAudioOK;
}

// Counts sample frames handed to the sink since the queue last went from stopped to running. At
// 44100 Hz a value of 88200 is two seconds. `sampleTime` is left untouched when the queue is not
// running.
AudioStatus AudioQueue::currentTime(double& sampleTime) const {
  std::lock_guard<std::mutex> g(impl_->m);
  if (impl_->disposed || !impl_->running) return kAudioQueueStopped;
  sampleTime = impl_->sampleTime;
  return kAudioOK;
}

std::string AudioQueue::sinkKind() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->sink ? impl_->sink->kind() : std::string();
}

}  // namespace pf::media
