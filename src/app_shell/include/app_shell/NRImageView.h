#pragma once
// An image view that loads its picture by URL through the image manager. It
// shows a default picture until then, fills its bounds keeping the aspect
// ratio and clips to them. Each view carries a context (the record it shows):
// an answer that arrives after the view was given another context is
// ignored, so a reused view never shows an earlier record's picture. With
// needExtraProcess the next picture is rounded (half its shorter side) on a
// background thread before it shows. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/ImageView.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class NRImagesManagerV2;

class NRImageView : public pf::ui::ImageView {
 public:
  static std::shared_ptr<NRImageView> initWithFrame(const pf::gfx::Rect& frame,
                                                    std::shared_ptr<const pf::gfx::Image> defaultImage, int imageType,
                                                    std::string imageContext);
  NRImageView(const pf::gfx::Rect& frame, int imageType, std::string imageContext);  // use initWithFrame
  ~NRImageView() override;

  // The manager asked (default: the shared one).
  void setImagesManager(std::shared_ptr<NRImagesManagerV2> manager) { manager_ = std::move(manager); }

  int imageType() const { return imageType_; }
  void setImageType(int type) { imageType_ = type; }
  const std::string& imageContext() const { return context_; }
  void setImageContext(std::string context) { context_ = std::move(context); }
  bool needExtraProcess() const { return needExtraProcess_; }
  void setNeedExtraProcess(bool v) { needExtraProcess_ = v; }
  // The finish name of the running request.
  const std::optional<std::string>& request() const { return request_; }

  // Withdraws the running request; with a URL asks for the picture of that size.
  void loadImageWithUrl(const std::optional<std::string>& url, int size);
  // Told each time a picture asked by URL is shown in place of what was
  // there (the default picture, or an earlier one).
  void setImageShownHandler(std::function<void(NRImageView&)> handler) { imageShown_ = std::move(handler); }

  // The picture drawn into a bitmap of its size clipped to a rounded
  // rectangle of the radius (a circle or a capsule at half the shorter side).
  static std::shared_ptr<pf::gfx::Image> roundCornerImage(const pf::gfx::Image& image, double cornerRadius);

 private:
  std::shared_ptr<NRImagesManagerV2> manager() const;
  void cancelRequest();
  void loadImageFinished(const pf::core::Notification& n, const std::string& requestContext);
  void handleRealImage(std::shared_ptr<const pf::gfx::Image> image);
  void extraProcessBeforeUseImage(std::shared_ptr<const pf::gfx::Image> image);

  std::shared_ptr<NRImagesManagerV2> manager_;
  int imageType_;
  std::string context_;
  std::optional<std::string> request_;
  bool needExtraProcess_ = false;
  std::function<void(NRImageView&)> imageShown_;
};
