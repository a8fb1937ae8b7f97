/*
 * Stacks a message's own text and, when unfolded, the message it refers to, and sizes itself to
 * their height. The reset methods set isFolded_ first, then rebuild the views from cached layouts,
 * then set the frames, because the builders read that flag to pick the cache and the line limit.
 * Folding fades the referenced message out; unfolding slides it in from below. Taps on users,
 * nicknames and links come back here through the item delegate.
 */
#include "pictures_ui/NRRawImageContentView.h"

#include <cmath>

#include "PagerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "pictures_ui/NRRawOriginalContentView.h"
#include "pictures_ui/NRRawReBroadcastContentView.h"
#include "richtext/NRMsgCellLayoutCache.h"

using pf::gfx::Rect;
using pictures_ui::isPortraitNow;

namespace {

double contentWidth() {
  return isPortraitNow() ? NRRawImageContentView::kPortraitWidth : NRRawImageContentView::kLandscapeWidth;
}

// Drops the x position and rounds the size to whole points; y is used as given.
Rect roundedAtOrigin(const Rect& r, double y = 0) { return Rect(0, y, std::round(r.width()), std::round(r.height())); }

}  // namespace

NRRawImageContentView::NRRawImageContentView(const Rect& frame) : pf::ui::View(frame) {}
NRRawImageContentView::~NRRawImageContentView() = default;

std::shared_ptr<NRRawImageContentView> NRRawImageContentView::create(const Rect& frame,
                                                                     std::shared_ptr<NRDataMsgRecord> msg) {
  auto view = std::make_shared<NRRawImageContentView>(frame);
  if (msg) view->msgRecord_ = std::move(msg);
  view->isFolded_ = true;
  // Folded and unfolded layouts of one message have different limits, so each state has its own
  // cache and switching back and forth does not overwrite the other's layout.
  view->foldedCache_ = NRMsgCellLayoutCache::initWithCapacity(1);
  view->unfoldedCache_ = NRMsgCellLayoutCache::initWithCapacity(1);
  view->originalCache_ = NRMsgCellLayoutCache::initWithCapacity(1);
  view->setBackgroundColor(std::nullopt);
  return view;
}

std::shared_ptr<NRMsgItemViewProtocol> NRRawImageContentView::self() {
  return std::static_pointer_cast<NRRawImageContentView>(shared_from_this());
}

std::shared_ptr<NRRawReBroadcastContentView> NRRawImageContentView::buildReBroadcastContentMsgView(
    const std::shared_ptr<NRDataMsgRecord>& msg) {
  if (!msg) return nullptr;
  const double w = contentWidth();
  // Folded text is limited to 4 in portrait and 3 in landscape; unfolded text passes 0.
  const std::uint32_t limit = isFolded_ ? (isPortraitNow() ? 4 : 3) : 0;
  auto& cache = isFolded_ ? foldedCache_ : unfoldedCache_;
  auto layout = std::dynamic_pointer_cast<NRPictureMsgLayout>(cache->cellLayoutForMsgId(msg->msgId()));
  if (!layout) {
    // The layout is built on a copy of the record and stored under the message id, to be found
    // again on the next rebuild.
    layout = NRPictureMsgLayout::initWithMsgRecord(msg->copy(), w, 9);
    cache->setCellLayout(layout, msg->msgId());
  }
  // Runs for cached layouts as well, because the width and limit may have changed with the
  // orientation since they were stored.
  layout->layoutRawImageMainMsgWithWidth(w, limit);
  auto view = std::make_shared<NRRawReBroadcastContentView>();
  view->setItemDelegate(self());
  view->initWithLayout(layout);
  return view;
}

std::shared_ptr<NRRawOriginalContentView> NRRawImageContentView::buildOriginContentMsgView(
    const std::shared_ptr<NRDataMsgRecord>& ref) {
  if (!ref) return nullptr;
  const double w = contentWidth();
  auto layout = originalCache_->cellLayoutForMsgId(ref->msgId());
  if (!layout) {
    layout = NRMsgDetailedCellLayout::initWithMsgRecord(ref->copy(), w, 10);
    originalCache_->setCellLayout(layout, ref->msgId());
  }
  layout->layoutSubElementWithWidth(w);
  auto view = std::make_shared<NRRawOriginalContentView>();
  view->setItemDelegate(self());
  view->initWithLayout(layout);
  return view;
}

// isFolded_ must have its new value before this call. Without a message the builder returns null
// and the old view is simply removed.
void NRRawImageContentView::resetReBroadcastContentView() {
  if (reBroadcast_) reBroadcast_->removeFromSuperview();
  reBroadcast_ = buildReBroadcastContentMsgView(msgRecord_);
  if (reBroadcast_) addSubview(reBroadcast_);
}

void NRRawImageContentView::initOriginalContentView() {
  if (original_) original_->removeFromSuperview();
  original_.reset();
  if (!msgRecord_ || !msgRecord_->refMsgRecord()) return;
  original_ = buildOriginContentMsgView(msgRecord_->refMsgRecord());
  if (original_) addSubview(original_);
}

void NRRawImageContentView::resetRawImageContent(const Rect& rect, std::shared_ptr<NRDataMsgRecord> msg) {
  msgRecord_ = std::move(msg);
  if (reBroadcast_) reBroadcast_->removeFromSuperview();
  reBroadcast_.reset();
  if (original_) original_->removeFromSuperview();
  original_.reset();
  // The referenced message is already gone at this point, so nothing of the previous message is
  // left to fade out.
  resetFoldedRawImageContentRect(rect, true);
}

// Only the position and width of the rect count; the height comes from the rebuilt text, or is 0
// when there is none.
void NRRawImageContentView::resetFoldedRawImageContentRect(const Rect& r, bool animate) {
  isFolded_ = true;
  resetReBroadcastContentView();
  if (original_) original_->setAlpha(1);
  const double height = reBroadcast_ ? std::round(reBroadcast_->frame().height()) : 0;
  if (reBroadcast_) reBroadcast_->setFrame(roundedAtOrigin(reBroadcast_->frame()));
  const Rect target(r.minX(), r.minY(), r.width(), height);
  auto leaving = original_;
  // The member is cleared before the fade begins, so an unfolding in the meantime creates a new
  // view and leaves the fading one alone.
  original_.reset();
  if (animate) {
    auto me = shared_from_this();
    pf::ui::View::animateWithDuration(
        0.3,
        [&] {
          setFrame(target);
          if (leaving) leaving->setAlpha(0);
        },
        [leaving](bool) {
          if (leaving) leaving->removeFromSuperview();
        });
  } else {
    setFrame(target);
    if (leaving) leaving->removeFromSuperview();
  }
}

void NRRawImageContentView::resetUnFoldedRawImageContentRect(const Rect& r, bool animate) {
  isFolded_ = false;
  resetReBroadcastContentView();
  if (msgRecord_ && msgRecord_->refMsgRecord()) {
    initOriginalContentView();
    if (original_) {
      Rect f = original_->frame();
      // Start position for the slide: the view's height above 1004 or 748, the bottom edge of the
      // banner. A height of 200 in portrait starts at y 804, and the adjustment below moves it up
      // under the text.
      f.origin.y = (isPortraitNow() ? 1004 : 748) - f.height();
      original_->setFrame(f);
    }
  }
  ajustUnFoldedRawImageContentRect(r, animate);
}

// Puts the referenced message 12 below the text and sets the total height. With heights 80.4 and
// 120.6 it goes to y 80 + 12 = 92 with height 121, and the total is 80.4 + 12 + 120.6 = 213. It
// rebuilds nothing, so it can be called again after the panel is resized.
void NRRawImageContentView::ajustUnFoldedRawImageContentRect(const Rect& r, bool animate) {
  const double own = reBroadcast_ ? reBroadcast_->frame().height() : 0;
  double total = std::round(own);
  Rect originalTarget;
  if (original_) {
    originalTarget = roundedAtOrigin(original_->frame(), std::round(own) + 12);
    total = own + 12 + original_->frame().height();
  }
  const Rect target(r.minX(), std::round(r.minY()), r.width(), total);
  auto original = original_;
  if (animate) {
    pf::ui::View::animateWithDuration(0.3, [&] {
      setFrame(target);
      if (original) original->setFrame(originalTarget);
    });
  } else {
    if (original) {
      // The unanimated path also restores full opacity, so the view is visible whatever its alpha
      // was before.
      original->setAlpha(1);
      original->setFrame(originalTarget);
    }
    setFrame(target);
  }
  if (reBroadcast_) reBroadcast_->setFrame(roundedAtOrigin(reBroadcast_->frame()));
}

// The id of the tapped user is handed on as it came, even when empty; the record is not needed.
void NRRawImageContentView::userClicked(const Record&, const OptText& pelToId, const OptText&) {
  pictures_ui::openPhotoAlbum(pelToId);
}

void NRRawImageContentView::nickClicked(const Record&, const OptText& pelToId, const OptText&) {
  pictures_ui::openPhotoAlbum(pelToId);
}

void NRRawImageContentView::urlClicked(const Record&, const OptText& urlString) { pictures_ui::openWebLink(urlString); }
