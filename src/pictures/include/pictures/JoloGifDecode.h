#pragma once
// One emoticon decode job of JoloGifDecodeManager: the file's bytes, the C
// reader's state, the canvas and the composed pictures.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}

struct JoloGifState;

class JoloGifDecode : public std::enable_shared_from_this<JoloGifDecode> {
 public:
  using EndCallback = void (*)(const std::shared_ptr<JoloGifDecode>&);
  JoloGifDecode();
  ~JoloGifDecode();

  const std::string& url() const { return url_; }
  void setUrl(std::string url) { url_ = std::move(url); }
  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<pf::ui::ImageView> v) { imageView_ = std::move(v); }
  const std::vector<std::shared_ptr<const pf::gfx::Image>>& frameList() const { return frameList_; }
  std::int64_t totalBytes() const { return totalBytes_; }
  bool isDecodeEnded() const { return ended_.load(); }
  bool isThreadStarted() const { return threadStarted_; }

  // Reads the file of a "file://" address (nothing for any other kind).
  void loadGifBuffer(const std::string& url, bool neededBuffer = true);
  // The first picture, on the calling thread.
  void decodeFirstFrame();
  // Decodes the rest on a thread of its own; `onEnd` runs on the main thread.
  void startDecodeGifThread(EndCallback onEnd);
  void cancelThread() { cancelled_ = true; }

 private:
  void decodeGif();
  bool composeImage();
  std::string url_;
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::vector<std::shared_ptr<const pf::gfx::Image>> frameList_;
  std::int64_t totalBytes_ = 0;
  std::atomic<bool> ended_{false};
  bool threadStarted_ = false;
  bool cancelled_ = false;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint32_t> backbuffer_;
  JoloGifState* gifState_ = nullptr;
};
