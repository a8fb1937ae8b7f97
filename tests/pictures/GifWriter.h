#pragma once
// Writes GIF files with giflib for the tests: frames of indexed pixels with
// their own rectangle, palette, disposal, delay, transparency and interlace.

#include <cstdint>
#include <string>
#include <vector>

namespace picturestest {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width * height, rows top down
  std::vector<Rgb> localPalette;      // empty: the global one
  int disposal = 0;
  int delay = 0;                      // hundredths of a second
  int transparentIndex = -1;
  bool interlaced = false;
  bool graphicControl = true;         // write a graphic control extension
};

struct GifSpec {
  int width = 0, height = 0;
  std::vector<Rgb> globalPalette;     // empty: none
  std::vector<GifFrameSpec> frames;
};

// Writes the file; false when giflib refuses.
bool writeGif(const std::string& path, const GifSpec& spec);

// A filled frame of one index over a rectangle.
GifFrameSpec solidFrame(int left, int top, int width, int height, std::uint8_t index, int disposal = 0,
                        int delay = 10);

// The standard palette of the tests: 0 black, 1 red, 2 green, 3 blue, 4 white, then greys.
std::vector<Rgb> testPalette();

}  // namespace picturestest
