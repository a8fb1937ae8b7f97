/*
 * Wraps the opencore AMR-NB codec in an encoder and a decoder object, each owning one codec state
 * from constructor to destructor, and looks up payload sizes by frame type.
 */
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AmrNbEncoder.h"

namespace pf::media {

namespace {
constexpr int kPayload[8] = {12, 13, 15, 17, 19, 20, 26, 31};
}

int amrNbPayloadSize(int frameType) { return frameType >= 0 && frameType < 8 ? kPayload[frameType] : -1; }

AmrNbEncoder::AmrNbEncoder(bool dtx) : state_(Encoder_Interface_init(dtx ? 1 : 0)) {}

AmrNbEncoder::~AmrNbEncoder() {
  if (state_) Encoder_Interface_exit(state_);
}

int AmrNbEncoder::encode(int mode, const std::int16_t* samples, std::uint8_t* out, bool forceSpeech) {
  if (!state_ || mode < 0 || mode > 7) return -1;
  return Encoder_Interface_Encode(state_, static_cast<Mode>(mode), samples, out, forceSpeech ? 1 : 0);
}

AmrNbDecoder::AmrNbDecoder() : state_(Decoder_Interface_init()) {}

AmrNbDecoder::~AmrNbDecoder() {
  if (state_) Decoder_Interface_exit(state_);
}

// Without a codec state this returns silently and leaves `samples` as they were, whereas encode
// reports the same case with -1.
void AmrNbDecoder::decode(const std::uint8_t* frame, std::int16_t* samples) {
  if (state_) Decoder_Interface_Decode(state_, frame, samples, 0);
}

}  // namespace pf::media
