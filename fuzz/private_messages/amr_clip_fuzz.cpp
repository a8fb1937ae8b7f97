// Voice clips of private messages come from the server: the clip's frame
// walk (the length the conversation shows) reads any file without reading
// past it, and every frame it would play goes through the AMR-NB decoder.
// The length is 20 ms for each whole frame the walk finds. Then the clip is
// played as the conversation plays it (pttController on a virtual clock,
// into a WAV sink): the player's own reader takes the same frames, so the
// playback writes 160 samples for each of them and reports its end (0), and
// a clip of 6 bytes or fewer is refused as too short.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AmrNbEncoder.h"
#include "pf/media/AudioSession.h"
#include "pf/media/AudioSink.h"
#include "pf/media/DeviceProximity.h"
#include "private_messages/pttController.h"
#include "private_messages/voice/CPlayer_PTT.h"

namespace {

struct Player {
  std::shared_ptr<pf::core::VirtualClock> clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped{clock};
  std::string wav = (nrfuzz::scratchFolder() / "played.wav").string();
  std::unique_ptr<pttController> ptt;
  std::vector<int> ends;

  Player() {
    pf::media::AudioSink::setSetting("wav:" + wav);
    pf::media::AudioSession::shared().disconnectHeadset();
    pf::media::DeviceProximity::shared().setSensorNear(false);
    ptt = std::make_unique<pttController>();
    ptt->setPlayEndCallback([this](int stopped) { ends.push_back(stopped); });
  }

  // Samples the sink was given for the playback that last ran.
  std::uintmax_t played() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(wav, ec);
    return ec || bytes < 44 ? 0 : (bytes - 44) / 2;
  }

  void turn() { pf::core::RunLoop::current()->runFor(0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = nrfuzz::scratchFolder().string();
  static const std::string path = folder + "/clip.amr";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const long ms = CPlayer_PTT::soundFileTimeMs(path);

  // The same walk in memory: after the six-byte "#!AMR\n" head, bytes that
  // are no speech-frame header are passed over; a frame is its header byte
  // and the payload of its mode.
  pf::media::AmrNbDecoder decoder;
  std::int16_t samples[160];
  long frames = 0;
  for (std::size_t at = 6; at < size;) {
    const std::uint8_t header = data[at];
    const int mode = (header >> 3) & 0x0f;
    if (!(header & 0x04) || mode >= 8) {
      ++at;
      continue;
    }
    const auto payload = static_cast<std::size_t>(pf::media::amrNbPayloadSize(mode));
    if (size - at - 1 < payload) break;
    std::uint8_t frame[pf::media::kAmrNbMaxFrameBytes + 1] = {};
    for (std::size_t i = 0; i <= payload; ++i) frame[i] = data[at + i];
    decoder.decode(frame, samples);
    ++frames;
    at += payload + 1;
  }
  if (ms != frames * 20) std::abort();

  // Played to its end.
  static Player player;
  // The sink appends to a file of its format: each playback starts a new one.
  std::error_code ignored;
  std::filesystem::remove(player.wav, ignored);
  player.ends.clear();
  const std::int32_t started = player.ptt->startPlay("clip.amr", folder);
  player.turn();
  player.ends.clear();  // the stop of the clip before, if it was still playing
  if (size <= 6) {
    nrfuzz::check(started == kPttErrorClipTooShort, "a clip of 6 bytes or fewer is played");
    return 0;
  }
  nrfuzz::check(started == kPttOK, "a clip longer than its head is not played");
  // Every frame takes 20 ms; the queue ends a little after the last one.
  for (long step = 0; step < frames + 50 && player.ends.empty(); ++step) {
    player.clock->advance(0.02);
    player.turn();
  }
  nrfuzz::check(player.ends == std::vector<int>{0}, "the playback does not report its end once");
  nrfuzz::check(player.played() == static_cast<std::uintmax_t>(frames) * 160,
                "the playback plays other frames than the clip's length counts");
  return 0;
}
