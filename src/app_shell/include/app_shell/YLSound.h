#pragma once
// Short sound files played as system sounds (the tone of a finished refresh)
// under the current account's tone switch. Each play runs on a thread of its
// own; a play asked for while the previous one of the same sound still runs
// is dropped. The class remembers the last path asked for and its sound.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/media/SystemSound.h"

namespace pf::core {
class Thread;
}

class YLSound : public pf::core::Object {
 public:
  // Plays the file: the remembered sound when the path is the remembered
  // one, else a new sound made for it (remembered). An empty or missing path
  // does nothing. Destroying any sound forgets the remembered path, so after
  // a change of path the next request makes its sound again.
  static void playToneWithPath(const std::optional<std::string>& path);
  // The remembered path and sound.
  static std::optional<std::string> rememberedPath();
  static std::shared_ptr<YLSound> rememberedSound();

  // A sound of the file; null when it is a directory or no sound can be made of it.
  static std::shared_ptr<YLSound> initWithContentsOfFile(const std::string& path);
  explicit YLSound(pf::media::SystemSoundID soundID);  // use initWithContentsOfFile
  ~YLSound() override;

  pf::media::SystemSoundID soundID() const { return soundID_; }
  // Starts a play thread, unless the tone switch is off or a play of this
  // sound still runs.
  void play();
  // Whether a play thread of this sound is running.
  bool isPlaying() const;

 private:
  void doPlay();

  const pf::media::SystemSoundID soundID_;
  mutable std::mutex mutex_;
  std::shared_ptr<pf::core::Thread> playThread_;
};
