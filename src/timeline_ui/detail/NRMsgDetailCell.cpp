/*
 * Shows the message at the top of a detail page and fits the row to pictures that may arrive
 * later. A new cell takes its layout, builds the content view, then asks the image manager for the
 * picture and the video shot, each answered at once or through a callback. A picture lower than
 * its reserved room shrinks the layout, marks the cell and posts a relayout notification. The next
 * resetWithlayout() rebuilds the content and puts the held pictures back. The layout is held by
 * shared pointer, so a shrink is seen by its other holders too.
 */
#include "timeline_ui/NRMsgDetailCell.h"

#include <algorithm>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pictures/NRGifManager.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRImagesManagerV2.h"
#include "timeline_ui/NRMsgDetailContentView.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// The still picture of a GIF file (its first frame).
std::shared_ptr<const pf::gfx::Image> stillOf(const std::string& path) {
  auto gif = pf::gfx::decodeImageFile(path);
  // An undecodable file gives null, which callers have to handle.
  return gif ? gif->withFrames({}) : nullptr;
}

// A zero size stands for "no picture yet" in the fitting code.
bool isZero(Size s) { return s.width == 0 && s.height == 0; }

// The room a picture takes in the row: the size the page asks the picture
// server for bounds its longer side. The cache keeps one file per address and
// kind, so a list that shows the same picture larger (a hall channel's cards)
// may have left a bigger copy; it is shown as the asked size would be, not
// shrunk into the rectangle of its own height with the rest left blank.
Size detailPictureSize(Size s) {
  // If the limit were 460, a picture of 920 by 600 would be scaled by 0.5 to 460 by 300, while one
  // of 300 by 200 would stay as it is.
  const double longer = std::max(s.width, s.height);
  if (longer <= NRMsgDetailCell::kImageSize) return s;
  const double scale = NRMsgDetailCell::kImageSize / longer;
  return Size{s.width * scale, s.height * scale};
}

}  // namespace

NRMsgDetailCell::NRMsgDetailCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

// Gives a bare cell: no layout, no content view, no downloads and no refresh observer.
std::shared_ptr<NRMsgDetailCell> NRMsgDetailCell::initDefaultWithStyle(
    int style, const std::string& reuseIdentifier, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  auto cell = std::make_shared<NRMsgDetailCell>(static_cast<pf::ui::TableViewCellStyle>(style), reuseIdentifier);
  cell->delegate_ = delegate;
  return cell;
}

std::shared_ptr<NRMsgDetailCell> NRMsgDetailCell::initWithStyle(int style, const std::string& reuseIdentifier,
                                                                const LayoutRef& layout,
                                                                const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  auto cell = initDefaultWithStyle(style, reuseIdentifier, delegate);
  // The layout and record must be in place before buildSubView(), which reads both.
  cell->takeLayout(layout);
  // The weak pointer keeps the registered handler from holding the cell alive.
  std::weak_ptr<NRMsgDetailCell> weak = cell;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      cell, kCommentRefreshFinishNotification, [weak](const pf::core::Notification&) {
        if (auto c = weak.lock()) c->OnRefresh();
      });
  {
    // A picture found in the cache can ask for a relayout while the table is still waiting for
    // this cell. The guard marks that time, so postRelayout() defers its notification.
    Making making(*cell);
    cell->buildSubView();
  }
  cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(pf::gfx::Color::clear());
  return cell;
}

// The observer, delayed calls and downloads are all registered under this object's address, so
// they are withdrawn before the address can belong to another object.
NRMsgDetailCell::~NRMsgDetailCell() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  cancelDownloads();
  if (contentView_) {
    contentView_->setDelegate(nullptr);
    contentView_->removeFromSuperview();
  }
  // The decode is cancelled with the same path and view it was started with, so both must exist.
  if (strGifPath_ && gifImageView_) NRGifManager::shareInstance()->cancelDecodeGif(*strGifPath_, gifImageView_);
}

// Sets the layout and record together, so msgRecord_ is the record of the current layout or null.
void NRMsgDetailCell::takeLayout(const LayoutRef& layout) {
  contentLayout_ = layout;
  msgRecord_ = layout ? layout->dataMsgRecord() : nullptr;
}

void NRMsgDetailCell::cancelDownloads() {
  auto manager = NRImagesManagerV2::sharedInstance();
  if (middleImageRequestContext_ && manager) manager->cancelRequestTarget(static_cast<const void*>(this), middleImageRequestContext_);
  if (videoShotRequestContext_ && manager) manager->cancelRequestTarget(static_cast<const void*>(this), videoShotRequestContext_);
  // Dropping the contexts keeps a second call from cancelling the same requests again.
  middleImageRequestContext_.reset();
  videoShotRequestContext_.reset();
}

void NRMsgDetailCell::buildSubView() {
  // The content view has to exist first, because an immediate answer from either request writes
  // into it.
  layoutContent();
  getMiddleImage();
  getVideoShot();
}

void NRMsgDetailCell::layoutContent() {
  if (contentView_) {
    // The old view loses its delegate before it is removed, so it can't report to it if something
    // else still holds the view.
    contentView_->setDelegate(nullptr);
    contentView_->removeFromSuperview();
    contentView_.reset();
  }
  contentView_ = std::make_shared<NRMsgDetailContentView>();
  contentView_->setDelegate(delegate_.lock());
  contentView_->initWithLayout(contentLayout_);
  contentView()->addSubview(contentView_);
  if (contentLayout_) {
    const Rect r = contentLayout_->cellRect();
    setFrame(r);
    // The frame carries the layout's origin, while the bounds start at zero so that subviews keep
    // local coordinates.
    setBounds(Rect(0, 0, r.size.width, r.size.height));
  }
}

NRMsgDetailCell::OptText NRMsgDetailCell::pictureUrlOf(const NRDataMsgRecord& record) {
  // A referenced message decides alone: if it has no picture, the outer record's own address is
  // not tried.
  if (auto ref = record.refMsgRecord()) return ref->imageUrl();
  return record.imageUrl();
}

// Here the record's own video comes first, and the referenced one is used only when there is none.
NRMsgDetailCell::OptText NRMsgDetailCell::videoShotUrlOf(const NRDataMsgRecord& record) {
  if (record.hasVideo()) return record.video()->miniPicUrl();
  if (record.hasRefVideo()) return record.refMsgRecord()->video()->miniPicUrl();
  return std::nullopt;
}

NRMsgDetailCell::OptText NRMsgDetailCell::pictureUrl() const {
  return msgRecord_ ? pictureUrlOf(*msgRecord_) : std::nullopt;
}

NRMsgDetailCell::OptText NRMsgDetailCell::videoShotUrl() const {
  return msgRecord_ ? videoShotUrlOf(*msgRecord_) : std::nullopt;
}

// Asks for the picture, which comes back in one of two ways: filled into the local image before
// getImage() returns, or later through OnGetImageFinish().
void NRMsgDetailCell::getMiddleImage() {
  auto manager = NRImagesManagerV2::sharedInstance();
  // The earlier request is cancelled first, so a late answer for it can't replace the new picture.
  if (middleImageRequestContext_) manager->cancelRequestTarget(static_cast<const void*>(this), middleImageRequestContext_);
  middleImageRequestContext_.reset();
  const OptText url = pictureUrl();
  // Without an address no request is made and no loading indicator starts.
  if (!url || url->empty()) return;
  std::weak_ptr<NRMsgDetailCell> weak = std::static_pointer_cast<NRMsgDetailCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  middleImageRequestContext_ = manager->getImage(
      &image, url, kImageSize, false, kPictureImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->OnGetImageFinish(n);
      },
      {}, NRContextNumber::make(msgRecord_->msgId()));
  if (image) {
    // A picture returned directly is handled as a still one, so no GIF path is passed on.
    isGifImage_ = false;
    realImage_ = image;
    handleImageOrGifThumbnail(std::nullopt);
  } else if (contentView_) {
    contentView_->startLoadingGifIndicator();
  }
}

// Works like getMiddleImage() but keeps its own request context, so either download can be
// replaced without touching the other.
void NRMsgDetailCell::getVideoShot() {
  auto manager = NRImagesManagerV2::sharedInstance();
  if (videoShotRequestContext_) manager->cancelRequestTarget(static_cast<const void*>(this), videoShotRequestContext_);
  videoShotRequestContext_.reset();
  const OptText url = videoShotUrl();
  if (!url || url->empty()) return;
  std::weak_ptr<NRMsgDetailCell> weak = std::static_pointer_cast<NRMsgDetailCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  videoShotRequestContext_ = manager->getImage(
      &image, url, kImageSize, false, kVideoShotImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->OnGetVideoShotFinish(n);
      },
      {}, NRContextNumber::make(msgRecord_->msgId()));
  if (image) {
    videoShot_ = image;
    if (contentView_) contentView_->setVideoThumbnail(image);
  } else if (contentView_) {
    contentView_->startLoadingGifIndicator();
  }
}

// Ends the request and takes over the picture. The indicator stops and the context is dropped
// before the response is checked, so a failed download doesn't leave the row loading.
void NRMsgDetailCell::OnGetImageFinish(const pf::core::Notification& n) {
  if (middleImageRequestContext_) {
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), middleImageRequestContext_);
  }
  if (contentView_) contentView_->stopLoadingGifIndicator();
  middleImageRequestContext_.reset();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  // A GIF without a path can't be decoded; leaving here keeps the picture state as it was.
  if (response->isGif() && (!response->gifPath() || response->gifPath()->empty())) return;
  strGifPath_.reset();
  realImage_ = response->image();
  if (response->isGif()) {
    isGifImage_ = true;
    strGifPath_ = response->gifPath();
  }
  handleImageOrGifThumbnail(strGifPath_);
}

// Asks the page to lay the row out again. Outside the making of the row the notification goes out
// at once; inside it, a single delayed post stands for all requests made meanwhile.
void NRMsgDetailCell::postRelayout() {
  isNeedRelayout_ = true;
  if (making_ == 0) {
    pf::core::NotificationCenter::defaultCenter().post(kRelayoutNotification);
    return;
  }
  // The table is making this row: its reload waits until the row is handed over.
  if (relayoutScheduled_) return;
  relayoutScheduled_ = true;
  std::weak_ptr<NRMsgDetailCell> weak = std::static_pointer_cast<NRMsgDetailCell>(shared_from_this());
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        auto cell = weak.lock();
        if (!cell) return;
        cell->relayoutScheduled_ = false;
        // The flag is tested again because a resetWithlayout() in between may already have done
        // the work.
        if (cell->isNeedRelayout_) pf::core::NotificationCenter::defaultCenter().post(kRelayoutNotification);
      },
      0);
}

// Applies a cached picture's size to a layout before a cell exists, which spares the table a
// relayout later.
void NRMsgDetailCell::fitLayoutToStoredPictures(NRMsgDetailedCellLayout& layout) {
  auto manager = NRImagesManagerV2::sharedInstance();
  auto record = layout.dataMsgRecord();
  if (!manager || !record) return;
  // An album's picture only fills its frame; video shots are never answered at once.
  if (record->hasShareAlbum() || record->hasRefShareAlbum()) return;
  if (auto picture = manager->getCachedImageFromURL(pictureUrlOf(*record), kImageSize, kPictureImageType)) {
    const Size size = detailPictureSize(picture->size());
    // The room is only ever reduced: with 200 reserved, a fitted height of 120 shrinks the layout
    // and one of 260 leaves it alone.
    if (!isZero(size) && size.height < layout.imageRect().size.height) layout.relayoutWithImageThumbnail(size);
  }
}

// Decides whether a new picture can be shown now or needs a lower row first. For a GIF it also
// replaces the image view and starts the decoding.
void NRMsgDetailCell::handleImageOrGifThumbnail(const OptText& gifPath) {
  // A GIF needs its path and a still picture needs realImage_; without it there is nothing to
  // show.
  if (isGifImage_ ? !gifPath : !realImage_) return;
  if (!contentLayout_ || !msgRecord_) return;
  if (msgRecord_->hasShareAlbum() || msgRecord_->hasRefShareAlbum()) {
    // An album frame keeps its size, so a GIF is shown there as its first frame and no relayout is
    // asked for.
    if (contentView_) contentView_->setImageThumbnail(isGifImage_ ? stillOf(*gifPath) : realImage_);
    return;
  }
  Size size;
  if (isGifImage_) {
    if (gifImageView_) {
      // The old decode is stopped before the view it was started for is released.
      if (strGifPath_) NRGifManager::shareInstance()->cancelDecodeGif(*gifPath, gifImageView_);
      gifImageView_->removeFromSuperview();
      gifImageView_.reset();
    }
    // The first frame gives the size for the layout and is what the view shows at the start.
    auto first = stillOf(*gifPath);
    if (!first) return;
    size = first->size();
    gifImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, size.width, size.height));
    gifImageView_->setImage(first);
    gifImageView_->setAutoresizesSubviews(true);
    gifImageView_->setUserInteractionEnabled(true);
    // With all four margins flexible, the view keeps its size and its relative place when the
    // parent is resized.
    gifImageView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                                       pf::ui::kAutoresizingFlexibleTopMargin |
                                       pf::ui::kAutoresizingFlexibleBottomMargin);
    gifImageView_->setBackgroundColor(pf::gfx::Color::rgba(0.969, 0.969, 0.969, 1));
    NRGifManager::shareInstance()->decodeGif(gifImageView_, *gifPath);
  } else {
    size = realImage_->size();
  }
  size = detailPictureSize(size);
  // The comparison is strict: once the reserved height equals the picture's, the picture is shown
  // instead of another relayout being asked for.
  if (size.height < contentLayout_->imageRect().size.height) {
    contentLayout_->relayoutWithImageThumbnail(size);
    // The picture isn't placed here; resetWithlayout() puts it into the rebuilt content view.
    postRelayout();
  } else {
    setImageOrGifContentView();
  }
}

void NRMsgDetailCell::setImageOrGifContentView() {
  if (!contentView_) return;
  if (isGifImage_ && gifImageView_) {
    if (gifImageView_->isAnimating()) gifImageView_->stopAnimating();
    gifImageView_->startAnimating();
    // The same GIF view is kept across content rebuilds, so it is detached from its old parent
    // before being handed over.
    gifImageView_->removeFromSuperview();
    contentView_->setGifImageThumbnail(gifImageView_);
  } else if (realImage_ && realImage_ != contentView_->getImageThumbnail()) {
    contentView_->setImageThumbnail(realImage_);
  }
}

// Puts the pictures the cell holds into the current content view, without any download or size
// check.
void NRMsgDetailCell::resetGifOrImage() {
  setImageOrGifContentView();
  if (contentView_ && videoShot_) contentView_->setVideoThumbnail(videoShot_);
}

void NRMsgDetailCell::OnGetVideoShotFinish(const pf::core::Notification& n) {
  if (videoShotRequestContext_) {
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), videoShotRequestContext_);
  }
  if (contentView_) contentView_->stopLoadingGifIndicator();
  videoShotRequestContext_.reset();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  ImageRef shot = response->image();
  // A video shot is shown as a still, so a GIF is reduced to its first frame.
  if (response->isGif() && response->gifPath()) shot = stillOf(*response->gifPath());
  videoShot_ = shot;
  if (videoShot_) handleVideoThumbnail(videoShot_);
}

void NRMsgDetailCell::handleVideoThumbnail(const ImageRef& shot) {
  if (!shot || !contentLayout_) return;
  // A lower shot changes the layout only; it reaches the view when the content is rebuilt.
  if (shot->size().height < contentLayout_->videoRect().size.height) {
    contentLayout_->relayoutWithVideoThumbnail(shot->size());
  } else if (contentView_) {
    contentView_->setVideoThumbnail(shot);
  }
  postRelayout();
}

// Takes a layout that may not know the pictures already loaded. They are measured against it
// first, and the content is rebuilt only if both fit.
void NRMsgDetailCell::resetWithlayout(const LayoutRef& layout) {
  if (!layout) return;
  Making making(*this);
  bool relayout = false;
  Size p;
  if (isGifImage_ && gifImageView_) {
    // The GIF view was created with its first frame's size, so its bounds give the picture's size.
    p = gifImageView_->bounds().size;
  } else if (realImage_) {
    p = realImage_->size();
  }
  // This is the same scaling as in handleImageOrGifThumbnail(), so both reach the same height for
  // one picture.
  p = detailPictureSize(p);
  if (!isZero(p) && p.height < layout->imageRect().size.height) {
    layout->relayoutWithImageThumbnail(p);
    relayout = true;
  }
  const Size v = videoShot_ ? videoShot_->size() : Size{};
  if (!isZero(v) && v.height < layout->videoRect().size.height) {
    layout->relayoutWithVideoThumbnail(v);
    relayout = true;
  }
  if (relayout) {
    // The table has used the old height, so the rebuild waits for another pass. postRelayout()
    // leaves the flag set, which brings the reused cell back here with the layout already shrunk.
    postRelayout();
    return;
  }
  // The flag is cleared only on the path that really rebuilds the row.
  isNeedRelayout_ = false;
  takeLayout(layout);
  layoutContent();
  // The new content view starts without the loaded pictures, so they are put back last.
  resetGifOrImage();
}

// Runs when a comment refresh finishes; it updates the count in place without a new layout.
void NRMsgDetailCell::OnRefresh() {
  if (!contentView_) return;
  contentView_->stopRefreshIndicator();
  contentView_->updateRefCount();
}
