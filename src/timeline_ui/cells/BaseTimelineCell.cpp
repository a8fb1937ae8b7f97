/*
 * Links a reusable table row to the image manager: it takes the URLs of the face, the picture and
 * the video still from the current message, requests them and passes the results to the content
 * view. load handles one kind at a time, and the image comes either straight from getImage or
 * later through loadFinish; both paths end in deliver. handles_ keeps the pending request of each
 * kind, which is cancelled when the row is reset or destroyed. Because a row can change its
 * message while a request runs, loadFinish compares the answered URL with the one wanted now.
 */
#include "timeline_ui/BaseTimelineCell.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/BaseCellContentView.h"
#include "IgnoringCase.h"

namespace {

struct KindInfo {
  int size;
  int imageType;
};

using nrtimeline::equalIgnoringCase;

}  // namespace

BaseTimelineCell::BaseTimelineCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

BaseTimelineCell::~BaseTimelineCell() {
  // The manager forgets this requester; its observers die with the key.
  if (auto manager = NRImagesManagerV2::sharedInstance()) {
    for (auto& handle : handles_) {
      if (handle) manager->cancelRequestTarget(static_cast<const void*>(this), handle);
    }
  }
  // The content view is shared and may outlive the cell, so its link back is cleared here.
  if (contentView_) contentView_->setDelegate(nullptr);
}

void BaseTimelineCell::takeLayout(const LayoutRef& layout) {
  contentLayout_ = layout;
  buildSubView();
  if (layout) setFrame(layout->cellRect());
}

void BaseTimelineCell::resetByCellLayout(const LayoutRef& layout) {
  // Pending requests belong to the old message, so they are dropped before the new layout is
  // stored. Unlike takeLayout, this method does not itself set the cell's frame.
  cancel(ImageKind::FaceIcon);
  cancel(ImageKind::ImageThumbnail);
  cancel(ImageKind::VideoThumbnail);
  contentLayout_ = layout;
  buildSubView();
}

void BaseTimelineCell::setBgView() {
  if (contentView_) contentView_->setBackgroundColor(pf::gfx::Color::clear());
}

void BaseTimelineCell::setSelected(bool selected, bool animated) {
  // The platform cell's own selection drawing is not used.
  if (!contentView_) return;
  // Selection is a 6 percent black tint; deselecting returns to the same clear colour that
  // setBgView sets.
  contentView_->setBackgroundColor(selected ? NRUtils::colorWithRGB(0, 0.06) : pf::gfx::Color::clear());
}

void BaseTimelineCell::setFaceIcon(const ImageRef& image) {
  if (contentView_) contentView_->setFaceIcon(image);
}
void BaseTimelineCell::setImageThumbnail(const ImageRef& image) {
  if (contentView_) contentView_->setImageThumbnail(image);
}
void BaseTimelineCell::setVideoThumbnail(const ImageRef& image) {
  if (contentView_) contentView_->setVideoThumbnail(image);
}

BaseTimelineCell::OptText BaseTimelineCell::faceIconUrl() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record || !record->account()) return std::nullopt;
  // The face is that of the record's own account, even for a repeat, whereas the picture and the
  // video still come from the repeated message.
  return record->account()->faceUrl();
}

BaseTimelineCell::OptText BaseTimelineCell::imageThumbnailUrl() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record) return std::nullopt;
  // A repeat shows the repeated message's picture.
  return record->refMsgRecord() ? record->refMsgRecord()->imageUrl() : record->imageUrl();
}

BaseTimelineCell::OptText BaseTimelineCell::videoThumbnailUrl() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  if (!record) return std::nullopt;
  auto owner = record->refMsgRecord() ? record->refMsgRecord() : record;
  // Once there is a repeated message, only its video counts; the outer record is not tried as a
  // fallback.
  return owner->video() ? owner->video()->miniPicUrl() : std::nullopt;
}

pf::core::ObjectRef BaseTimelineCell::requestContext() const {
  auto record = contentLayout_ ? contentLayout_->dataMsgRecord() : nullptr;
  // The message id travels with the request, or 0 without a record. loadFinish needs the context
  // to be present but decides by URL, not by this id.
  return NRContextNumber::make(record ? record->msgId() : 0);
}

BaseTimelineCell::OptText BaseTimelineCell::urlOf(ImageKind kind) const {
  switch (kind) {
    case ImageKind::FaceIcon:
      return faceIconUrl();
    case ImageKind::ImageThumbnail:
      return imageThumbnailUrl();
    case ImageKind::VideoThumbnail:
      return videoThumbnailUrl();
  }
  return std::nullopt;
}

void BaseTimelineCell::cancel(ImageKind kind) {
  // The slot is taken by reference so that reset empties the array entry itself. The enum value is
  // the index, so handles_ needs a slot for each kind.
  auto& handle = handles_[static_cast<int>(kind)];
  if (!handle) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), handle);
  handle.reset();
}

void BaseTimelineCell::load(ImageKind kind) {
  cancel(kind);
  const OptText url = urlOf(kind);
  // Without a URL nothing is requested, and the view keeps the image it already shows.
  if (!url || url->empty()) return;
  KindInfo info{0, 0};
  switch (kind) {
    case ImageKind::FaceIcon:
      info = {50, 0};
      break;
    case ImageKind::ImageThumbnail: {
      const bool larger = contentLayout_ && contentLayout_->isShowLaragerImage();
      // The larger picture view asks for size 460 and the normal row for 150.
      info = larger ? KindInfo{460, 7} : KindInfo{150, 4};
      break;
    }
    case ImageKind::VideoThumbnail:
      info = {0, 5};
      break;
  }
  // shared_from_this needs a cell already owned by a shared_ptr, so load cannot be called from the
  // constructor.
  std::weak_ptr<BaseTimelineCell> weak = std::static_pointer_cast<BaseTimelineCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // Registered under this cell's address: the observer is removed by
  // cancelRequestTarget with the same key, and the callback holds the cell weakly.
  handles_[static_cast<int>(kind)] = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, info.size, false, info.imageType, static_cast<const void*>(this),
      [weak, kind](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->loadFinish(kind, n);
      },
      {}, requestContext());
  // getImage may fill in the image during the call; it is then shown at once, without waiting for
  // the callback.
  if (image) deliver(kind, image);
}

void BaseTimelineCell::loadFinish(ImageKind kind, const pf::core::Notification& n) {
  // The slot is released first, so that failed and outdated answers free it too.
  cancel(kind);
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  ImageRef image = response->image();
  if (response->isGif() && response->gifPath()) {
    // The still picture of the file: its first frame, without the animation.
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  auto request = std::dynamic_pointer_cast<NRGetImageRequest>(response->request());
  if (!request || !request->context() || !image) return;
  // The wanted URL is worked out again from the present layout. If the row moved from a.jpg to
  // b.jpg, a late a.jpg is dropped, while A.JPG still matches a.jpg because case is ignored.
  const OptText current = urlOf(kind);
  const OptText& asked = request->urlString();
  if (!current || !asked || !equalIgnoringCase(*current, *asked)) return;  // the row shows another message now
  deliver(kind, image);
}

void BaseTimelineCell::deliver(ImageKind kind, const ImageRef& image) {
  switch (kind) {
    case ImageKind::FaceIcon:
      setFaceIcon(image);
      break;
    case ImageKind::ImageThumbnail:
      setImageThumbnail(image);
      break;
    case ImageKind::VideoThumbnail:
      setVideoThumbnail(image);
      break;
  }
}
