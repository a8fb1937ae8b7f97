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
// plays for ever, in one table of at most `colours` colours (rounded up to a
// power of two up to 256: as many as the GIF it was made of had), the
// frames' own when they have no more, else chosen from a sample of all of
// them, clear pixels kept clear; nothing once it would reach `budget` bytes.
// Each frame costs its pixels.
std::optional<std::vector<std::uint8_t>> writeMovingGif(const pf::gfx::Image& picture, int colours,
                                                        std::size_t budget);

}  // namespace sample
