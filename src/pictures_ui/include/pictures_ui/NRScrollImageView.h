#pragma once
// One page of the original-picture pager: downloads one picture at its
// largest size through the image manager with a progress bar and a size
// text, shows it fitted to the page with pinch and double-tap zoom, plays an
// animated GIF, shows a failure picture that retries when tapped and reports
// taps, zooming and closing gestures to its delegate (the pager). Made with
// the frame alone it is the pager's last page instead: a spinner and a
// waiting text while the owner fetches more pictures, with a failure picture
// that asks again when tapped.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/ScrollView.h"
#include "pictures/NRGifStillImageTarget.h"

namespace pf::core {
struct Notification;
class Timer;
}  // namespace pf::core
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class ProgressView;
}  // namespace pf::ui

class NRScrollImageView;

// Every report has a default that does nothing.
class NRScrollerImageDelegate {
 public:
  virtual ~NRScrollerImageDelegate() = default;
  virtual void scrollerImageZoomEnd() {}
  // A fade factor in (0, 1] while zooming below the fit scale.
  virtual void scrollerImageZooming(float factor) {}
  virtual void multipleTouchesClicked() {}
  virtual void scrollerImageClosed() {}
  virtual void imageLoadFinished(NRScrollImageView& page) {}
  virtual void scrollerImageTouched() {}
};

class NRScrollImageView : public pf::ui::ScrollView,
                          public pf::ui::ScrollViewDelegate,
                          public NRGifStillImageTarget {
 public:
  static constexpr const char* kGetMoreNotification = "NotificationForRawImageGetMore";
  static constexpr const char* kFailureImage = "rawImage_default.png";
  static constexpr const char* kFrameImage = "rawImageShadowBkg.png";
  static constexpr int kRequestSize = 2000;
  static constexpr double kSingleTapDelay = 0.35;

  // A picture page; call setup() once it is owned by a shared pointer (the
  // factory does).
  static std::shared_ptr<NRScrollImageView> create(const pf::gfx::Rect& frame, const std::optional<std::string>& url,
                                                   const pf::gfx::Rect& imageRc, int imageType,
                                                   std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                   std::weak_ptr<NRScrollerImageDelegate> delegate);
  // The load-more page.
  static std::shared_ptr<NRScrollImageView> createLoadMore(const pf::gfx::Rect& frame);

  explicit NRScrollImageView(const pf::gfx::Rect& frame);
  ~NRScrollImageView() override;

  // Picture page.
  void loadRawImage();
  void resetLoadingState() {}
  void resetScale();
  std::shared_ptr<const pf::gfx::Image> getImage() const;
  pf::gfx::Rect getImageRect() const;
  void setRawImage(const std::shared_ptr<const pf::gfx::Image>& image);
  void displayGifImage(const std::shared_ptr<const pf::gfx::Image>& image) override;
  void setHidden(bool hidden) override { pf::ui::ScrollView::setHidden(hidden); }
  void setImageFitScreen(pf::gfx::Size size);
  void scrollImageToTop();
  pf::gfx::Rect zoomRectForScale(double scale, pf::gfx::Point center) const;
  static std::shared_ptr<const pf::gfx::Image> resetImageOrientation(const std::shared_ptr<const pf::gfx::Image>& image);
  void startReLoadImage();

  // Load-more page.
  void startAnimating();
  void stopAnimating();
  bool isActivityIndicatorAnimating() const;
  void loadDataFinishSuccess(bool success);
  void startReGetMoreData();

  // Accessors.
  const std::shared_ptr<pf::ui::ImageView>& rawImageView() const { return rawImageView_; }
  bool loadFinish() const { return loadFinish_; }
  void setLoadFinish(bool v) { loadFinish_ = v; }
  bool isLoadImageSuccess() const { return isLoadImageSuccess_; }
  void setIsLoadImageSuccess(bool v) { isLoadImageSuccess_ = v; }
  const std::optional<std::string>& gifPath() const { return gifPath_; }
  const std::optional<std::string>& imageRequestContext() const { return imageRequestContext_; }
  // The picture page shows the failure picture and asks nothing now.
  bool showsLoadFailure() const {
    return !isLoadImageSuccess_ && !loadFinish_ && !imageRequestContext_ && !isLoadMorePage();
  }
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  std::shared_ptr<NRScrollerImageDelegate> scrollerDelegate() const { return scrollerDelegate_.lock(); }
  void setScrollerDelegate(std::weak_ptr<NRScrollerImageDelegate> d) { scrollerDelegate_ = std::move(d); }
  double originMinScale() const { return originMinScale_; }
  double receivedLength() const { return recvDataLen_; }
  bool isLoadMorePage() const { return activityView_ != nullptr; }
  const std::shared_ptr<pf::ui::ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<pf::ui::Label>& progressViewLabel() const { return progressViewLabel_; }
  const std::shared_ptr<pf::ui::Label>& getMoreLabel() const { return getMoreLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& loadFailedImageView() const { return loadFailedImageView_; }
  const std::shared_ptr<pf::ui::ImageView>& imageBkg() const { return imageBkg_; }

  // Drops the delegates, the image request and the GIF playback (the pager
  // calls it when the page leaves).
  void detach();

  // Progress text of the received and total byte counts.
  static std::string progressText(double received, double total);

  void layoutSubviews() override;
  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  std::shared_ptr<pf::ui::View> viewForZoomingInScrollView(pf::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginZooming(pf::ui::ScrollView& scrollView, pf::ui::View* view) override;
  void scrollViewDidZoom(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndZooming(pf::ui::ScrollView& scrollView, pf::ui::View* view, double scale) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;

 private:
  void setupPicturePage(const std::optional<std::string>& url, const pf::gfx::Rect& imageRc, int imageType,
                        std::shared_ptr<const pf::gfx::Image> defaultImage,
                        std::weak_ptr<NRScrollerImageDelegate> delegate);
  void setupLoadMorePage();
  std::shared_ptr<NRScrollImageView> me();
  void cancelRequest();
  void imageLoadFinish(const pf::core::Notification& n);
  void showLoadFailure();
  void imageProgressNotify(const pf::core::Notification& n);
  void showAnimatedGif(const std::string& path);
  void resetRawImage();
  void attachFrame(pf::gfx::Size pictureSize);
  // Zooms without the zoom reports (they are for gestures).
  void zoomQuietly(double scale);
  void zoomToRectQuietly(const pf::gfx::Rect& rect);
  void handleSingleTap();
  void handleDoubleTap();
  void handleTwoFingerTap();
  void cancelSingleTap();
  void resetTracker();
  bool isPortrait() const;

  std::shared_ptr<pf::ui::ImageView> rawImageView_;
  std::shared_ptr<pf::ui::ProgressView> progressView_;
  std::shared_ptr<pf::ui::Label> progressViewLabel_;
  std::weak_ptr<NRScrollerImageDelegate> scrollerDelegate_;
  std::optional<std::string> imageRequestContext_;
  std::optional<std::string> imageUrl_;
  pf::gfx::Rect imageRect_;
  int imageType_ = 0;
  bool loadFinish_ = false;
  double recvDataLen_ = 0;
  double originMinScale_ = 1;
  pf::gfx::Point tapLocation_;
  pf::gfx::Point tapInPage_;  // the same tap in the page's coordinates
  bool multipleTouches_ = false;
  bool twoFingerTapIsPossible_ = true;
  std::optional<std::string> gifPath_;
  std::shared_ptr<pf::ui::ImageView> gifView_;  // the view the GIF manager plays into
  std::shared_ptr<pf::ui::ImageView> imageBkg_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
  std::shared_ptr<pf::ui::Label> getMoreLabel_;
  std::shared_ptr<pf::ui::ImageView> loadFailedImageView_;
  bool isLoadImageSuccess_ = true;
  bool isHaveDefaultImage_ = false;
  bool quietZoom_ = false;
  std::shared_ptr<pf::core::Timer> singleTapTimer_;
};
