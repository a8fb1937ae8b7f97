#pragma once
// AMR-NB decoding (opencore-amr) of storage-format frames, and the payload
// sizes of the storage format's frame types.

#include <cstdint>

namespace pf::media {

// The speech payload after the header byte for frame types 0 to 7; -1 for
// any other type.
int amrNbPayloadSize(int frameType);

class AmrNbDecoder {
 public:
  AmrNbDecoder();
  ~AmrNbDecoder();
  AmrNbDecoder(const AmrNbDecoder&) = delete;
  AmrNbDecoder& operator=(const AmrNbDecoder&) = delete;

  bool valid() const { return state_ != nullptr; }
  // Decodes one frame (header byte and payload) into 160 samples.
  void decode(const std::uint8_t* frame, std::int16_t* samples);

 private:
  void* state_ = nullptr;
};

}  // namespace pf::media
