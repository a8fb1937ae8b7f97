/*
 * Shows a hot spot's message as a card on the map, with a banner, a close button, the message body
 * and its picture. Setting an annotation or a record rebuilds the body and adjusts the other
 * parts, which are created once and kept, so one card can serve several hot spots in turn. The
 * picture may come at once or later through a notification, and a late one is checked against the
 * current record. Taps inside the body come back through the click methods, which pass them to the
 * delegate together with the annotation.
 */
#include "map_ui/NRMapHotSpotView.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "logic/NRContextNumber.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapHotSpotBlockView.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Rect;

namespace {
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // characters are taken as unsigned because tolower must not get a negative value.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

std::shared_ptr<NRMapHotSpotView> NRMapHotSpotView::initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                       std::string reuseIdentifier,
                                                                       std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  auto view = std::make_shared<NRMapHotSpotView>(std::move(annotation), std::move(reuseIdentifier), std::move(delegate));
  view->setBackgroundColor(std::nullopt);
  view->setOpaque(false);
  return view;
}

NRMapHotSpotView::~NRMapHotSpotView() {
  // The image manager forgets this requester.
  if (thumbnailRequest_) {
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), thumbnailRequest_);
  }
}

void NRMapHotSpotView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  // An annotation of another kind leaves the record and the content as they were.
  if (auto hot = std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(annotation)) setHotSpotRecord(hot->hotSpotRecord());
}

void NRMapHotSpotView::setHotSpotRecord(std::shared_ptr<NRDataMsgRecord> record) {
  hotSpotRecord_ = std::move(record);
  setSubViews();
}

void NRMapHotSpotView::setSubViews() {
  // The body is tied to the old record's layout, so it is thrown away and not updated.
  if (contentView_) contentView_->removeFromSuperview();
  contentView_.reset();
  cellLayout_.reset();
  std::weak_ptr<const void> owner = shared_from_this();
  // Needs a shared_ptr that already owns the view, so this can't run from a constructor.
  auto self = std::static_pointer_cast<NRMapHotSpotView>(shared_from_this());
  std::weak_ptr<NRMapHotSpotView> weak = self;
  if (!bannerLabel_) {
    bannerLabel_ = std::make_shared<pf::ui::Label>(Rect(20, 15, 325, 24));
    bannerLabel_->setFont(pf::gfx::Font::systemFont(20));
    bannerLabel_->setBackgroundColor(std::nullopt);
    addSubview(bannerLabel_);
  }
  const auto gps = hotSpotRecord_ ? hotSpotRecord_->gpsInfo() : nullptr;
  // A record without a place name clears the text, or a reused card would still show the earlier
  // name.
  bannerLabel_->setText(gps && gps->mchtName() ? *gps->mchtName() : std::string());
  if (!dismissButton_) {
    dismissButton_ = NRMapEventBlockButton::initWithFrame(Rect(383, 0, 42, 42));
    auto close = pf::gfx::imageNamed("pelto_map_dilixinxi_close");
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateNormal);
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateHighlighted);
    // The view owns the button, so the handler holds the view weakly; a strong reference would
    // keep both alive forever.
    dismissButton_->addTapGestureTarget(owner, [weak](pf::ui::GestureRecognizer& g) {
      if (g.state() != pf::ui::GestureState::Ended) return;
      if (auto v = weak.lock()) v->dismissBtnClicked();
    });
    addSubview(dismissButton_);
  }
  // The banner ends at 15 + 24 = 39, so the body starts at 45.
  const double top = bannerLabel_->frame().maxY() + 6;
  // Without a record the body keeps a height of 0, and the card is 45 + 40 = 85 high.
  Rect body(20, top, kLayoutWidth, 0);
  if (hotSpotRecord_) {
    cellLayout_ = NRMsgDetailedCellLayout::initWithMsgRecord(hotSpotRecord_, kLayoutWidth, kTextType);
    cellLayout_->layoutHotSpotTextWithWidth(kLayoutWidth);
    const Rect cell = cellLayout_->cellRect();
    body = Rect(cell.origin.x + 5, top, cell.size.width, cell.size.height);
    // The body view's own coordinates start at the layout's text rectangle
    // (its text and media are placed relative to it), so it sits that far
    // inside the body's rectangle.
    const Rect text = cellLayout_->msgContentRect();
    contentView_ = MsgBodyView::initWithFrame(
        Rect(body.origin.x + text.origin.x, body.origin.y + text.origin.y, text.size.width,
             std::max(0.0, body.size.height - text.origin.y)),
        cellLayout_, std::static_pointer_cast<NRMsgItemViewProtocol>(self));
    contentView_->setGestureRecognizerUsed(true);
    contentView_->setWrapSubView();
    addSubview(contentView_);
  }
  // A cell 100 high ends at 145 and gives a card of 185.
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
    // Sent to the back after the background, so it lies beneath it and covers neither the text nor
    // the buttons.
    sendSubviewToBack(blockView_);
  }
  blockView_->setFrame(Rect(0, 0, kWidth, h));
  setFrame(Rect(frame().origin.x, frame().origin.y, kWidth, h));
  // Comes after the body is built, because a picture that is ready at once goes straight into
  // contentView_.
  loadThumbnail();
  adjustCenterOffset();
}

// ---- Thumbnail ----

void NRMapHotSpotView::cancelThumbnailRequest() {
  if (!thumbnailRequest_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), thumbnailRequest_);
  thumbnailRequest_.reset();
}

void NRMapHotSpotView::loadThumbnail() {
  // The request for the earlier record is dropped even when the new one has no picture.
  cancelThumbnailRequest();
  const auto url = hotSpotRecord_ ? hotSpotRecord_->imageUrl() : std::nullopt;
  if (!url || url->empty()) return;
  std::weak_ptr<NRMapHotSpotView> weak = std::static_pointer_cast<NRMapHotSpotView>(shared_from_this());
  // The call can fill this in directly; otherwise it stays null and the picture comes through the
  // callback.
  std::shared_ptr<pf::gfx::Image> image;
  thumbnailRequest_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kThumbnailSize, false, kThumbnailImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto view = weak.lock()) view->thumbnailLoadFinish(n);
      },
      {}, NRContextNumber::make(hotSpotRecord_->msgId()));
  if (image) setThumbnail(image);
}

void NRMapHotSpotView::thumbnailLoadFinish(const pf::core::Notification& n) {
  // The request is over, so its handle is released before the checks below can return early.
  cancelThumbnailRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  // For a GIF, the image decoded from the file replaces the one in the response.
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty()) {
    image = NRImagesManagerV2::decodeGifFile(*response);
  }
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->context() || !image) return;
  // A card reused for another hot spot ignores the earlier one's picture.
  const auto asked = request->urlString();
  const auto current = hotSpotRecord_ ? hotSpotRecord_->imageUrl() : std::nullopt;
  if (!asked || !current || !equalIgnoringCase(*asked, *current)) return;
  setThumbnail(image);
}

void NRMapHotSpotView::setThumbnail(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (contentView_) contentView_->setImageThumbnail(image);
}

void NRMapHotSpotView::adjustCenterOffset() {
  const auto s = bounds().size;
  // Moves the card right by half its width and up by half its height, which puts its lower left
  // corner at the annotation's point. A size of 401 by 185 gives (201, -93).
  setCenterOffset({ceilPoints(s.width / 2), -ceilPoints(s.height / 2)});
}

std::shared_ptr<pf::ui::View> NRMapHotSpotView::hitTest(pf::gfx::Point point, const pf::ui::Event* event) {
  auto hit = pf::ui::View::hitTest(point, event);
  if (!hit) return nullptr;
  // Buttons in the text and the close button keep their touches; other hits on the card go to the
  // block view, and points outside give null.
  if (std::dynamic_pointer_cast<NRElementButtonView>(hit) || std::dynamic_pointer_cast<NRMapEventBlockButton>(hit)) return hit;
  return blockView_ ? std::static_pointer_cast<pf::ui::View>(blockView_) : hit;
}

void NRMapHotSpotView::dismissBtnClicked() {
  if (auto d = delegate()) d->dismissAnnotationView(annotation());
}

void NRMapHotSpotView::userClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& pelToId,
                                   const std::optional<std::string>& nickName) {
  if (auto d = delegate()) d->accountClicked(pelToId, nickName, annotation());
}

void NRMapHotSpotView::topicClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& topic) {
  // The card passes its own record, not the one handed in by the body; imageClicked does the same.
  if (auto d = delegate()) d->topicClicked(topic, hotSpotRecord_, annotation());
}

void NRMapHotSpotView::urlClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& url) {
  if (auto d = delegate()) d->urlClicked(url, annotation());
}

void NRMapHotSpotView::imageClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& imageUrl,
                                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  if (auto d = delegate()) d->imageClicked(imageUrl, defaultImage, hotSpotRecord_, annotation());
}

void NRMapHotSpotView::videoImageClicked(const std::shared_ptr<NRDataMsgRecord>&, const std::optional<std::string>& url) {
  if (auto d = delegate()) d->videoClicked(url, annotation());
}
