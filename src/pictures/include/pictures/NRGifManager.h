#pragma once
// Plays local GIF files in image views: one decoder per file path, shared by
// every view that shows the file. The decoder splits the file into frames,
// decodes them on a thread of its own and composes them by their disposal
// methods; at the end every attached view plays the composed pictures for
// ever. A file of one frame (or none) is shown as a still picture without a
// thread. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace pf::ui {
class ImageView;
}

class ImageScrollView;
class NRGifStillImageTarget;
class NRNewGifDecoder;

class NRGifDecodeDelegate {
 public:
  virtual ~NRGifDecodeDelegate() = default;
  virtual void gifDecodingFinish(const std::string& path) = 0;
};

class NRGifManager : public NRGifDecodeDelegate, public std::enable_shared_from_this<NRGifManager> {
 public:
  static std::shared_ptr<NRGifManager> shareInstance();

  void decodeGif(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path);
  // A still picture goes to the zoom view (shown, the image view hidden) when one is given.
  void decodeGif(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
                 const std::shared_ptr<ImageScrollView>& scrollView);
  // A still picture goes to the page when one is given.
  void decodeGifWithPage(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
                         const std::shared_ptr<NRGifStillImageTarget>& page);
  // Detaches the view from the decoder of the path; the last view leaving stops it.
  void cancelDecodeGif(const std::string& path, const std::shared_ptr<pf::ui::ImageView>& view);
  void gifDecodingFinish(const std::string& path) override;

  // The running decoder of a path (tests).
  std::shared_ptr<NRNewGifDecoder> decoderForPath(const std::string& path) const;
  std::size_t decoderCount() const { return decoders_.size(); }

  // The setting that bounds the composed pictures of one file, in bytes
  // (4 bytes a pixel); composing stops there and the file plays what it has.
  static std::int64_t composeByteBudget();
  static void setComposeByteBudget(std::int64_t bytes);

 private:
  void start(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
             const std::shared_ptr<ImageScrollView>& scrollView, const std::shared_ptr<NRGifStillImageTarget>& page);
  std::map<std::string, std::shared_ptr<NRNewGifDecoder>> decoders_;
};
