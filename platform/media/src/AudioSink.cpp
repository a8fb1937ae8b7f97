#include "pf/media/AudioSink.h"

#include <SDL2/SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/SharedLibrary.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"

namespace pf::media {

namespace {

std::mutex gSettingMutex;
std::string gSetting;
bool gSettingSet = false;

constexpr double kSinkTick = 0.02;

// SDL2 is opened with the first SDL sound output (pf/core/SharedLibrary.h):
// a run that never plays sound does not load it, nor the many libraries it
// loads.
#define PF_SDL_AUDIO_FUNCTIONS(X) \
  X(SDL_InitSubSystem) \
  X(SDL_GetCurrentAudioDriver) \
  X(SDL_GetNumAudioDevices) \
  X(SDL_QuitSubSystem) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_CloseAudioDevice)

struct SdlAudioFunctions {
#define PF_SDL_POINTER(name) decltype(&::name) name = nullptr;
  PF_SDL_AUDIO_FUNCTIONS(PF_SDL_POINTER)
#undef PF_SDL_POINTER
};

// The library, loaded or not.
pf::core::SharedLibrary& sdlLibrary() {
  static pf::core::SharedLibrary library("libSDL2-2.0.so.0");
  return library;
}

// The functions, or nullptr when SDL2 cannot be loaded.
const SdlAudioFunctions* loadSdlAudio() {
  static pf::core::SharedLibrary& library = sdlLibrary();
  static const SdlAudioFunctions* loaded = []() -> const SdlAudioFunctions* {
    static SdlAudioFunctions functions;
    bool ok = library.load();
#define PF_SDL_RESOLVE(name) ok = ok && library.resolve(functions.name, #name);
    PF_SDL_AUDIO_FUNCTIONS(PF_SDL_RESOLVE)
#undef PF_SDL_RESOLVE
    return ok ? &functions : nullptr;
  }();
  return loaded;
}

// The functions once loadSdlAudio has found them.
const SdlAudioFunctions& sdlAudio() { return *loadSdlAudio(); }

// SDL keeps a per-thread record of its last error (and other thread-local
// data) for every thread that calls it; it frees that record by itself only
// on the threads it starts. A sink is opened and closed on whatever thread
// plays (a player's download thread, say), and opening one sets errors even
// when it works (a sound server that is not running, a device that is
// missing), so such a thread would leave its record behind when it ends.
// The record is freed when the thread ends, with SDL_TLSCleanup (SDL 2.0.16
// on; older libraries keep the record). Not on the process's first thread:
// the window host calls SDL there too and still needs its data at exit.
class SdlThreadRecord {
 public:
  // Called on every thread before it calls SDL.
  static void note() {
    static thread_local SdlThreadRecord record;
    record.used_ = true;
  }
  ~SdlThreadRecord() {
    if (!used_ || syscall(SYS_gettid) == getpid()) return;
    if (auto cleanup = tlsCleanup()) cleanup();
  }

 private:
  using Cleanup = void (*)();
  static Cleanup tlsCleanup() {
    static const Cleanup cleanup = [] {
      Cleanup fn = nullptr;
      if (!sdlLibrary().load() || !sdlLibrary().resolve(fn, "SDL_TLSCleanup")) return Cleanup{nullptr};
      return fn;
    }();
    return cleanup;
  }
  bool used_ = false;
};

// The sink's own thread: a run loop for posted closures and, for the clocked
// sinks, the pull tick.
struct SinkThread {
  struct Shared {
    std::mutex m;
    bool ended = false;
    std::shared_ptr<pf::core::RunLoop> loop;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::shared_ptr<pf::core::Thread> thread;

  // Returns once `onLoopStart` has run on the new thread, so that a tick it
  // schedules is on the clock before the caller moves time.
  void start(std::string name, std::function<void()> onLoopStart) {
    auto sh = shared;
    auto ready = std::make_shared<std::promise<void>>();
    std::future<void> started = ready->get_future();
    thread = pf::core::Thread::start(std::move(name), [sh, onLoopStart, ready] {
      auto loop = pf::core::RunLoop::current();
      if (onLoopStart) onLoopStart();
      // Ready once the loop turns: a virtual clock then fires its ticks here.
      loop->perform([ready] { ready->set_value(); });
      loop->run();
    });
    shared->loop = thread->runLoop();
    started.wait();
  }
  bool isCurrent() const { return shared->loop && shared->loop->isCurrent(); }
  void perform(std::function<void()> fn) {
    std::lock_guard<std::mutex> g(shared->m);
    if (!shared->ended) shared->loop->perform(std::move(fn));
  }
  // Ends the loop without waiting for the thread: a closure running there may
  // be waiting for a lock that the caller holds. What the thread still uses
  // is shared with it and goes when it ends.
  void end() {
    {
      std::lock_guard<std::mutex> g(shared->m);
      if (shared->ended) return;
      shared->ended = true;
    }
    shared->loop->stop();
  }
};

// Pulls at the sample rate on the installed clock's tick.
class ClockedSink : public AudioSink {
 public:
  ClockedSink(const PcmFormat& format, Pull pull) : format_(format), pull_(std::move(pull)) {}

  void begin() {
    auto state = state_;
    thread_.start("audio sink", [state] {
      std::weak_ptr<State> weak = state;
      std::lock_guard<std::mutex> g(state->m);
      if (state->stopped) return;
      state->startMono = pf::core::monotonicNow();
      state->timer = pf::core::Timer::scheduled(kSinkTick, true, [weak](pf::core::Timer&) {
        if (auto s = weak.lock()) s->tick();
      });
    });
  }

  ~ClockedSink() override { endThread(); }

  void perform(std::function<void()> fn) override { thread_.perform(std::move(fn)); }
  bool isSinkThread() const override { return thread_.isCurrent(); }

 protected:
  struct State {
    std::mutex m;
    std::atomic<bool> stopped{false};
    double startMono = 0;
    std::int64_t framesDone = 0;
    PcmFormat format;
    Pull pull;
    std::function<void(const std::int16_t*, std::size_t)> written;
    std::function<void()> finish;
    ~State() {
      if (finish) finish();
    }
    std::shared_ptr<pf::core::Timer> timer;
    std::vector<std::int16_t> scratch;

    void tick() {
      std::lock_guard<std::mutex> g(m);
      if (stopped) return;
      auto due = static_cast<std::int64_t>(std::floor((pf::core::monotonicNow() - startMono) * format.sampleRate));
      std::int64_t frames = due - framesDone;
      if (frames <= 0) return;
      framesDone = due;
      scratch.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(format.channels));
      std::size_t got = pull(scratch.data(), static_cast<std::size_t>(frames));
      if (got && written) written(scratch.data(), got);
    }
  };

  void endThread() {
    state_->stopped = true;
    if (!thread_.isCurrent()) {
      std::lock_guard<std::mutex> g(state_->m);  // waits for a tick in progress
      if (state_->timer) state_->timer->invalidate();
    } else if (state_->timer) {
      state_->timer->invalidate();
    }
    thread_.end();
  }

  PcmFormat format_;
  Pull pull_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  SinkThread thread_;
};

class NullSink : public ClockedSink {
 public:
  NullSink(const PcmFormat& format, Pull pull) : ClockedSink(format, std::move(pull)) {
    state_->format = format_;
    state_->pull = pull_;
    begin();
  }
  std::string kind() const override { return "null"; }
};

// Appends to a 16-bit PCM WAV file; an existing file of the same format is
// continued, anything else is replaced.
class WavSink : public ClockedSink {
 public:
  WavSink(const PcmFormat& format, Pull pull, const std::string& path) : ClockedSink(format, std::move(pull)) {
    state_->format = format_;
    state_->pull = pull_;
    if (FILE* f = openWav(path, format)) {
      PcmFormat fmt = format_;
      state_->written = [f, fmt](const std::int16_t* data, std::size_t frames) {
        std::fwrite(data, sizeof(std::int16_t), frames * static_cast<std::size_t>(fmt.channels), f);
        patchHeader(f, fmt);  // the file is whole after every write
      };
      state_->finish = [f] { std::fclose(f); };
    }
    begin();
  }
  ~WavSink() override { endThread(); }
  std::string kind() const override { return "wav"; }

 private:
  static void put32(unsigned char* p, std::uint32_t v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
    p[2] = (v >> 16) & 0xff;
    p[3] = (v >> 24) & 0xff;
  }
  static void header(unsigned char* h, const PcmFormat& f, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    h[20] = 1;
    h[21] = 0;
    h[22] = static_cast<unsigned char>(f.channels);
    h[23] = 0;
    put32(h + 24, static_cast<std::uint32_t>(f.sampleRate));
    put32(h + 28, static_cast<std::uint32_t>(f.sampleRate * f.channels * 2));
    h[32] = static_cast<unsigned char>(f.channels * 2);
    h[33] = 0;
    h[34] = 16;
    h[35] = 0;
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
  }
  static FILE* openWav(const std::string& path, const PcmFormat& format) {
    if (FILE* f = std::fopen(path.c_str(), "r+b")) {
      unsigned char have[44];
      unsigned char want[44];
      header(want, format, 0);
      if (std::fread(have, 1, 44, f) == 44 && std::memcmp(have, want, 4) == 0 &&
          std::memcmp(have + 8, want + 8, 32) == 0 && std::memcmp(have + 36, "data", 4) == 0) {
        std::fseek(f, 0, SEEK_END);
        return f;
      }
      std::fclose(f);
    }
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) return nullptr;
    unsigned char h[44];
    header(h, format, 0);
    std::fwrite(h, 1, 44, f);
    std::fflush(f);
    return f;
  }
  static void patchHeader(FILE* f, const PcmFormat& format) {
    std::fflush(f);
    long size = std::ftell(f);
    if (size < 44) return;
    unsigned char h[44];
    header(h, format, static_cast<std::uint32_t>(size - 44));
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, 44, f);
    std::fseek(f, 0, SEEK_END);
    std::fflush(f);
  }
};

// SDL2 audio; pulls on SDL's callback thread, runs posted closures on a
// thread of its own.
class SdlSink : public AudioSink {
 public:
  static std::unique_ptr<SdlSink> open(const PcmFormat& format, Pull pull) {
    if (!loadSdlAudio()) return nullptr;
    SdlThreadRecord::note();
    if (sdlAudio().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    const char* driver = sdlAudio().SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0 ||
        sdlAudio().SDL_GetNumAudioDevices(0) <= 0) {
      sdlAudio().SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    std::unique_ptr<SdlSink> sink(new SdlSink(std::move(pull)));
    SDL_AudioSpec want{};
    want.freq = format.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 2048;
    want.callback = &SdlSink::callback;
    want.userdata = sink.get();
    SDL_AudioSpec have{};
    sink->channels_ = format.channels;
    sink->device_ = sdlAudio().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sink->device_ == 0) {
      sdlAudio().SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    sink->thread_.start("audio events", nullptr);
    sdlAudio().SDL_PauseAudioDevice(sink->device_, 0);
    return sink;
  }
  ~SdlSink() override {
    SdlThreadRecord::note();
    if (device_) sdlAudio().SDL_CloseAudioDevice(device_);
    sdlAudio().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    thread_.end();
  }
  std::string kind() const override { return "sdl"; }
  void perform(std::function<void()> fn) override { thread_.perform(std::move(fn)); }
  bool isSinkThread() const override { return thread_.isCurrent() || inCallback_; }

 private:
  explicit SdlSink(Pull pull) : pull_(std::move(pull)) {}
  static void callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlSink*>(userdata);
    self->inCallback_ = true;
    std::size_t frames = static_cast<std::size_t>(len) / (2u * static_cast<std::size_t>(self->channels_));
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    std::size_t got = self->pull_(out, frames);
    std::memset(out + got * static_cast<std::size_t>(self->channels_), 0,
                (frames - got) * 2u * static_cast<std::size_t>(self->channels_));
    self->inCallback_ = false;
  }
  Pull pull_;
  int channels_ = 2;
  SDL_AudioDeviceID device_ = 0;
  SinkThread thread_;
  static thread_local bool inCallback_;
};

thread_local bool SdlSink::inCallback_ = false;

}  // namespace

AudioSink::~AudioSink() = default;

void AudioSink::setSetting(std::string setting) {
  std::lock_guard<std::mutex> g(gSettingMutex);
  gSetting = std::move(setting);
  gSettingSet = true;
}

std::string AudioSink::setting() {
  std::lock_guard<std::mutex> g(gSettingMutex);
  if (gSettingSet) return gSetting;
  const char* env = std::getenv("NR_AUDIO_SINK");
  return env && *env ? env : "auto";
}

std::unique_ptr<AudioSink> AudioSink::create(const PcmFormat& format, Pull pull) {
  std::string s = setting();
  if (s.rfind("wav:", 0) == 0 && s.size() > 4) return std::make_unique<WavSink>(format, std::move(pull), s.substr(4));
  if (s == "auto" || s == "sdl") {
    if (auto sdl = SdlSink::open(format, pull)) return sdl;
  }
  return std::make_unique<NullSink>(format, std::move(pull));
}

}  // namespace pf::media
