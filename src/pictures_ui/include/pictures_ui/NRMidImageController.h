#pragma once
// The landscape middle-size panel: 480 points over the right of the screen.
// It downloads the picture at the middle size, slides the caller's small
// picture in while it waits, then shows the picture fitted (or plays a GIF).
// A tap on the picture asks the delegate for the full-size viewer; a tap
// beside it or a swipe to the right asks it to close the panel. In portrait
// it stays an empty dark panel and downloads nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/NRMidImageViewer.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/ViewController.h"
#include "pictures/ImageScrollViewDelegate.h"

namespace pf::core {
struct Notification;
class Timer;
}  // namespace pf::core
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ActivityIndicatorView;
class GestureRecognizer;
class ImageView;
}  // namespace pf::ui

class ImageScrollView;
class NRDataMsgRecord;

class NRMidImageController : public pf::ui::ViewController,
                             public NRMidImageViewer,
                             public pf::ui::ScrollViewDelegate,
                             public ImageScrollViewDelegate {
 public:
  static constexpr int kRequestSize = 460;
  static constexpr int kImageType = 6;
  static constexpr double kPanelWidth = 480;
  static constexpr double kSlideDuration = 0.5;

  static std::shared_ptr<NRMidImageController> create(const std::optional<std::string>& url,
                                                      const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                      std::shared_ptr<const pf::gfx::Image> defaultImage);
  NRMidImageController(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                       std::shared_ptr<const pf::gfx::Image> defaultImage);  // use create
  ~NRMidImageController() override;

  // The shell's view of the panel.
  std::shared_ptr<pf::ui::View> viewerView() override { return view(); }
  const std::optional<std::string>& midImageUrl() const override { return imageUrl_; }
  void setDelegate(std::weak_ptr<NRMidImageDelegate> delegate) override { delegate_ = std::move(delegate); }
  void ShowImageEndedAnimation(bool animated) override;

  void viewDidLoad() override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  // Zoom-view owner: taps on the picture come here; the picture is not zoomed.
  void scrollViewClose() override {}
  bool respondsToTouchesOnImageViewEnded() const override { return true; }
  void touchesOnImageViewEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override {
    touchesEnded(touches, event);
  }
  std::shared_ptr<pf::ui::View> viewForZoomingInScrollView(pf::ui::ScrollView&) override { return nullptr; }

  // State, for the tests.
  bool isLoading() const { return loading_; }
  bool isGifImage() const { return isGifImage_; }
  bool isDelayShowImage() const { return delayShowImage_; }
  const std::optional<std::string>& strGifPath() const { return gifPath_; }
  const std::optional<std::string>& requestContext() const { return requestContext_; }
  const std::shared_ptr<const pf::gfx::Image>& imageForShow() const { return imageForShow_; }
  const std::shared_ptr<ImageScrollView>& imageScrollView() const { return imageScrollView_; }
  const std::shared_ptr<pf::ui::ImageView>& imageUIView() const { return imageUIView_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activityView_; }

  // Where a default picture of the size goes in a panel of the bounds.
  static pf::gfx::Rect defaultImageFrame(pf::gfx::Size image, pf::gfx::Size panel);

 private:
  std::shared_ptr<NRMidImageController> me();
  void getImageFromNetWork();
  void midImageLoadFinish(const pf::core::Notification& n);
  void doDisplayDefaultImage();
  void showDefaultImage(bool animation);
  void doEndedMidImageAnimation();
  void displayImage(const std::shared_ptr<const pf::gfx::Image>& image, bool animation);
  void displayImageGif(const std::optional<std::string>& path, bool animation);
  void slideIn(const std::shared_ptr<pf::ui::View>& moving);
  void centerDisplayImage();
  void onSwipe(pf::ui::GestureRecognizer& recognizer);

  std::optional<std::string> imageUrl_;
  std::int64_t msgId_ = 0;
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<const pf::gfx::Image> defaultImage_;
  std::optional<std::string> requestContext_;
  bool loading_ = false;
  std::weak_ptr<NRMidImageDelegate> delegate_;
  std::shared_ptr<pf::core::Timer> delayTimer_;
  bool delayShowImage_ = false;
  std::shared_ptr<const pf::gfx::Image> imageForShow_;
  std::optional<std::string> gifPath_;
  bool isGifImage_ = false;
  std::shared_ptr<ImageScrollView> imageScrollView_;
  std::shared_ptr<pf::ui::ImageView> imageUIView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
};
