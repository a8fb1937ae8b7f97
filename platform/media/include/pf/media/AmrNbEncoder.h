#pragma once
// AMR-NB speech encoding (opencore-amr): 160 samples of 8000 Hz speech into
// one frame of the storage format, header byte first.

#include <cstdint>

namespace pf::media {

// Encoder modes: 0 is 4.75 kbit/s ... 7 is 12.2 kbit/s.
constexpr int kAmrNbModeMR475 = 0;
constexpr int kAmrNbModeMR122 = 7;
constexpr int kAmrNbFrameSamples = 160;
constexpr int kAmrNbMaxFrameBytes = 32;

class AmrNbEncoder {
 public:
  explicit AmrNbEncoder(bool dtx = false);
  ~AmrNbEncoder();
  AmrNbEncoder(const AmrNbEncoder&) = delete;
  AmrNbEncoder& operator=(const AmrNbEncoder&) = delete;

  bool valid() const { return state_ != nullptr; }
  // Encodes 160 samples into `out` (room for kAmrNbMaxFrameBytes); returns
  // the frame's size with its header byte, or a negative number on failure.
  int encode(int mode, const std::int16_t* samples, std::uint8_t* out, bool forceSpeech = false);

 private:
  void* state_ = nullptr;
};

}  // namespace pf::media
