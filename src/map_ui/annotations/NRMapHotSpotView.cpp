#include "map_ui/NRMapHotSpotView.h"

#include <string>
#include <vector>

#include "app_shell/NRImageView.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapHotSpotBlockView.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/CTFrameView.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgDetailedCellLayout.h"

using pf::gfx::Rect;

std::shared_ptr<NRMapHotSpotView> NRMapHotSpotView::initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                       std::string reuseIdentifier,
                                                                       std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  auto view = std::make_shared<NRMapHotSpotView>(std::move(annotation), std::move(reuseIdentifier), std::move(delegate));
  view->setBackgroundColor(std::nullopt);
  view->setOpaque(false);
  return view;
}

NRMapHotSpotView::~NRMapHotSpotView() = default;

void NRMapHotSpotView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  if (auto hot = std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(annotation)) setHotSpotRecord(hot->hotSpotRecord());
}

void NRMapHotSpotView::setHotSpotRecord(std::shared_ptr<NRDataMsgRecord> record) {
  hotSpotRecord_ = std::move(record);
  setSubViews();
}

void NRMapHotSpotView::setSubViews() {
  if (contentView_) contentView_->removeFromSuperview();
  contentView_.reset();
  textViews_.clear();
  thumbnailView_.reset();
  thumbnailButton_.reset();
  cellLayout_.reset();
  std::weak_ptr<const void> owner = shared_from_this();
  auto self = std::static_pointer_cast<NRMapHotSpotView>(shared_from_this());
  std::weak_ptr<NRMapHotSpotView> weak = self;
  if (!bannerLabel_) {
    bannerLabel_ = std::make_shared<pf::ui::Label>(Rect(20, 15, 325, 24));
    bannerLabel_->setFont(pf::gfx::Font::systemFont(20));
    bannerLabel_->setBackgroundColor(std::nullopt);
    addSubview(bannerLabel_);
  }
  const auto gps = hotSpotRecord_ ? hotSpotRecord_->gpsInfo() : nullptr;
  bannerLabel_->setText(gps && gps->mchtName() ? *gps->mchtName() : std::string());
  if (!dismissButton_) {
    dismissButton_ = NRMapEventBlockButton::initWithFrame(Rect(383, 0, 42, 42));
    auto close = pf::gfx::imageNamed("pelto_map_dilixinxi_close");
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateNormal);
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateHighlighted);
    dismissButton_->addTapGestureTarget(owner, [weak](pf::ui::GestureRecognizer& g) {
      if (g.state() != pf::ui::GestureState::Ended) return;
      if (auto v = weak.lock()) v->dismissBtnClicked();
    });
    addSubview(dismissButton_);
  }
  cellLayout_ = NRMsgDetailedCellLayout::initWithMsgRecord(hotSpotRecord_, kLayoutWidth, kTextType);
  cellLayout_->layoutHotSpotTextWithWidth(kLayoutWidth);
  const Rect cell = cellLayout_->cellRect();
  const Rect body(cell.origin.x + 5, bannerLabel_->frame().maxY() + 6, cell.size.width, cell.size.height);
  // The message body: its text with tappable elements, and its thumbnail.
  contentView_ = std::make_shared<pf::ui::View>(body);
  contentView_->setOpaque(false);
  // The text wraps around the thumbnail: a compact frame beside it and a
  // wide one below, both drawn at the text rectangle's origin.
  const auto delegateSelf = std::static_pointer_cast<NRMsgItemViewProtocol>(self);
  std::vector<NRMsgDetailedCellLayout::FrameRef> frames;
  if (cellLayout_->msgContentCompactLayoutFrame() || cellLayout_->msgContentWideLayoutFrame()) {
    if (cellLayout_->msgContentCompactLayoutFrame()) frames.push_back(cellLayout_->msgContentCompactLayoutFrame());
    if (cellLayout_->msgContentWideLayoutFrame()) frames.push_back(cellLayout_->msgContentWideLayoutFrame());
  } else if (cellLayout_->msgContentLayoutFrame()) {
    frames.push_back(cellLayout_->msgContentLayoutFrame());
  }
  for (const auto& frame : frames) {
    auto view = CTFrameView::initWithFrame(cellLayout_->msgContentRect(), frame);
    contentView_->addSubview(view);
    view->setAccessaryViewWithDelegate(delegateSelf);
    textViews_.push_back(view);
  }
  const Rect imageRect = cellLayout_->imageRect();
  if (imageRect.size.width > 0 && imageRect.size.height > 0) {
    thumbnailView_ = NRImageView::initWithFrame(imageRect, pf::gfx::imageNamed(NRMsgDetailedCellLayout::kDetailDefaultImage), 4,
                                                hotSpotRecord_ ? std::to_string(hotSpotRecord_->msgId()) : std::string());
    thumbnailView_->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
    contentView_->addSubview(thumbnailView_);
    thumbnailButton_ = NRMapEventBlockButton::initWithFrame(imageRect);
    thumbnailButton_->addTapGestureTarget(owner, [weak](pf::ui::GestureRecognizer& g) {
      if (g.state() != pf::ui::GestureState::Ended) return;
      if (auto v = weak.lock()) v->thumbnailClicked();
    });
    contentView_->addSubview(thumbnailButton_);
    const auto url = hotSpotRecord_ ? hotSpotRecord_->imageUrl() : std::nullopt;
    if (url && !url->empty()) thumbnailView_->loadImageWithUrl(url, 150);
  }
  addSubview(contentView_);
  const double h = body.maxY() + 30 + 10;
  if (!backgroundView_) {
    auto bg = pf::gfx::imageNamed("pelto_map_hotplace_bg");
    backgroundView_ = std::make_shared<pf::ui::ImageView>(bg ? bg->stretchableImage(40, 20) : nullptr);
    addSubview(backgroundView_);
    sendSubviewToBack(backgroundView_);
  }
  backgroundView_->setFrame(Rect(0, 0, kWidth, h));
  if (!blockView_) {
    blockView_ = NRMapHotSpotBlockView::initWithFrame(Rect(0, 0, kWidth, h));
    addSubview(blockView_);
    sendSubviewToBack(blockView_);
  }
  blockView_->setFrame(Rect(0, 0, kWidth, h));
  setFrame(Rect(frame().origin.x, frame().origin.y, kWidth, h));
  adjustCenterOffset();
}

void NRMapHotSpotView::adjustCenterOffset() {
  const auto s = bounds().size;
  setCenterOffset({ceilPoints(s.width / 2), -ceilPoints(s.height / 2)});
}

std::shared_ptr<pf::ui::View> NRMapHotSpotView::hitTest(pf::gfx::Point point, const pf::ui::Event* event) {
  auto hit = pf::ui::View::hitTest(point, event);
  if (!hit) return nullptr;
  if (std::dynamic_pointer_cast<NRElementButtonView>(hit) || std::dynamic_pointer_cast<NRMapEventBlockButton>(hit)) return hit;
  return blockView_ ? std::static_pointer_cast<pf::ui::View>(blockView_) : hit;
}

void NRMapHotSpotView::dismissBtnClicked() {
  if (auto d = delegate()) d->dismissAnnotationView(annotation());
}

void NRMapHotSpotView::thumbnailClicked() {
  auto d = delegate();
  if (!d || !hotSpotRecord_) return;
  if (hotSpotRecord_->hasVideo()) {
    const auto video = hotSpotRecord_->video();
    d->videoClicked(video ? video->realUrl() : std::nullopt, annotation());
    return;
  }
  d->imageClicked(hotSpotRecord_->imageUrl(), thumbnailView_ ? thumbnailView_->image() : nullptr, hotSpotRecord_,
                  annotation());
}

void NRMapHotSpotView::userClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& pelToId,
                                   const std::optional<std::string>& nickName) {
  if (auto d = delegate()) d->accountClicked(pelToId, nickName, annotation());
}

void NRMapHotSpotView::topicClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& topic) {
  if (auto d = delegate()) d->topicClicked(topic, hotSpotRecord_, annotation());
}

void NRMapHotSpotView::urlClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& url) {
  if (auto d = delegate()) d->urlClicked(url, annotation());
}
