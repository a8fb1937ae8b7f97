/*
 * Feeds mono float samples through SoundTouch, which changes pitch and tempo independently.
 * process() appends whatever output is ready, possibly none, as the library holds samples back;
 * flush() ends the signal and appends the rest.
 */
#include "pf/media/PitchShifter.h"

#include <soundtouch/SoundTouch.h>

namespace pf::media {

struct PitchShifter::Impl {
  soundtouch::SoundTouch st;
  std::vector<float> chunk = std::vector<float>(4096);
};

PitchShifter::PitchShifter(int sampleRate, double semitones, double tempo) : impl_(std::make_unique<Impl>()) {
  impl_->st.setSampleRate(static_cast<unsigned>(sampleRate));
  impl_->st.setChannels(1);
  impl_->st.setTempo(tempo);
  impl_->st.setPitchSemiTones(semitones);
}

PitchShifter::~PitchShifter() = default;

void PitchShifter::receive(std::vector<float>& out) {
  for (;;) {
    unsigned got = impl_->st.receiveSamples(impl_->chunk.data(), static_cast<unsigned>(impl_->chunk.size()));
    if (got == 0) break;
    out.insert(out.end(), impl_->chunk.begin(), impl_->chunk.begin() + got);
  }
}

void PitchShifter::process(const float* in, std::size_t n, std::vector<float>& out) {
  if (n) impl_->st.putSamples(in, static_cast<unsigned>(n));
  receive(out);
}

void PitchShifter::flush(std::vector<float>& out) {
  impl_->st.flush();
  receive(out);
  // Drops what the library still holds, so that the next process() begins a new signal.
  impl_->st.clear();
}

}  // namespace pf::media
