// Writes the MP3 fixtures of the audio tests into the folder given:
//   tone_cbr.mp3       4 s, 440 Hz, 64 kbit/s constant, no tag
//   tone_cbr_id3.mp3   the same sound behind an ID3v2 tag
//   tone_vbr.mp3       5 s, a rising sweep over a chord, variable bit rate with an info frame
//   tone_vbr_id3.mp3   the same sound behind an ID3v2 tag
//   tone_short.mp3     0.5 s, 660 Hz, 64 kbit/s constant (fewer packets than the player buffers)
// All mono at 44100 Hz. The output is deterministic for a given encoder version.
#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

std::vector<short> tone(double seconds, double hz) {
  std::vector<short> pcm(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<short>(12000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
  return pcm;
}

// A sweep from 200 Hz to 2 kHz with a fifth above it, loud and quiet in turn,
// so that a variable-rate encoder picks different frame sizes.
std::vector<short> sweep(double seconds) {
  std::vector<short> pcm(static_cast<std::size_t>(seconds * kRate));
  double phase1 = 0, phase2 = 0;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double hz = 200.0 + 1800.0 * t / seconds;
    phase1 += 2.0 * M_PI * hz / kRate;
    phase2 += 2.0 * M_PI * hz * 1.5 / kRate;
    double level = (static_cast<int>(t * 2) % 2) ? 3000.0 : 11000.0;
    double noise = ((i * 1103515245u + 12345u) >> 16 & 0xff) - 128.0;
    pcm[i] = static_cast<short>(level * (0.6 * std::sin(phase1) + 0.4 * std::sin(phase2)) + noise * (level / 400.0));
  }
  return pcm;
}

std::vector<unsigned char> encode(const std::vector<short>& pcm, bool vbr) {
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, kRate);
  lame_set_out_samplerate(gf, kRate);
  lame_set_num_channels(gf, 1);
  lame_set_mode(gf, MONO);
  if (vbr) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_quality(gf, 4);
    lame_set_bWriteVbrTag(gf, 1);
  } else {
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 64);
    lame_set_bWriteVbrTag(gf, 0);
  }
  lame_set_write_id3tag_automatic(gf, 0);
  lame_set_quality(gf, 5);
  if (lame_init_params(gf) < 0) {
    std::fprintf(stderr, "encoder set-up failed\n");
    std::exit(1);
  }
  std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
  int n = lame_encode_buffer(gf, pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(),
                             static_cast<int>(out.size()));
  if (n < 0) std::exit(1);
  int m = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
  if (m < 0) std::exit(1);
  out.resize(static_cast<std::size_t>(n + m));
  if (vbr) {
    // The info frame was written as a placeholder at the start; fill it in.
    std::vector<unsigned char> tag(4096);
    std::size_t len = lame_get_lametag_frame(gf, tag.data(), tag.size());
    for (std::size_t i = 0; i < len && i < out.size(); ++i) out[i] = tag[i];
  }
  lame_close(gf);
  return out;
}

void put32syncsafe(std::vector<unsigned char>& v, std::uint32_t n) {
  v.push_back((n >> 21) & 0x7f);
  v.push_back((n >> 14) & 0x7f);
  v.push_back((n >> 7) & 0x7f);
  v.push_back(n & 0x7f);
}

// An ID3v2.3 tag holding a title and an artist, padded to 512 bytes.
std::vector<unsigned char> id3Tag(const std::string& title, const std::string& artist) {
  std::vector<unsigned char> frames;
  auto frame = [&](const char* id, const std::string& text) {
    frames.insert(frames.end(), id, id + 4);
    std::uint32_t size = static_cast<std::uint32_t>(text.size() + 1);
    for (int s = 24; s >= 0; s -= 8) frames.push_back((size >> s) & 0xff);
    frames.push_back(0);
    frames.push_back(0);
    frames.push_back(0);  // ISO-8859-1
    frames.insert(frames.end(), text.begin(), text.end());
  };
  frame("TIT2", title);
  frame("TPE1", artist);
  frames.resize(512 - 10, 0);
  std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
  put32syncsafe(tag, static_cast<std::uint32_t>(frames.size()));
  tag.insert(tag.end(), frames.begin(), frames.end());
  return tag;
}

void write(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::vector<unsigned char> concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  auto cbr = encode(tone(4.0, 440.0), false);
  auto vbr = encode(sweep(5.0), true);
  write(dir + "/tone_cbr.mp3", cbr);
  write(dir + "/tone_cbr_id3.mp3", concat(id3Tag("Tone A", "Test Signal"), cbr));
  write(dir + "/tone_vbr.mp3", vbr);
  write(dir + "/tone_vbr_id3.mp3", concat(id3Tag("Sweep", "Test Signal"), vbr));
  write(dir + "/tone_short.mp3", encode(tone(0.5, 660.0), false));
  return 0;
}
