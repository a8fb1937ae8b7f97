#pragma once
// The message row of the detail page: one full-size content view of the
// message, its picture (or GIF) and video shot downloaded at 320 points. A
// picture lower than its placeholder, or any video shot, resizes the row's
// layout once and asks the page to reload; the reload hands the resized
// layout back (resetWithlayout), which rebuilds the content and shows the
// held pictures without a further relayout. While the row is being made
// (built, or reset with a layout) for its table, that request is posted only
// once the table has the row: a reload then would pull the row away under the
// table. A picture already stored when the page's layout is made is fitted
// into it at once (fitLayoutToStoredPictures), so the row made with them
// needs no relayout. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}
class NRDataMsgRecord;
class NRMsgDetailContentView;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class NRMsgDetailCell : public pf::ui::TableViewCell {
 public:
  using LayoutRef = std::shared_ptr<NRMsgDetailedCellLayout>;
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;
  using OptText = std::optional<std::string>;

  static constexpr const char* kReuseIdentifier = "NRDetailPageMessageCell";
  static constexpr const char* kRelayoutNotification = "kNotificationKeyForMsgDetailPageReLayoutFinish";
  static constexpr const char* kCommentRefreshFinishNotification =
      "kNotificationKeyForMsgDetailPageCommentRefreshFinish";
  static constexpr int kImageSize = 320;
  static constexpr int kPictureImageType = 7;
  static constexpr int kVideoShotImageType = 5;

  // Built from the layout at once; downloads start.
  static std::shared_ptr<NRMsgDetailCell> initWithStyle(int style, const std::string& reuseIdentifier,
                                                        const LayoutRef& layout,
                                                        const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  // A plain row with the delegate and nothing built.
  static std::shared_ptr<NRMsgDetailCell> initDefaultWithStyle(int style, const std::string& reuseIdentifier,
                                                               const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRMsgDetailCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier);  // use the factories
  ~NRMsgDetailCell() override;

  void buildSubView();
  void layoutContent();
  void getMiddleImage();
  void getVideoShot();
  void OnGetImageFinish(const pf::core::Notification& n);
  void OnGetVideoShotFinish(const pf::core::Notification& n);
  void handleImageOrGifThumbnail(const OptText& gifPath);
  void handleVideoThumbnail(const ImageRef& shot);
  void setImageOrGifContentView();
  void resetGifOrImage();
  // Reuse with a layout: relayouts for the held pictures first (and asks
  // for a reload), else rebuilds the content with them.
  void resetWithlayout(const LayoutRef& layout);
  void OnRefresh();
  // Fits a new layout of the message to its picture when it is already in
  // memory or stored, as its arrival would; downloads nothing.
  static void fitLayoutToStoredPictures(NRMsgDetailedCellLayout& layout);
  void setSelected(bool selected, bool animated = false) override {}
  void setHighlighted(bool highlighted, bool animated = false) override {}

  const LayoutRef& contentLayout() const { return contentLayout_; }
  const std::shared_ptr<NRMsgDetailContentView>& detailContentView() const { return contentView_; }
  const ImageRef& realImage() const { return realImage_; }
  bool isGifImage() const { return isGifImage_; }
  const OptText& strGifPath() const { return strGifPath_; }
  const std::shared_ptr<pf::ui::ImageView>& gifImageView() const { return gifImageView_; }
  const ImageRef& videoShot() const { return videoShot_; }
  const OptText& middleImageRequestContext() const { return middleImageRequestContext_; }
  const OptText& videoShotRequestContext() const { return videoShotRequestContext_; }
  bool isNeedRelayout() const { return isNeedRelayout_; }

 private:
  void takeLayout(const LayoutRef& layout);
  void cancelDownloads();
  // Marks the row as being made for its table while it lives.
  struct Making {
    explicit Making(NRMsgDetailCell& c) : cell(c) { ++cell.making_; }
    ~Making() { --cell.making_; }
    NRMsgDetailCell& cell;
  };
  void postRelayout();
  static OptText pictureUrlOf(const NRDataMsgRecord& record);
  static OptText videoShotUrlOf(const NRDataMsgRecord& record);
  OptText pictureUrl() const;
  OptText videoShotUrl() const;

  LayoutRef contentLayout_;
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
  std::shared_ptr<NRMsgDetailContentView> contentView_;
  ImageRef realImage_;
  bool isGifImage_ = false;
  OptText strGifPath_;
  std::shared_ptr<pf::ui::ImageView> gifImageView_;
  ImageRef videoShot_;
  OptText middleImageRequestContext_;
  OptText videoShotRequestContext_;
  bool isNeedRelayout_ = false;
  int making_ = 0;
  bool relayoutScheduled_ = false;
};
