#include "app_shell/YLSound.h"

#include <filesystem>

#include "foundation/NRConfig.h"
#include "pf/core/Thread.h"

namespace {

struct Remembered {
  std::recursive_mutex mutex;
  std::optional<std::string> path;
  std::shared_ptr<YLSound> sound;
};

Remembered& remembered() {
  static Remembered* r = new Remembered();
  return *r;
}

}  // namespace

void YLSound::playToneWithPath(const std::optional<std::string>& path) {
  if (!path || path->empty()) return;
  Remembered& r = remembered();
  std::shared_ptr<YLSound> sound;
  {
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (r.path == path && r.sound) {
      sound = r.sound;
    } else {
      r.path = *path;
      std::shared_ptr<YLSound> old = std::move(r.sound);
      r.sound.reset();
      old.reset();  // the last holder's release forgets the remembered path
      r.sound = initWithContentsOfFile(*path);
      sound = r.sound;
    }
  }
  if (sound) sound->play();
}

std::optional<std::string> YLSound::rememberedPath() {
  Remembered& r = remembered();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  return r.path;
}

std::shared_ptr<YLSound> YLSound::rememberedSound() {
  Remembered& r = remembered();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  return r.sound;
}

std::shared_ptr<YLSound> YLSound::initWithContentsOfFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_directory(path, ec)) return nullptr;
  pf::media::SystemSoundID id = 0;
  if (pf::media::SystemSound::create(path, &id) != pf::media::kSystemSoundOK) return nullptr;
  return std::make_shared<YLSound>(id);
}

YLSound::YLSound(pf::media::SystemSoundID soundID) : soundID_(soundID) {}

YLSound::~YLSound() {
  pf::media::SystemSound::dispose(soundID_);
  Remembered& r = remembered();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.path.reset();
}

bool YLSound::isPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playThread_ != nullptr;
}

void YLSound::play() {
  if (!NRConfig::sharedInstance()->soundToneFlag()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (playThread_) return;
  auto self = std::static_pointer_cast<YLSound>(shared_from_this());
  // The thread clears itself under the same lock, so it cannot finish
  // before it is stored.
  playThread_ = pf::core::Thread::start("YLSound", [self] { self->doPlay(); });
}

void YLSound::doPlay() {
  pf::media::SystemSound::play(soundID_);
  std::lock_guard<std::mutex> lock(mutex_);
  playThread_.reset();
}
