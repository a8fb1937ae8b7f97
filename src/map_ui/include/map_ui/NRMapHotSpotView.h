#pragma once
// A location hot spot on the map: a card with the place's name, the hot
// spot's message (text with tappable links, topics and mentions, and its
// thumbnail) and a close button; its lower left corner lies on the place.
// Taps on the card outside those elements are swallowed by its block view.

#include <cstdint>
#include <vector>

#include "map_ui/NRMapAnnotationBaseView.h"
#include "richtext/NRMsgItemViewProtocol.h"

class CTFrameView;
class NRDataMsgRecord;
class NRImageView;
class NRMapEventBlockButton;
class NRMapHotSpotBlockView;
class NRMsgDetailedCellLayout;
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRMapHotSpotView : public NRMapAnnotationBaseView, public NRMsgItemViewProtocol {
 public:
  static constexpr const char* kReuseIdentifier = "HotSpotViewID";
  static constexpr double kWidth = 435;
  static constexpr double kLayoutWidth = 425;
  static constexpr int kTextType = 13;
  static std::shared_ptr<NRMapHotSpotView> initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                              std::string reuseIdentifier,
                                                              std::weak_ptr<NRMapAnnotationProtocol> delegate);
  using NRMapAnnotationBaseView::NRMapAnnotationBaseView;
  ~NRMapHotSpotView() override;

  void setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) override;
  void setSelected(bool selected, bool animated) override {}
  void setSubViews() override;
  void adjustCenterOffset() override;
  std::shared_ptr<pf::ui::View> hitTest(pf::gfx::Point point, const pf::ui::Event* event) override;

  const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord() const { return hotSpotRecord_; }
  void setHotSpotRecord(std::shared_ptr<NRDataMsgRecord> record);
  const std::shared_ptr<pf::ui::Label>& bannerLabel() const { return bannerLabel_; }
  const std::shared_ptr<NRMapEventBlockButton>& dismissButton() const { return dismissButton_; }
  const std::shared_ptr<NRMapHotSpotBlockView>& blockView() const { return blockView_; }
  const std::shared_ptr<pf::ui::View>& contentView() const { return contentView_; }
  const std::vector<std::shared_ptr<CTFrameView>>& textViews() const { return textViews_; }
  const std::shared_ptr<NRImageView>& thumbnailView() const { return thumbnailView_; }
  const std::shared_ptr<NRMapEventBlockButton>& thumbnailButton() const { return thumbnailButton_; }

  // The message body's taps.
  std::uint64_t answeredOperations() const override { return kUserClicked | kTopicClicked | kUrlClicked; }
  void userClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& pelToId,
                   const std::optional<std::string>& nickName) override;
  void topicClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& topic) override;
  void urlClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& url) override;
  void dismissBtnClicked();
  void thumbnailClicked();

 private:
  std::shared_ptr<NRDataMsgRecord> hotSpotRecord_;
  std::shared_ptr<NRMsgDetailedCellLayout> cellLayout_;
  std::shared_ptr<pf::ui::View> contentView_;
  std::vector<std::shared_ptr<CTFrameView>> textViews_;
  std::shared_ptr<NRImageView> thumbnailView_;
  std::shared_ptr<NRMapEventBlockButton> thumbnailButton_;
  std::shared_ptr<pf::ui::Label> bannerLabel_;
  std::shared_ptr<NRMapEventBlockButton> dismissButton_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<NRMapHotSpotBlockView> blockView_;
};
