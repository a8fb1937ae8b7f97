#pragma once
// A location hot spot on the map: a card with the place's name, the hot
// spot's message and a close button; its lower left corner lies on the
// place. The message is a timeline message body in its wrapped form (text
// with tappable links, topics and mentions around the picture or video
// shot), reporting its taps to the card. The card loads the picture and
// hands it to the body; an answer for another record's picture is ignored.
// Taps on the card outside those elements are swallowed by its block view.

#include <cstdint>
#include <optional>
#include <string>

#include "map_ui/NRMapAnnotationBaseView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class MsgBodyView;
class NRDataMsgRecord;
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
  static constexpr int kThumbnailSize = 150;
  static constexpr int kThumbnailImageType = 4;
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
  const std::shared_ptr<MsgBodyView>& contentView() const { return contentView_; }
  const std::shared_ptr<NRMsgDetailedCellLayout>& cellLayout() const { return cellLayout_; }
  // The finish name of the running thumbnail request.
  const std::optional<std::string>& thumbnailRequest() const { return thumbnailRequest_; }

  // The message body's taps.
  std::uint64_t answeredOperations() const override {
    return kUserClicked | kTopicClicked | kUrlClicked | kImageClicked | kVideoImageClicked;
  }
  void userClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& pelToId,
                   const std::optional<std::string>& nickName) override;
  void topicClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& topic) override;
  void urlClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& url) override;
  void imageClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& url) override;
  void dismissBtnClicked();

  // The image manager's answer to the thumbnail request.
  void thumbnailLoadFinish(const pf::core::Notification& notification);

 private:
  void loadThumbnail();
  void cancelThumbnailRequest();
  void setThumbnail(const std::shared_ptr<const pf::gfx::Image>& image);

  std::shared_ptr<NRDataMsgRecord> hotSpotRecord_;
  std::shared_ptr<NRMsgDetailedCellLayout> cellLayout_;
  std::shared_ptr<MsgBodyView> contentView_;
  std::optional<std::string> thumbnailRequest_;
  std::shared_ptr<pf::ui::Label> bannerLabel_;
  std::shared_ptr<NRMapEventBlockButton> dismissButton_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<NRMapHotSpotBlockView> blockView_;
};
