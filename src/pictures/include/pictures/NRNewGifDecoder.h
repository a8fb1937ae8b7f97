#pragma once
// One GIF file split into frames: each frame re-wrapped as a one-image GIF
// file (its colour table made global), decoded by pf::gfx on a thread of the
// decoder's own and composed on one canvas by its disposal method. The views
// attached to the decoder play the composed pictures when it ends.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}

class NRGifDecodeDelegate;

struct GifDataFrame {
  // The 8-byte graphic control extension as it stands in the file; absent
  // when none preceded the frame's image.
  std::optional<std::vector<std::uint8_t>> header;
  pf::gfx::Rect area;
  int disposalMethod = 0;
  double delay = 0;  // hundredths of a second
  std::vector<std::uint8_t> data;  // a complete one-image GIF file
};

class NRNewGifDecoder : public std::enable_shared_from_this<NRNewGifDecoder> {
 public:
  NRNewGifDecoder();
  ~NRNewGifDecoder();

  void setGifPath(const std::string& path) { gifPath_ = path; }
  const std::string& gifPath() const { return gifPath_; }
  void setDelegate(std::weak_ptr<NRGifDecodeDelegate> d) { delegate_ = std::move(d); }

  // Reads the file and splits it into frames (main thread).
  void prepareDecodeGif();
  // Splits the bytes into frames (what prepareDecodeGif does with the file).
  void decodeGIF(const std::vector<std::uint8_t>& bytes);
  const std::vector<GifDataFrame>& gifFrames() const { return frames_; }
  bool isSingleFrameGif() const { return frames_.size() == 1; }
  std::shared_ptr<const pf::gfx::Image> getFirstFrameGifImage() const;
  std::shared_ptr<const pf::gfx::Image> getFrameAsImageAtIndex(std::size_t index) const;

  void startDecodeGifThread();
  void addRequestDecodeView(const std::shared_ptr<pf::ui::ImageView>& view);
  void removeRequestDecodeView(const std::shared_ptr<pf::ui::ImageView>& view);

  bool isDecodingFinished() const { return finished_; }
  bool isBusyDecoding() const { return busy_; }
  bool isStopDecoding() const { return stop_.load(); }
  std::size_t requestViewCount() const { return views_.size(); }
  // A copy of the composed pictures so far (guarded: the thread appends).
  std::vector<std::shared_ptr<const pf::gfx::Image>> composedFrames() const;
  // Seconds of one round of the animation.
  double animationDuration() const;

 private:
  bool getBytes(std::size_t n);
  void skipBytes(std::size_t n);
  bool readExtensions();
  bool readDescriptor();
  void decodeGifInThread();
  void decodeGifThreadEnd();
  void handAnimation(pf::ui::ImageView& view) const;

  std::string gifPath_;
  const std::vector<std::uint8_t>* gifPointer_ = nullptr;
  std::vector<std::uint8_t> gifBuffer_;
  std::vector<std::uint8_t> gifScreen_;
  std::vector<std::uint8_t> gifGlobal_;
  std::vector<GifDataFrame> frames_;
  mutable std::mutex listMutex_;
  std::vector<std::shared_ptr<const pf::gfx::Image>> composed_;
  std::vector<std::shared_ptr<pf::ui::ImageView>> views_;
  int gifSorted_ = 0, gifColorS_ = 0, gifColorC_ = 0, gifColorF_ = 0;
  std::size_t dataPointer_ = 0;
  bool finished_ = false;
  bool busy_ = false;
  std::atomic<bool> stop_{false};
  std::int64_t byteBudget_ = 0;
  std::weak_ptr<NRGifDecodeDelegate> delegate_;
};
