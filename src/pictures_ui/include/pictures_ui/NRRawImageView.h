#pragma once
// The full-screen pager of original pictures, opened over a page that shows
// picture messages. One picture per page, swiped sideways; only a window of
// pages around the current one lives (three on Wi-Fi, one on a mobile
// network or after a memory warning). The banner at the bottom shows the
// current message, its comments and the actions (rebroadcast, comment,
// keep, save); a back button at the top right. With more to fetch, a last
// page asks the owner for further pictures. Closing (back button, pinch,
// two-finger tap) hands the current picture back to the owner.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "logic/NRMessageDetailProtocol.h"
#include "pf/ui/ScrollView.h"
#include "pictures_ui/NRRawImageContentBannerView.h"
#include "pictures_ui/NRScrollImageView.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRDataMsgRecord;
class NRHandlerBase;

using NRRawImageElement = pf::core::ObjectRef;

class NRRawImageViewDelegate {
 public:
  virtual ~NRRawImageViewDelegate() = default;
  // The owner's current elements: picture-flow items (opened with a
  // thumbnail rectangle) or message records (opened without).
  virtual std::vector<NRRawImageElement> getMsgDataCacheForOriginalImageArray() = 0;
  // The pager was closed: the element (or none), the picture shown, its
  // rectangle and whether it was loaded. The owner removes the pager.
  virtual void rawImageClosed(const NRRawImageElement& element, const std::shared_ptr<const pf::gfx::Image>& image,
                              const pf::gfx::Rect& rect, bool isImageLoadFinish) = 0;
  virtual void getMoreData() = 0;
};

class NRRawImageView : public pf::ui::View,
                       public pf::ui::ScrollViewDelegate,
                       public NRScrollerImageDelegate,
                       public NRRawImageContentBannerDelegate,
                       public NRMessageDetailDelegate {
 public:
  static constexpr int kImageType = 8;
  static constexpr const char* kFavoriteChangedNotification = "kNotificationFavoriteMessageDidChange";

  // Picture-flow items, with the opening animation from the thumbnail.
  static std::shared_ptr<NRRawImageView> create(const pf::gfx::Rect& frame, int index,
                                                std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                const pf::gfx::Rect& imageRect,
                                                std::weak_ptr<NRRawImageViewDelegate> delegate);
  // Message records, no animation.
  static std::shared_ptr<NRRawImageView> create(const pf::gfx::Rect& frame, int index,
                                                std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                std::weak_ptr<NRRawImageViewDelegate> delegate);
  explicit NRRawImageView(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageView() override;

  void setIsHasMoreData(bool hasMore);
  bool isHasMoreData() const { return isHasMoreData_; }
  void getMoreFinish(bool hasMore, int errCode);
  void willRotateToInterfaceOrientation(int) {}
  void willAnimateRotationToInterfaceOrientation(int orientation);
  void didReceiveMemoryWarning();

  // State (owners and tests).
  int curDisplayIndex() const { return curDisplayIndex_; }
  int picTotalCount() const { return picTotalCount_; }
  int maxPreloadImageCount() const { return maxPreloadImageCount_; }
  int beginIndex() const { return beginIndex_; }
  int endIndex() const { return endIndex_; }
  std::shared_ptr<NRScrollImageView> pageAt(int index) const;
  std::vector<int> livePageIndexes() const;
  const std::shared_ptr<NRScrollImageView>& getMoreLoadingPage() const { return getMoreLoadingPage_; }
  const std::shared_ptr<pf::ui::ScrollView>& pictureScroller() const { return pictureScroller_; }
  const std::shared_ptr<NRRawImageContentBannerView>& banner() const { return imageContentBannerView_; }
  const std::shared_ptr<pf::ui::Button>& backButton() const { return backBtn_; }
  const std::shared_ptr<pf::ui::ImageView>& background() const { return imageViewBkg_; }
  bool isToolBarHidden() const { return isToolBarHidden_; }
  bool isKept(std::int64_t msgId) const { return keptIds_.count(msgId) != 0; }
  bool isKeepRunning() const { return keepRequestContext_ != nullptr; }
  const std::vector<NRRawImageElement>& picArray() const { return picArray_; }

  // Paging scroll view.
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(pf::ui::ScrollView& scrollView) override;

  // Pages.
  void scrollerImageZoomEnd() override;
  void scrollerImageZooming(float factor) override;
  void multipleTouchesClicked() override;
  void scrollerImageClosed() override;
  void imageLoadFinished(NRScrollImageView& page) override;
  void scrollerImageTouched() override;

  // Banner.
  void reBroadcastBtnClicked() override;
  void commentBtnClicked() override;
  void collectBtnClicked() override;
  void saveBtnClicked() override;

  // Keeping.
  void messageDetailManagerNetWorkError(std::int64_t msgId, std::int32_t errCode) override;
  void messageDetailManagerKeepMsgFail(std::int64_t msgId, std::int32_t ret) override;
  void messageDetailManagerKeepMsgSuccess(std::int64_t msgId) override;
  void messageDetailManagerDeleteFail(std::int64_t, std::int32_t) override {}
  void messageDetailManagerDeleteSuccess(std::int64_t) override {}

  // The get-more notification (the load-more page's retry).
  void getMoreData();

 private:
  void setup(int index, std::shared_ptr<const pf::gfx::Image> defaultImage, std::weak_ptr<NRRawImageViewDelegate> delegate,
             int type);
  void creatSubview();
  void setCurdisplayImageIndex(int index, std::shared_ptr<const pf::gfx::Image> defaultImage);
  void calculateBeginAndEndIndex();
  // Makes the page under the scroller's centre the current one (banner,
  // save button, preloaded window) when it changed.
  void followPageUnderCentre(pf::ui::ScrollView& scrollView);
  void createAndReusePreloadRawImage(const std::shared_ptr<const pf::gfx::Image>& defaultImage);
  void startDoAnimate(const std::shared_ptr<const pf::gfx::Image>& image);
  void resetContentViewData();
  void makeToolBarVisible(bool visible, bool animate);
  void updateToolBarStatus(int index);
  void refreshElements();
  bool isSameElement(const NRRawImageElement& a, const NRRawImageElement& b) const;
  void keepShownElement(const NRRawImageElement& shown);
  void dropStalePages();
  std::optional<std::string> imageUrlOf(const NRRawImageElement& element) const;
  std::shared_ptr<NRDataMsgRecord> messageOf(const NRRawImageElement& element) const;
  std::shared_ptr<NRDataMsgRecord> currentMessage() const;
  void keepFinished();
  void backBtnPressed();
  void saveFinished(int error, const std::string& picture);
  // The address a save of the element would write, or none.
  std::optional<std::string> savedPictureKey(int index) const;
  double width() const { return bounds().width(); }
  double height() const { return bounds().height(); }
  std::shared_ptr<NRRawImageView> me();

  bool isHasMoreData_ = false;
  std::shared_ptr<NRHandlerBase> keepRequestContext_;
  std::int64_t keepMsgId_ = 0;
  std::vector<NRRawImageElement> picArray_;
  std::weak_ptr<NRRawImageViewDelegate> rawImageDelegate_;
  std::shared_ptr<pf::ui::ScrollView> pictureScroller_;
  std::map<int, std::shared_ptr<NRScrollImageView>> pictureItems_;
  int picTotalCount_ = 0;
  int curDisplayIndex_ = 0;
  bool needChangeOffset_ = false;
  int maxPreloadImageCount_ = 1;
  bool isToolBarHidden_ = false;
  bool saveToolBarStatus_ = false;
  std::shared_ptr<NRRawImageContentBannerView> imageContentBannerView_;
  std::shared_ptr<pf::ui::ImageView> imageViewBkg_;
  std::shared_ptr<pf::ui::Button> backBtn_;
  int beginIndex_ = 0, endIndex_ = 0;
  std::shared_ptr<NRScrollImageView> getMoreLoadingPage_;
  // Keeping is remembered per message: a second picture's keep is a keep.
  std::set<std::int64_t> keptIds_;
  // Pictures written to the album while the pager is open, and the one being
  // written: a picture is saved once, as in the full-size viewer.
  std::set<std::string> savedPictures_;
  std::optional<std::string> savingPicture_;
  pf::gfx::Rect imageRect_;
  float currentScale_ = 1.0f;
  int rawImageType_ = 0;
};
