/*
 * Converts interleaved 16-bit samples between rates with libsamplerate, going through float
 * because the library works on float. The converter state carries the filter's history from one
 * convert() to the next, so a stream is passed in order, piece by piece, with endOfInput on the
 * last. Output is appended to the caller's vector.
 */
#include "pf/media/SampleRateConverter.h"

#include <samplerate.h>

#include <cmath>

namespace pf::media {

SampleRateConverter::SampleRateConverter(double inputRate, double outputRate, int channels)
    : ratio_(outputRate / inputRate), channels_(channels) {
  int error = 0;
  if (inputRate > 0 && outputRate > 0 && channels > 0)
    state_ = src_new(SRC_SINC_MEDIUM_QUALITY, channels, &error);
}

SampleRateConverter::~SampleRateConverter() {
  if (state_) src_delete(static_cast<SRC_STATE*>(state_));
}

int SampleRateConverter::convert(const std::int16_t* in, std::size_t frames, std::vector<std::int16_t>& out,
                                 bool endOfInput) {
  if (!state_) return -1;
  const auto ch = static_cast<std::size_t>(channels_);
  inFloat_.resize(frames * ch);
  if (frames) src_short_to_float_array(in, inFloat_.data(), static_cast<int>(frames * ch));
  // 1000 frames at a ratio of 2 get room for 2256; the loop below goes round again when more comes
  // out.
  std::size_t capacity = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 256;
  outFloat_.resize(capacity * ch);
  SRC_DATA d{};
  d.data_in = inFloat_.data();
  d.input_frames = static_cast<long>(frames);
  d.src_ratio = ratio_;
  d.end_of_input = endOfInput ? 1 : 0;
  for (;;) {
    d.data_out = outFloat_.data();
    d.output_frames = static_cast<long>(capacity);
    int error = src_process(static_cast<SRC_STATE*>(state_), &d);
    if (error) return error;
    std::size_t made = static_cast<std::size_t>(d.output_frames_gen) * ch;
    std::size_t at = out.size();
    out.resize(at + made);
    if (made) src_float_to_short_array(outFloat_.data(), out.data() + at, static_cast<int>(made));
    d.data_in += d.input_frames_used * static_cast<long>(ch);
    d.input_frames -= d.input_frames_used;
    // The filter still holds a tail after the last input, so at the end the loop runs until a pass
    // yields nothing.
    if (d.input_frames == 0 && (!endOfInput || d.output_frames_gen == 0)) break;
  }
  return 0;
}

}  // namespace pf::media
