/*
 * Shows the author's face, the message text, a tool bar and the comment list in a panel along the
 * bottom of the picture pager, either folded to a strip or unfolded. A swipe, a single tap or a
 * rotation leads to one of the two layoutSubviewsWhen... methods, which set the banner frame
 * first, then the content view, then the separator and comment list that hang below it. isFolded_
 * and isLoadCommentListFinish_ decide between them whether finished comments resize the panel at
 * once or wait for the next unfolding. Tool bar taps pass through the banner to its own delegate.
 */
#include "pictures_ui/NRRawImageContentBannerView.h"

#include <algorithm>
#include <cmath>

#include "PagerSupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Touch.h"
#include "pictures_ui/NRRawImageCommentListView.h"
#include "pictures_ui/NRRawImageContentView.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pictures_ui::isPortraitNow;

namespace {

constexpr const char* kDefaultFace = "defaultface.png";

Rect faceRect() { return isPortraitNow() ? Rect(13, 20, 50, 50) : Rect(15, 20, 50, 50); }
// The widths are those of four 50-wide buttons at the tool bar's pitch: 3 * 54 + 50 = 212 in
// portrait and 3 * 63 + 50 = 239 in landscape. A change to the pitch in NRRawImageToolBar has to
// be repeated here.
Rect toolBarRect(double w) { return isPortraitNow() ? Rect(w - 219, 20, 212, 50) : Rect(w - 257, 20, 239, 50); }
Rect lineRect(double w) { return isPortraitNow() ? Rect(w - 229, 20, 3, 60) : Rect(w - 278, 20, 3, 60); }
double listX() { return isPortraitNow() ? 27 : 29; }
double listWidth() { return isPortraitNow() ? 714 : 966; }
double screenHeight() { return isPortraitNow() ? 1024 : 768; }
// Equals the heights in unfoldedFrame(), so a long comment list cannot push the panel above the
// place where it first unfolds.
double maxHeight() { return isPortraitNow() ? 630 : 530; }

}  // namespace

// Both frames end at the same bottom edge, 873 + 131 = 374 + 630 = 1004 in portrait and 640 + 108
// = 218 + 530 = 748 in landscape, so folding moves only the top edge. NRRawImageContentView
// repeats 1004 and 748 as literals.
Rect NRRawImageContentBannerView::foldedFrame() {
  return isPortraitNow() ? Rect(0, 873, 768, 131) : Rect(0, 640, 1024, 108);
}
Rect NRRawImageContentBannerView::unfoldedFrame() {
  return isPortraitNow() ? Rect(0, 374, 768, 630) : Rect(0, 218, 1024, 530);
}
// The content view takes the position and width from this rect but replaces the height with that
// of its own content.
Rect NRRawImageContentBannerView::messageRect() {
  return isPortraitNow() ? Rect(76, 15, 450, 131) : Rect(80, 15, 651, 108);
}

NRRawImageContentBannerView::NRRawImageContentBannerView(const Rect& frame) : pf::ui::View(frame) {}

NRRawImageContentBannerView::~NRRawImageContentBannerView() {
  // me() cannot be used in a destructor, because shared_from_this() no longer has an owner to
  // share. The request is therefore cancelled by the raw address, which is also the key of both
  // notification observers.
  if (faceIconRequest_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<NRRawImageContentBannerView> NRRawImageContentBannerView::me() {
  return std::static_pointer_cast<NRRawImageContentBannerView>(shared_from_this());
}

// Set-up runs here and not in the constructor because initLogic() and initUI() call me(), which
// needs a shared_ptr that already owns the banner.
std::shared_ptr<NRRawImageContentBannerView> NRRawImageContentBannerView::create(
    const Rect& frame, std::shared_ptr<NRDataMsgRecord> msg) {
  auto banner = std::make_shared<NRRawImageContentBannerView>(frame);
  banner->msgRecord_ = std::move(msg);
  banner->setBackgroundColor(std::nullopt);
  banner->initLogic();
  banner->initUI();
  return banner;
}

void NRRawImageContentBannerView::initLogic() {
  isFolded_ = true;
  std::weak_ptr<NRRawImageContentBannerView> weak = me();
  for (unsigned direction : {pf::ui::kSwipeDirectionUp, pf::ui::kSwipeDirectionDown}) {
    auto swipe = std::make_shared<pf::ui::SwipeGestureRecognizer>();
    swipe->setDirection(direction);
    // The handlers hold the banner weakly, since it owns the recognizers and a strong capture
    // would keep it alive for good. Acting only on Ended makes one swipe change the layout once:
    // down folds, up unfolds.
    swipe->addTarget(weak, [weak, direction](pf::ui::GestureRecognizer& g) {
      auto banner = weak.lock();
      if (!banner || g.state() != pf::ui::GestureState::Ended) return;
      if (direction == pf::ui::kSwipeDirectionDown)
        banner->layoutSubviewsWhenIsFolded();
      else
        banner->layoutSubviewsWhenUnFolded();
    });
    addGestureRecognizer(swipe);
  }
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRRawImageCommentListView::kRefreshFinishNotification,
      [weak](const pf::core::Notification&) {
        if (auto banner = weak.lock()) banner->ramImageContentCommentRefreshFinish();
      });
  // The user's new face (saved in the profile editor): the message shown
  // takes it, and the banner fetches it when the author is that account.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForAccountFaceSaved, [weak](const pf::core::Notification& n) {
        if (auto banner = weak.lock()) banner->accountFaceSaved(n);
      });
}

void NRRawImageContentBannerView::accountFaceSaved(const pf::core::Notification& n) {
  const auto face = NRAccountFaceOf(n);
  if (!face || !msgRecord_) return;
  // A list holding the same record may have given it the face already.
  NRTakeFaceOfAccount(*msgRecord_, face->accountId, face->faceUrl);
  const auto account = msgRecord_->account();
  if (!account || !account->accountId() || !NRAccountIdEquals(*account->accountId(), face->accountId)) return;
  // The account is read again from the record after the face was put into it, so
  // getFaceIconImage() works from the new address.
  simpleAcc_ = account;
  getFaceIconImage();
}

void NRRawImageContentBannerView::initUI() {
  const double w = bounds().width();
  simpleAcc_ = msgRecord_ ? msgRecord_->account() : nullptr;
  faceIconView_ = std::make_shared<pf::ui::View>(faceRect());
  faceIconView_->setBackgroundColor(std::nullopt);
  auto face = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kDefaultFace));
  face->setFrame(Rect(0, 0, 50, 50));
  face->setBackgroundColor(std::nullopt);
  face->layer()->setCornerRadius(4);
  // Clipping rounds the picture's corners. The badge is a sibling of this view, not a child,
  // because it reaches to 38 + 16 = 54, past the 50-point face, and would be cut off here.
  face->setClipsToBounds(true);
  face->layer()->setBorderColor(pf::gfx::Color{0, 0, 0, 0});
  face->setTag(kFaceTag);
  faceIconView_->addSubview(face);
  auto badge = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("icon_authen_user.png"));
  badge->setFrame(Rect(38, 38, 16, 16));
  badge->setTag(kBadgeTag);
  badge->setHidden(!(simpleAcc_ && simpleAcc_->isVIP()));
  faceIconView_->addSubview(badge);
  // Added last, so it lies over the face and the badge and receives their taps.
  auto button = std::make_shared<pf::ui::Button>(Rect(0, 0, 50, 50));
  button->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<NRRawImageContentBannerView> weak = me();
  button->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto banner = weak.lock()) banner->faceIconClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  faceIconView_->addSubview(button);
  addSubview(faceIconView_);

  // The content view starts out empty; its message views are built by the first later call to one
  // of its reset methods.
  imageContentView_ = NRRawImageContentView::create(messageRect(), msgRecord_);
  addSubview(imageContentView_);

  // The tint is a separate view at the very back so that its 0.9 alpha does not fade the text and
  // buttons. It takes no touches, leaving them to the banner, and must be resized wherever the
  // banner's frame changes.
  rawImageContentBkgView_ = std::make_shared<pf::ui::View>(Rect(Point{}, bounds().size));
  rawImageContentBkgView_->setBackgroundColor(NRUtils::colorWithRGB(0x232323));
  rawImageContentBkgView_->setAlpha(0.9);
  rawImageContentBkgView_->setClipsToBounds(true);
  rawImageContentBkgView_->setUserInteractionEnabled(false);
  insertSubviewAt(rawImageContentBkgView_, 0);

  imageToolBar_ = NRRawImageToolBar::create(toolBarRect(w));
  imageToolBar_->setToolBarDelegate(std::static_pointer_cast<NRImageToolBarDelegate>(me()));
  addSubview(imageToolBar_);
  separatorView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("pelto_tuge_fenge_line.png"));
  separatorView_->setFrame(lineRect(w));
  addSubview(separatorView_);

  // The list and the separator below are created but not added as subviews. They join the banner
  // on unfolding and leave it on folding.
  commentListView_ = NRRawImageCommentListView::create(Rect(listX(), screenHeight(), listWidth(), 55), msgRecord_);
  spliteView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("line.png"));
  if (auto image = spliteView_->image()) spliteView_->setFrame(Rect(Point{}, image->size()));
}

std::shared_ptr<pf::ui::ImageView> NRRawImageContentBannerView::faceImageView() const {
  return faceIconView_ ? std::dynamic_pointer_cast<pf::ui::ImageView>(faceIconView_->viewWithTag(kFaceTag)) : nullptr;
}

// Positions depend on both the orientation and the banner's width, so this must run after the
// banner has its new frame. The tool bar also needs a layout pass, as the spacing of its buttons
// differs between orientations.
void NRRawImageContentBannerView::placeFixedParts() {
  const double w = bounds().width();
  if (faceIconView_) faceIconView_->setFrame(faceRect());
  if (imageToolBar_) {
    imageToolBar_->setFrame(toolBarRect(w));
    imageToolBar_->setNeedsLayout();
  }
  if (separatorView_) separatorView_->setFrame(lineRect(w));
}

void NRRawImageContentBannerView::layoutSubviewsWhenIsFolded() {
  isFolded_ = true;
  // Holds the banner for the whole method, even if a call made from here releases its last other
  // owner.
  auto keep = me();
  const Rect target = foldedFrame();
  auto bkg = rawImageContentBkgView_;
  // The block captures locals by reference, so it has to run before this method returns.
  pf::ui::View::animateWithDuration(0.3, [&] {
    setFrame(target);
    if (bkg) bkg->setFrame(Rect(Point{}, target.size));
  });
  imageContentView_->resetFoldedRawImageContentRect(messageRect(), true);
  if (spliteView_) spliteView_->removeFromSuperview();
  if (commentListView_) commentListView_->removeFromSuperview();
}

void NRRawImageContentBannerView::layoutSubviewsWhenUnFolded() {
  isFolded_ = false;
  auto keep = me();
  const Rect target = unfoldedFrame();
  auto bkg = rawImageContentBkgView_;
  pf::ui::View::animateWithDuration(0.3, [&] {
    setFrame(target);
    if (bkg) bkg->setFrame(Rect(Point{}, target.size));
  });
  imageContentView_->resetUnFoldedRawImageContentRect(messageRect(), true);
  if (spliteView_) {
    const pf::gfx::Size s = spliteView_->frame().size;
    // The separator goes 15 below whichever ends lower, text or face, so the content view must be
    // laid out first. In portrait the face ends at 70: text from 15 to 55 puts the line at 85,
    // text from 15 to 215 puts it at 230.
    const double y = std::max(imageContentView_->frame().maxY(), faceIconView_->frame().maxY()) + 15;
    spliteView_->setFrame(Rect((bounds().width() - s.width) / 2, y, s.width, s.height));
    addSubview(spliteView_);
  }
  // Until the comments have loaded the panel keeps its full unfolded height; once they have, this
  // call shrinks it to fit them.
  resetContentViewAfterLoadFinish(false);
}

// Fits the panel to the loaded comments, then gives the list the space below the separator. It
// relies on the separator's current frame, so it is meant for the unfolded state, after the
// separator has been placed.
void NRRawImageContentBannerView::resetContentViewAfterLoadFinish(bool animate) {
  const double splitBottom = spliteView_ ? spliteView_->frame().maxY() : 0;
  if (isLoadCommentListFinish_ && commentListView_) {
    double height = splitBottom + 8 + commentListView_->getTotalCellHeight();
    if (commentListView_->getTotalCellCount() >= 1) height += 60;
    height = std::round(std::min(height, maxHeight()));
    const Rect old = frame();
    // The bottom edge stays put and the top moves. With the separator ending at 232 and 300 of
    // cells, the height is 232 + 8 + 300 + 60 = 600, so in portrait the top is 1004 - 600 = 404.
    // With 500 of cells the sum of 800 is capped at 630 and the top is 374.
    const Rect target(old.minX(), old.maxY() - height, old.width(), height);
    auto bkg = rawImageContentBkgView_;
    auto apply = [&] {
      setFrame(target);
      if (bkg) bkg->setFrame(Rect(Point{}, target.size));
    };
    if (animate)
      pf::ui::View::animateWithDuration(0.3, apply);
    else
      apply();
    // Places the existing message views again without rebuilding them, unlike
    // resetUnFoldedRawImageContentRect().
    imageContentView_->ajustUnFoldedRawImageContentRect(messageRect(), false);
  }
  if (!commentListView_) return;
  // bounds() already reflects the height set above, so the list ends exactly at the panel's bottom
  // edge.
  const Rect list(listX(), splitBottom, listWidth(), bounds().height() - splitBottom);
  commentListView_->setFrame(list);
  commentListView_->resetCommentListFrame(list);
  if (!commentListView_->superview()) addSubview(commentListView_);
}

void NRRawImageContentBannerView::ramImageContentCommentRefreshFinish() {
  isLoadCommentListFinish_ = true;
  // While folded only the flag is kept; the next unfolding reads it and sizes the panel then.
  if (!isFolded_) resetContentViewAfterLoadFinish(true);
}

// Switches the banner to another message. The content view is rebuilt in its folded form, while
// the banner's own frame and isFolded_ stay as they are; reSetContentBannerViewRect() sets those.
// The rect passed in is ignored.
void NRRawImageContentBannerView::reSetContentBannerView(const Rect&, std::shared_ptr<NRDataMsgRecord> msg) {
  msgRecord_ = std::move(msg);
  imageContentView_->resetRawImageContent(messageRect(), msgRecord_);
  simpleAcc_ = msgRecord_ ? msgRecord_->account() : nullptr;
  getFaceIconImage();
  if (faceIconView_)
    if (auto badge = faceIconView_->viewWithTag(kBadgeTag)) badge->setHidden(!(simpleAcc_ && simpleAcc_->isVIP()));
  // Cleared before the new load starts, so that a finish reported during the call below is not
  // wiped out and the previous message's comments do not count as loaded.
  isLoadCommentListFinish_ = false;
  if (commentListView_) commentListView_->startLoadCommentListWithMsg(msgRecord_);
}

// The rect is ignored here too, as the frames follow from the orientation alone.
void NRRawImageContentBannerView::reSetContentBannerViewRect(const Rect&, bool folded) {
  if (folded)
    layoutSubviewsWhenIsFolded();
  else
    layoutSubviewsWhenUnFolded();
}

void NRRawImageContentBannerView::layoutSubviewsWhenRotation(const Rect&) {
  if (isFolded_)
    layoutSubviewsWhenIsFolded();
  else
    layoutSubviewsWhenUnFolded();
  // Comes after the layout above because the tool bar and divider are placed from the right edge:
  // with the width going from 768 to 1024, the tool bar moves from x 549 to 767.
  placeFixedParts();
  if (commentListView_) commentListView_->layoutRotationInterfaceOrientation();
}

void NRRawImageContentBannerView::setToolBarBtnEnabled(bool enabled, int tag) {
  if (imageToolBar_) imageToolBar_->setToolBarBtnEnabled(enabled, tag);
}

void NRRawImageContentBannerView::cancelFaceRequest() {
  if (!faceIconRequest_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(me(), faceIconRequest_);
  faceIconRequest_.reset();
}

void NRRawImageContentBannerView::getFaceIconImage() {
  cancelFaceRequest();
  const auto url = simpleAcc_ ? simpleAcc_->faceUrl() : std::nullopt;
  if (!url || url->empty()) return;
  // The account is captured with the request, so that the reply can be compared with the author
  // shown when it arrives.
  const auto author = simpleAcc_->accountId();
  std::weak_ptr<NRRawImageContentBannerView> weak = me();
  std::shared_ptr<pf::gfx::Image> cached;
  faceIconRequest_ = NRImagesManagerV2::sharedInstance()->getImage(
      &cached, url, 50, false, 0, me(), [weak, author](const pf::core::Notification& n) {
        if (auto banner = weak.lock()) banner->faceIconImageFinish(n, author);
      });
  // An image handed back directly through the out parameter is shown at once, without waiting for
  // the callback.
  if (cached)
    if (auto face = faceImageView()) face->setImage(cached);
}

void NRRawImageContentBannerView::faceIconImageFinish(const pf::core::Notification& n,
                                                      const std::optional<std::string>& author) {
  cancelFaceRequest();
  auto face = faceImageView();
  if (!face) return;
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) {
    face->setImage(pf::gfx::imageNamed(kDefaultFace));
    return;
  }
  // A face that arrives for an author no longer shown is dropped.
  if (!simpleAcc_ || simpleAcc_->accountId() != author) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    image = NRImagesManagerV2::decodeGifFile(*response);
    // The face is a still picture, so an animated one is reduced to its first frame. If no image
    // comes out of this, the picture already shown stays.
    if (image && !image->frames().empty()) image = image->frames().front().image;
  }
  if (image) face->setImage(image);
}

void NRRawImageContentBannerView::faceIconClicked() {
  pictures_ui::openPhotoAlbum(simpleAcc_ ? simpleAcc_->accountId() : std::nullopt);
}

// Stops the face request and lets the comment list do its own clean-up. The notification observers
// remain until the destructor.
void NRRawImageContentBannerView::detach() {
  cancelFaceRequest();
  if (commentListView_) commentListView_->detach();
}

// These four are the tool bar's delegate calls, handed on to the banner's delegate; without one, a
// tap does nothing.
void NRRawImageContentBannerView::saveBtnClicked() {
  if (auto d = delegate()) d->saveBtnClicked();
}
void NRRawImageContentBannerView::collectBtnClicked() {
  if (auto d = delegate()) d->collectBtnClicked();
}
void NRRawImageContentBannerView::commentBtnClicked() {
  if (auto d = delegate()) d->commentBtnClicked();
}
void NRRawImageContentBannerView::reBroadcastBtnClicked() {
  if (auto d = delegate()) d->reBroadcastBtnClicked();
}

void NRRawImageContentBannerView::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  // Both counts are checked: the set holds only the touches that just began, while the event also
  // knows fingers already down. A second finger thus clears the flag, and lifting the fingers one
  // by one does not toggle the panel.
  isSingleTap_ = touches.size() == 1 && event.allTouches().size() == 1;
}

void NRRawImageContentBannerView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (!isSingleTap_ || touches.size() != 1 || event.allTouches().size() != 1) return;
  isSingleTap_ = false;
  if (isFolded_)
    layoutSubviewsWhenUnFolded();
  else
    layoutSubviewsWhenIsFolded();
}
