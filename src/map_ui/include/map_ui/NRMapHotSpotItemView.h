#pragma once
// A tile of the hot-spot bar (104 x 84): the banner's thumbnail, its name on
// a dark strip, and a button over it all. Tapping a tile whose banner is an
// in-app jump to the "passthrough" module with a valid "latitude" and
// "longitude" puts that place (with the banner's name) on a copy of the hot
// spot's record and reports the copy to the delegate; other tiles do nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

class NRDataBannerInfo;
class NRDataMsgRecord;
class NRImageView;
class NRMapHotSpotItemDelegate;
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NRMapHotSpotItemView : public pf::ui::View {
 public:
  static constexpr double kWidth = 104;
  static constexpr double kHeight = 84;
  static constexpr int kThumbnailSize = 150;
  static constexpr int kThumbnailImageType = 4;
  // Where a thumbnail is shown (the placeholder before it covers the tile).
  inline static const pf::gfx::Rect kThumbnailFrame{5, 5, 94, 74};

  static std::shared_ptr<NRMapHotSpotItemView> initWithLbsBanner(std::shared_ptr<NRDataBannerInfo> banner);
  explicit NRMapHotSpotItemView(std::shared_ptr<NRDataBannerInfo> banner);  // use initWithLbsBanner
  ~NRMapHotSpotItemView() override;

  const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord() const { return hotSpotRecord_; }
  void setHotSpotRecord(std::shared_ptr<NRDataMsgRecord> record) { hotSpotRecord_ = std::move(record); }
  void setDelegate(std::weak_ptr<NRMapHotSpotItemDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<NRDataBannerInfo>& lbsBanner() const { return lbsBanner_; }
  void loadThumbnail();
  // Whether the thumbnail asked by address is shown (not the placeholder).
  bool thumbnailShown() const { return thumbnailShown_; }
  // A tile still showing its placeholder (its picture failed, the service
  // away) asks for its thumbnail again.
  void loadThumbnailIfLacking();
  void buttonClicked();

  // The picture address without a trailing size segment (the image manager
  // adds the size it asks for); nothing for an absent address.
  static std::optional<std::string> fixedThumbnailUrl(const std::optional<std::string>& url);

  const std::shared_ptr<NRImageView>& thumbnailView() const { return thumbnailView_; }
  const std::shared_ptr<pf::ui::Label>& hotSpotLabel() const { return hotSpotLabel_; }
  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }

 private:
  void buildSubView();
  std::shared_ptr<NRDataBannerInfo> lbsBanner_;
  std::shared_ptr<NRDataMsgRecord> hotSpotRecord_;
  std::weak_ptr<NRMapHotSpotItemDelegate> delegate_;
  std::shared_ptr<NRImageView> thumbnailView_;
  std::shared_ptr<pf::ui::Label> hotSpotLabel_;
  std::shared_ptr<pf::ui::Button> button_;
  bool thumbnailShown_ = false;
};
