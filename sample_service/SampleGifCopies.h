#pragma once
// GIFs as the sample service copies them: their blocks walked without
// decoding a pixel, a GIF cut after its first frame (a still copy reads no
// more), and moving copies written again from frames decoded at a copy's
// size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pf::gfx {
class Image;
}

namespace sample {

struct GifBlocks {
  int frames = 0;                  // image blocks; 0 when the blocks do not run whole to the trailer
  std::size_t firstFrameEnd = 0;   // the byte after the first frame's data
  int colours = 0;                 // the most colours of its tables (the screen's or a frame's)
};

GifBlocks gifBlocks(const std::vector<std::uint8_t>& bytes);

// The GIF up to the end of its first frame, and its trailer.
std::vector<std::uint8_t> firstFrameOf(const std::vector<std::uint8_t>& bytes, const GifBlocks& blocks);

// The picture's frames (all of its size, with their delays) as a GIF that
// plays for ever, each frame in colours of its own (at most `colours`, a
// power of two up to 256, as many as the GIF it was made of had, clear pixels
// kept clear); nothing once it would reach `budget` bytes.
std::optional<std::vector<std::uint8_t>> writeMovingGif(const pf::gfx::Image& picture, int colours,
                                                        std::size_t budget);

}  // namespace sample
