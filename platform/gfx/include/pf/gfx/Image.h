#pragma once
// An immutable picture: premultiplied ARGB pixels (one native-endian 32-bit
// word 0xAARRGGBB per pixel, rows top to bottom), an orientation that says how
// the stored pixels are to be turned for display, optional end caps that make
// it stretchable, the frames of an animation with their delays, and the
// metadata read from its file. One point is one pixel.

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {

class Image;

// How the stored pixels are turned for display (the values of the EXIF
// orientation tag minus one).
enum class ImageOrientation : std::uint8_t {
  Up,             // as stored
  UpMirrored,     // mirrored left to right
  Down,           // turned 180 degrees
  DownMirrored,   // mirrored top to bottom
  LeftMirrored,   // mirrored along the main diagonal
  Right,          // the stored top shows on the right: turned 90 degrees clockwise
  RightMirrored,  // mirrored along the other diagonal
  Left,           // the stored top shows on the left: turned 90 degrees anticlockwise
};

struct ImageFrame {
  std::shared_ptr<const Image> image;
  double delay = 0;  // seconds this frame stays
};

class Image : public pf::core::Object {
 public:
  using Pixels = std::vector<std::uint32_t>;

  // A picture over the given pixels (width * height words); nullptr when the
  // sizes are not positive or do not match the pixel count.
  static std::shared_ptr<Image> create(int pixelWidth, int pixelHeight, Pixels pixels,
                                       bool hasAlpha = true);
  // A picture of one colour.
  static std::shared_ptr<Image> filled(int pixelWidth, int pixelHeight, Color color);

  Image(int pixelWidth, int pixelHeight, std::shared_ptr<const Pixels> pixels, bool hasAlpha);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  // The displayed size: the pixel size, sides swapped for the turned orientations.
  Size size() const;
  bool hasAlpha() const { return hasAlpha_; }
  ImageOrientation orientation() const { return orientation_; }
  const Pixels& pixels() const { return *pixels_; }
  // The stored pixel at (x, y), not premultiplied; clear outside the picture.
  Color pixelColor(int x, int y) const;

  // The same pixels shown with another orientation.
  std::shared_ptr<Image> withOrientation(ImageOrientation orientation) const;

  // Stretchable pictures: the caps keep their size when the picture is drawn
  // larger or smaller and the middle is scaled. `stretchableImage` follows the
  // classic rule: the right cap is width - left - 1 and the bottom cap
  // height - top - 1, so the middle is one pixel; a cap of 0 stretches that
  // whole direction.
  std::shared_ptr<Image> stretchableImage(int leftCapWidth, int topCapHeight) const;
  std::shared_ptr<Image> resizableImage(const EdgeInsets& capInsets) const;
  const EdgeInsets& capInsets() const { return caps_; }
  bool isStretchable() const { return stretchable_; }
  int leftCapWidth() const { return static_cast<int>(caps_.left); }
  int topCapHeight() const { return static_cast<int>(caps_.top); }

  // Animation frames (empty for a still picture; the picture's own pixels are
  // those of the first frame) and their total duration.
  const std::vector<ImageFrame>& frames() const { return frames_; }
  double duration() const;
  std::shared_ptr<Image> withFrames(std::vector<ImageFrame> frames) const;

  // What the decoder learnt from the file: "Format" ("png", "jpeg", "gif"),
  // "PixelWidth", "PixelHeight", "Orientation" (1-8, JPEG), "LoopCount" (GIF,
  // 0 = for ever), "FrameCount" (GIF).
  const pf::core::Dictionary& metadata() const { return metadata_; }
  std::shared_ptr<Image> withMetadata(pf::core::Dictionary metadata) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<const Pixels> pixels_;
  bool hasAlpha_ = true;
  ImageOrientation orientation_ = ImageOrientation::Up;
  bool stretchable_ = false;
  EdgeInsets caps_;
  std::vector<ImageFrame> frames_;
  pf::core::Dictionary metadata_;
};

}  // namespace pf::gfx
