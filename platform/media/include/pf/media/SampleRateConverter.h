#pragma once
// Sample-rate conversion of 16-bit mono or interleaved PCM (libsamplerate),
// as a stream: state is kept from one call to the next.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf::media {

class SampleRateConverter {
 public:
  SampleRateConverter(double inputRate, double outputRate, int channels = 1);
  ~SampleRateConverter();
  SampleRateConverter(const SampleRateConverter&) = delete;
  SampleRateConverter& operator=(const SampleRateConverter&) = delete;

  bool valid() const { return state_ != nullptr; }
  // Appends the converted frames of `frames` input frames to `out`;
  // `endOfInput` also drains what the converter still holds. Returns 0 or
  // the library's error number.
  int convert(const std::int16_t* in, std::size_t frames, std::vector<std::int16_t>& out, bool endOfInput = false);

 private:
  void* state_ = nullptr;
  double ratio_;
  int channels_;
  std::vector<float> inFloat_;
  std::vector<float> outFloat_;
};

}  // namespace pf::media
