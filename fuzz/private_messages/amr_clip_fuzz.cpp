// Voice clips of private messages come from the server: the clip's frame
// walk (the length the conversation shows) reads any file without reading
// past it, and every frame it would play goes through the AMR-NB decoder.
// The length is 20 ms for each whole frame the walk finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AmrNbEncoder.h"
#include "private_messages/voice/CPlayer_PTT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = (nrfuzz::scratchFolder() / "clip.amr").string();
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
  return 0;
}
