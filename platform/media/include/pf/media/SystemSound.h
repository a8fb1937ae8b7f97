#pragma once
// System sounds: short sound files registered once and played by id. There is
// no audio output here: a play is recorded (id, file, clock time) and
// nothing is heard. Creating a sound checks the file as the platform would: a
// readable regular file in a format it plays (WAV, AIFF, CAF or MP3).
// Safe from any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pf::media {

using SystemSoundID = std::uint32_t;

enum SystemSoundError : int {
  kSystemSoundOK = 0,
  kSystemSoundErrorParameter = -50,      // empty path or null out-parameter
  kSystemSoundErrorNotFound = -43,       // no such file
  kSystemSoundErrorNotAFile = 1,         // a directory or other non-regular file
  kSystemSoundErrorUnreadable = 2,       // the file cannot be read
  kSystemSoundErrorUnsupported = 3,      // not a sound format we know
  kSystemSoundErrorBadID = 4,            // no live sound has this id
};

struct PlayedSound {
  SystemSoundID id = 0;
  std::string path;
  double time = 0;  // monotonic seconds of the installed clock
};

class SystemSound {
 public:
  // Registers the file; ids start at 1 and are never reused.
  static int create(const std::string& path, SystemSoundID* outID);
  static int dispose(SystemSoundID id);
  // Records the play (and tells the play observer); plays nothing.
  static int play(SystemSoundID id);

  // What was played, oldest first, and forgetting it.
  static std::vector<PlayedSound> playedSounds();
  static void clearPlayedSounds();
  // Sounds created and not yet disposed of.
  static std::size_t liveSoundCount();
  // The file of a live sound (empty for an unknown id).
  static std::string pathOf(SystemSoundID id);

  // Called on the playing thread after each recorded play; returns the
  // observer it replaced. Tests use it to hold a play in progress.
  using PlayObserver = std::function<void(const PlayedSound&)>;
  static PlayObserver setPlayObserver(PlayObserver observer);
};

}  // namespace pf::media
