/*
 * Shows a list of pictures full screen, one page per picture, in a horizontal paging scroller
 * where page i stands at x = width * i. The owner supplies the elements through the delegate and
 * is asked for more or told of closing the same way. Pages exist just for a small window around
 * curDisplayIndex_, and pictureItems_ maps index to live page. An index equal to picTotalCount_
 * stands for the extra load-more page. Scrolling updates the index first; then the window, the
 * banner and the save button are brought in line with it.
 */
#include "pictures_ui/NRRawImageView.h"

#include <algorithm>
#include <cmath>

#include "PagerSupport.h"
#include "app_shell/NRTipsView.h"
#include "compose/NREditViewController.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/PhotoAlbum.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "protocol/NRHandlerQueue.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;
using pictures_ui::isPortraitNow;
using pictures_ui::localized;

namespace {

using nrfacade::facade;
// The background picture gets no autoresizing mask, so its frame is taken from here both when it
// is built and on rotation.
Size backgroundSize() { return isPortraitNow() ? Size{768, 1024} : Size{1024, 768}; }

}  // namespace

// Builds no subviews: setup() needs me(), which works only once a shared_ptr owns the object, so
// pagers are made through create().
NRRawImageView::NRRawImageView(const Rect& frame) : pf::ui::View(frame) {}

NRRawImageView::~NRRawImageView() {
  // The observer was registered under the raw address of this object, so it has to go before that
  // address can be used again.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (auto& [i, page] : pictureItems_) page->detach();
  if (getMoreLoadingPage_) getMoreLoadingPage_->detach();
  // A pending request is the sign that this pager is the facade's message detail delegate; without
  // one the delegate is left alone, as it may belong to somebody else.
  if (keepRequestContext_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(keepRequestContext_);
    facade()->messageDetailManagerSetDelegate(nullptr);
  }
  if (imageContentBannerView_) imageContentBannerView_->detach();
}

// Throws std::bad_weak_ptr when no shared_ptr owns the pager, so it cannot be used in the
// constructor or the destructor.
std::shared_ptr<NRRawImageView> NRRawImageView::me() {
  return std::static_pointer_cast<NRRawImageView>(shared_from_this());
}

// Opens with the growing animation, for elements that are NRPictureFlowData (type 0). With a
// default picture the pages do not load during setup; the end of startDoAnimate starts them.
std::shared_ptr<NRRawImageView> NRRawImageView::create(const Rect& frame, int index,
                                                       std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                       const Rect& imageRect,
                                                       std::weak_ptr<NRRawImageViewDelegate> delegate) {
  auto pager = std::make_shared<NRRawImageView>(frame);
  // Has to be set before setup(), which hands the rectangle to each page it creates.
  pager->imageRect_ = imageRect;
  pager->setup(index, defaultImage, std::move(delegate), 0);
  pager->startDoAnimate(defaultImage);
  return pager;
}

// Opens without animation, for elements that are message records themselves (type 1).
std::shared_ptr<NRRawImageView> NRRawImageView::create(const Rect& frame, int index,
                                                       std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                       std::weak_ptr<NRRawImageViewDelegate> delegate) {
  auto pager = std::make_shared<NRRawImageView>(frame);
  pager->setup(index, defaultImage, std::move(delegate), 1);
  // The pages made in setup() may have finished from the cache before they were in pictureItems_,
  // so the save button is worked out once more here.
  pager->updateToolBarStatus(pager->curDisplayIndex_);
  // Without the opening animation nothing else would start the current
  // page that was given the default picture.
  if (defaultImage)
    for (auto& [i, page] : pager->pictureItems_) page->loadRawImage();
  return pager;
}

// The order matters: the delegate is needed to read the elements, their count is needed to place
// the scroller, and the scroller has to exist before setCurdisplayImageIndex adds pages to it.
void NRRawImageView::setup(int index, std::shared_ptr<const pf::gfx::Image> defaultImage,
                           std::weak_ptr<NRRawImageViewDelegate> delegate, int type) {
  rawImageType_ = type;
  // A strong capture would keep the pager alive for as long as it is registered, and the
  // destructor that unregisters it would not run.
  std::weak_ptr<NRRawImageView> weak = me();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRScrollImageView::kGetMoreNotification, [weak](const pf::core::Notification&) {
        if (auto pager = weak.lock()) pager->getMoreData();
      });
  // The window reaches half of this, rounded down, to each side: 3 gives the current page and one
  // neighbour each way, 1 gives the current page alone.
  maxPreloadImageCount_ = NRUtils::isCurrentNetWorkWiFi() ? 3 : 1;
  curDisplayIndex_ = index;
  rawImageDelegate_ = std::move(delegate);
  refreshElements();
  creatSubview();
  setCurdisplayImageIndex(index, std::move(defaultImage));
  keptIds_.clear();
  keepRequestContext_.reset();
  currentScale_ = 1.0f;
}

// If the owner is gone the old elements stay. curDisplayIndex_ is not adjusted here, so a caller
// that replaces the list under a shown picture must follow with keepShownElement.
void NRRawImageView::refreshElements() {
  if (auto d = rawImageDelegate_.lock()) picArray_ = d->getMsgDataCacheForOriginalImageArray();
  picTotalCount_ = int(picArray_.size());
}

// Tries both element types whatever rawImageType_ says; a null element or one of another type
// gives no address.
std::optional<std::string> NRRawImageView::imageUrlOf(const NRRawImageElement& element) const {
  if (auto item = std::dynamic_pointer_cast<NRPictureFlowData>(element)) return item->imageUrl;
  if (auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(element)) return record->imageUrl();
  return std::nullopt;
}

// May be null in type 0 even for a valid element, when the flow data carries no record; callers
// then hide the banner or ignore the action.
std::shared_ptr<NRDataMsgRecord> NRRawImageView::messageOf(const NRRawImageElement& element) const {
  if (rawImageType_ == 0) {
    auto item = std::dynamic_pointer_cast<NRPictureFlowData>(element);
    return item ? item->msgRecord : nullptr;
  }
  return std::dynamic_pointer_cast<NRDataMsgRecord>(element);
}

// Null on the load-more page, whose index is one past the last element.
std::shared_ptr<NRDataMsgRecord> NRRawImageView::currentMessage() const {
  if (curDisplayIndex_ < 0 || curDisplayIndex_ >= picTotalCount_) return nullptr;
  return messageOf(picArray_[std::size_t(curDisplayIndex_)]);
}

// Null for a picture outside the preload window as well as for a bad index; looking up with find
// keeps pictureItems_ from gaining empty entries.
std::shared_ptr<NRScrollImageView> NRRawImageView::pageAt(int index) const {
  auto it = pictureItems_.find(index);
  return it == pictureItems_.end() ? nullptr : it->second;
}

std::vector<int> NRRawImageView::livePageIndexes() const {
  std::vector<int> out;
  for (const auto& [i, page] : pictureItems_) out.push_back(i);
  return out;
}

void NRRawImageView::creatSubview() {
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  setClipsToBounds(true);
  setBackgroundColor(pf::gfx::Color{0, 0, 0, 1});
  pictureScroller_ = std::make_shared<pf::ui::ScrollView>(bounds());
  pictureScroller_->setDelegate(std::static_pointer_cast<pf::ui::ScrollViewDelegate>(me()));
  pictureScroller_->setPagingEnabled(true);
  pictureScroller_->setShowsHorizontalScrollIndicator(false);
  pictureScroller_->setShowsVerticalScrollIndicator(false);
  pictureScroller_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  pictureScroller_->setBackgroundColor(std::nullopt);
  addSubview(pictureScroller_);
  // Index 2 at width 768 starts at x = 1536. The load-more index and an empty list leave the
  // offset at the start.
  if (curDisplayIndex_ >= 0 && curDisplayIndex_ < picTotalCount_)
    pictureScroller_->setContentOffset(Point{width() * curDisplayIndex_, 0});

  const double bannerHeight = isPortraitNow() ? 131 : 108;
  imageContentBannerView_ = NRRawImageContentBannerView::create(Rect(0, height() - bannerHeight, width(), bannerHeight),
                                                                nullptr);
  imageContentBannerView_->setDelegate(std::static_pointer_cast<NRRawImageContentBannerDelegate>(me()));
  // The flexible top margin keeps the banner on the bottom edge when the height changes.
  imageContentBannerView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth |
                                               pf::ui::kAutoresizingFlexibleTopMargin);
  addSubview(imageContentBannerView_);

  backBtn_ = std::make_shared<pf::ui::Button>(Rect(width() - 60, 0, 60, 60));
  backBtn_->setImage(pf::gfx::imageNamed("rawImageback_default.png"), pf::ui::kControlStateNormal);
  backBtn_->setImage(pf::gfx::imageNamed("rawImageback_pressed.png"), pf::ui::kControlStateHighlighted);
  backBtn_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
  // The button belongs to the pager, so its handler holds the pager weakly to avoid an ownership
  // cycle.
  std::weak_ptr<NRRawImageView> weak = me();
  backBtn_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto pager = weak.lock()) pager->backBtnPressed();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(backBtn_);

  imageViewBkg_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("rawWholeImageBkg.png"));
  imageViewBkg_->setFrame(Rect(Point{}, backgroundSize()));
  imageViewBkg_->setUserInteractionEnabled(false);
  // Index 0 puts the background under the scroller, whose own background is cleared so that the
  // picture shows through.
  insertSubviewAt(imageViewBkg_, 0);
  bringSubviewToFront(backBtn_);
}

// The load-more page takes the place after the last picture: with 5 pictures at width 768 it
// stands at x = 3840 and the content is 4608 wide. Turning the flag off only shortens the content
// here; setCurdisplayImageIndex is what takes the page out.
void NRRawImageView::setIsHasMoreData(bool hasMore) {
  isHasMoreData_ = hasMore;
  if (hasMore) {
    if (!getMoreLoadingPage_) {
      getMoreLoadingPage_ = NRScrollImageView::createLoadMore(Rect(width() * picTotalCount_, 0, width(), height()));
      pictureScroller_->addSubview(getMoreLoadingPage_);
    }
    pictureScroller_->setContentSize(Size{width() * (picTotalCount_ + 1), height()});
  } else {
    pictureScroller_->setContentSize(Size{width() * picTotalCount_, height()});
  }
}

// Brings scroller, banner and pages in line with picArray_ after the list or the index was set
// from code. The index may equal the count, which means the load-more page.
void NRRawImageView::setCurdisplayImageIndex(int index, std::shared_ptr<const pf::gfx::Image> defaultImage) {
  curDisplayIndex_ = index;
  picTotalCount_ = int(picArray_.size());
  if (picTotalCount_ == 0) {
    if (getMoreLoadingPage_) getMoreLoadingPage_->loadDataFinishSuccess(false);
    makeToolBarVisible(false, true);
  }
  // Asks createAndReusePreloadRawImage to move the scroller to the current page once; later calls
  // during a drag must not move it.
  needChangeOffset_ = true;
  if (isHasMoreData_ && getMoreLoadingPage_) {
    // The count may have grown since the page was placed, so it moves behind the new last picture.
    getMoreLoadingPage_->setFrame(Rect(width() * picTotalCount_, 0, width(), height()));
    if (!getMoreLoadingPage_->superview()) pictureScroller_->addSubview(getMoreLoadingPage_);
    pictureScroller_->setContentSize(Size{width() * (picTotalCount_ + 1), height()});
  } else {
    if (getMoreLoadingPage_) getMoreLoadingPage_->removeFromSuperview();
    pictureScroller_->setContentSize(Size{width() * picTotalCount_, height()});
  }
  if (index < picTotalCount_) resetContentViewData();
  createAndReusePreloadRawImage(defaultImage);
}

// Puts the window around the current index and slides it back inside the list instead of cutting
// it. With 10 pictures and a preload of 3, index 5 gives 4..6, index 0 gives 0..2 and index 9
// gives 7..9. A shorter list gives a smaller window. The list must not be empty, or endIndex_
// becomes -1.
void NRRawImageView::calculateBeginAndEndIndex() {
  const int n = picTotalCount_, c = curDisplayIndex_, h = maxPreloadImageCount_ / 2;
  beginIndex_ = c - h;
  int d = 0;
  if (beginIndex_ < 0) {
    d = -beginIndex_;
    beginIndex_ = 0;
  }
  endIndex_ = c + h + d;
  if (endIndex_ >= n) {
    const int shift = endIndex_ - (n - 1);
    endIndex_ = n - 1;
    beginIndex_ = std::max(0, beginIndex_ - shift);
  }
}

// Makes the live pages match the window: pages inside it are kept or created, pages outside it are
// dropped. It walks the whole list, so it also reaches pages left far from the current index.
void NRRawImageView::createAndReusePreloadRawImage(const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  if (picArray_.empty()) return;
  beginIndex_ = endIndex_ = 0;
  calculateBeginAndEndIndex();
  const int n = picTotalCount_;
  for (int i = 0; i < n; ++i) {
    const auto url = imageUrlOf(picArray_[std::size_t(i)]);
    const bool inWindow = i >= beginIndex_ && i <= endIndex_;
    if (inWindow) {
      if (auto page = pageAt(i)) {
        // A page left zoomed is back at its fit scale when the user returns to it.
        page->resetScale();
        // A picture that failed (the service away) tries again when it is
        // turned to, as a tap on its failure picture does.
        if (i == curDisplayIndex_ && page->showsLoadFailure()) page->startReLoadImage();
      } else {
        page = NRScrollImageView::create(Rect(width() * i, 0, width(), height()), url, imageRect_, kImageType,
                                         i == curDisplayIndex_ ? defaultImage : nullptr,
                                         std::static_pointer_cast<NRScrollerImageDelegate>(me()));
        // With a default picture no page starts here, neighbours included; the caller starts them.
        // A cached picture reports back inside this call, before the page is in pictureItems_, so
        // imageLoadFinished ignores it and callers run updateToolBarStatus afterwards.
        if (!defaultImage) page->loadRawImage();
        pictureItems_[i] = page;
        pictureScroller_->addSubview(page);
      }
      if (i == curDisplayIndex_ && needChangeOffset_) {
        pictureScroller_->setContentOffset(Point{width() * i, 0});
        needChangeOffset_ = false;
      }
    } else if (auto page = pageAt(i)) {
      // Detaching cancels the request and cuts the page's link to the pager, so a late answer
      // cannot report for a page that is gone.
      page->detach();
      page->removeFromSuperview();
      pictureItems_.erase(i);
    }
  }
}

// Fades in background, banner and back button while the picture moves from imageRect_ to the
// default picture's size at the page origin.
void NRRawImageView::startDoAnimate(const std::shared_ptr<const pf::gfx::Image>& image) {
  for (auto view : {std::static_pointer_cast<pf::ui::View>(imageViewBkg_),
                    std::static_pointer_cast<pf::ui::View>(imageContentBannerView_),
                    std::static_pointer_cast<pf::ui::View>(backBtn_)})
    view->setAlpha(0);
  updateToolBarStatus(curDisplayIndex_);
  auto page = pageAt(curDisplayIndex_);
  std::shared_ptr<pf::ui::ImageView> picture = page ? page->rawImageView() : nullptr;
  // There is no page when the list is empty or the index lies outside it; the other views still
  // fade in.
  if (picture) {
    picture->setImage(image);
    picture->setFrame(imageRect_);
  }
  const Size thumb = image ? image->size() : Size{};
  std::weak_ptr<NRRawImageView> weak = me();
  auto bkg = imageViewBkg_;
  auto banner = imageContentBannerView_;
  auto back = backBtn_;
  // The animation block captures locals by reference and so relies on running before this method
  // returns. The completion block comes later and holds just a weak pointer.
  pf::ui::View::animateWithDuration(
      0.5, 0, pf::ui::kAnimationOptionBeginFromCurrentState,
      [&] {
        if (picture) picture->setFrame(Rect(Point{}, thumb));
        bkg->setAlpha(1);
        banner->setAlpha(1);
        back->setAlpha(1);
        if (page) page->layoutIfNeeded();
      },
      [weak](bool) {
        auto pager = weak.lock();
        if (!pager) return;
        // Loading waits for this point so that an arriving picture does not set the frame while
        // the opening animation is still moving it.
        for (auto& [i, p] : pager->pictureItems_) {
          p->resetLoadingState();
          p->loadRawImage();
        }
      });
}

// Uses the hidden flag, while makeToolBarVisible uses alpha. The two are independent, so showing
// the banner for a new message does not bring back one that the user tapped away.
void NRRawImageView::resetContentViewData() {
  if (curDisplayIndex_ >= picTotalCount_) return;
  auto msg = currentMessage();
  if (!msg) {
    imageContentBannerView_->setHidden(true);
    return;
  }
  imageContentBannerView_->setHidden(false);
  imageContentBannerView_->reSetContentBannerView(Rect(0, height() - 108, width(), 108), msg);
}

// isToolBarHidden_ changes at once and not at the end of the fade, so a tap during the fade
// reverses it. The user's own choice, saveToolBarStatus_, is not touched here.
void NRRawImageView::makeToolBarVisible(bool visible, bool animate) {
  auto banner = imageContentBannerView_;
  if (!banner) return;
  if (animate)
    pf::ui::View::animateWithDuration(0.3, [banner, visible] { banner->setAlpha(visible ? 1.0 : 0.0); });
  else
    banner->setAlpha(visible ? 1.0 : 0.0);
  isToolBarHidden_ = !visible;
}

// The address is the key, so the same picture met in two elements counts as one saved picture.
std::optional<std::string> NRRawImageView::savedPictureKey(int index) const {
  if (index < 0 || index >= picTotalCount_) return std::nullopt;
  return imageUrlOf(picArray_[std::size_t(index)]);
}

// Saving is offered for a live page whose picture arrived, is not an animated one and is neither
// saved nor being saved. Run this after any change to one of these or to the current index.
void NRRawImageView::updateToolBarStatus(int index) {
  auto page = pageAt(index);
  // A picture saved already, or being saved, is not written a second time.
  const auto key = savedPictureKey(index);
  // The key is tested first because two empty optionals compare equal: without it, a picture with
  // no address would count as being saved whenever no save is running.
  const bool saved = key && (savedPictures_.count(*key) != 0 || savingPicture_ == key);
  const bool enabled = page && page->loadFinish() && page->isLoadImageSuccess() &&
                       !(page->gifPath() && !page->gifPath()->empty()) && !saved;
  imageContentBannerView_->setToolBarBtnEnabled(enabled, NRRawImageToolBar::kSave);
}

// ---- Paging -------------------------------------------------------------------------

void NRRawImageView::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  // A short quick drag is released before the middle of the next page comes
  // under the centre, and the scroller carries it there afterwards: the page
  // shown is followed through that motion as well, so the banner, the save
  // button and the actions never stay with the page left behind.
  if (!scrollView.isDragging() && !scrollView.isDecelerating()) return;
  // An offset set by code while the scroller rests, as on rotation, does not get here and so does
  // not count as turning the page.
  followPageUnderCentre(scrollView);
}

void NRRawImageView::followPageUnderCentre(pf::ui::ScrollView& scrollView) {
  if (width() <= 0) return;
  auto keep = me();
  // Gives the page under the middle of the screen. At width 768 an offset of 383 is still page 0
  // and 384 is page 1.
  const int p = int(std::floor((scrollView.contentOffset().x - width() / 2) / width())) + 1;
  if (p == curDisplayIndex_) return;
  if (p >= 0 && p < picTotalCount_) {
    // Set before the calls below, because they read the current index from the member.
    curDisplayIndex_ = p;
    if (!imageContentBannerView_->isFolded()) imageContentBannerView_->layoutSubviewsWhenIsFolded();
    createAndReusePreloadRawImage(nullptr);
    resetContentViewData();
    updateToolBarStatus(p);
    // The banner returns on a page turn unless the user had tapped it away.
    if (!saveToolBarStatus_) makeToolBarVisible(true, true);
  } else if (p == picTotalCount_ && getMoreLoadingPage_ && getMoreLoadingPage_->superview()) {
    // Only the spinner starts here; the owner is asked for more when the motion ends on this page.
    curDisplayIndex_ = p;
    getMoreLoadingPage_->startAnimating();
    makeToolBarVisible(false, true);
  }
}

void NRRawImageView::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  if (!imageContentBannerView_->isFolded()) imageContentBannerView_->layoutSubviewsWhenIsFolded();
}

void NRRawImageView::scrollViewDidEndDecelerating(pf::ui::ScrollView& scrollView) {
  // The last step of the motion lands on the page after the scroller has
  // stopped counting it as moving.
  followPageUnderCentre(scrollView);
  // The index equals the count only on the load-more page, so coming to rest there is what asks
  // the owner for more pictures.
  if (curDisplayIndex_ != picTotalCount_) return;
  if (auto d = rawImageDelegate_.lock()) d->getMoreData();
}

// Runs on kGetMoreNotification, which a load-more page posts when its failure picture is tapped.
// The banner goes because that page has no message.
void NRRawImageView::getMoreData() {
  if (auto d = rawImageDelegate_.lock()) d->getMoreData();
  makeToolBarVisible(false, true);
}

// To be called by the owner once its list has been extended or the attempt has failed. A failure
// leaves list, index and pages as they are and just marks the load-more page.
void NRRawImageView::getMoreFinish(bool hasMore, int errCode) {
  if (errCode != 0) {
    if (getMoreLoadingPage_) getMoreLoadingPage_->loadDataFinishSuccess(false);
    return;
  }
  auto keep = me();
  // Taken before refreshElements replaces the array. On the load-more page it is null and the
  // index keeps its number: with 5 old pictures index 5 was the load-more page, and after the list
  // grows to 8 it is the first new picture.
  const NRRawImageElement shown =
      curDisplayIndex_ >= 0 && curDisplayIndex_ < picTotalCount_ ? picArray_[std::size_t(curDisplayIndex_)] : nullptr;
  refreshElements();
  if (shown) keepShownElement(shown);
  // Must come before the pages are rebuilt, since a page found at an index is reused without a
  // check of what it shows.
  dropStalePages();
  isHasMoreData_ = hasMore;
  if (getMoreLoadingPage_) getMoreLoadingPage_->stopAnimating();
  setCurdisplayImageIndex(curDisplayIndex_, nullptr);
  updateToolBarStatus(curDisplayIndex_);
  // If nothing new arrived, the index still points at the load-more page and the banner stays
  // away.
  if (!saveToolBarStatus_ && curDisplayIndex_ < picTotalCount_) makeToolBarVisible(true, true);
}

// The owner may hand over new objects for the same message, so equal message id and equal address
// also count as the same. Elements without a message match by pointer alone.
bool NRRawImageView::isSameElement(const NRRawImageElement& a, const NRRawImageElement& b) const {
  if (a == b) return true;
  if (!a || !b) return false;
  auto ma = messageOf(a), mb = messageOf(b);
  return ma && mb && ma->msgId() == mb->msgId() && imageUrlOf(a) == imageUrlOf(b);
}

void NRRawImageView::keepShownElement(const NRRawImageElement& shown) {
  // The owner's list changed under the pager (more pictures, a refresh, a
  // message deleted): the picture on screen stays the current one.
  for (int i = 0; i < picTotalCount_; ++i) {
    // If two new elements came in ahead of a picture at index 3, it is found at 5 and the index
    // follows it.
    if (!isSameElement(picArray_[std::size_t(i)], shown)) continue;
    curDisplayIndex_ = i;
    return;
  }
  // Its message left the owner's list (deleted, here or elsewhere, as a
  // comment on it found): the pager does not turn to another picture under
  // the user, so a tip about it is seen over it. It goes once the user has
  // turned the page and the owner's list is read again.
  const int at = std::clamp(curDisplayIndex_, 0, picTotalCount_);
  picArray_.insert(picArray_.begin() + at, shown);
  picTotalCount_ = int(picArray_.size());
  curDisplayIndex_ = at;
}

// Compares by address, so a page survives as long as the element at its index has the same
// picture. Pages past the end of a shortened list go too.
void NRRawImageView::dropStalePages() {
  // A live page that no longer shows the element at its place is made again.
  for (auto it = pictureItems_.begin(); it != pictureItems_.end();) {
    const int i = it->first;
    if (i < picTotalCount_ && it->second->imageUrl() == imageUrlOf(picArray_[std::size_t(i)])) {
      ++it;
      continue;
    }
    it->second->detach();
    it->second->removeFromSuperview();
    // erase returns the next valid position; stepping the erased iterator would be undefined.
    it = pictureItems_.erase(it);
  }
}

// ---- Page reports ---------------------------------------------------------------------

void NRRawImageView::multipleTouchesClicked() {
  if (!imageContentBannerView_->isFolded()) imageContentBannerView_->layoutSubviewsWhenIsFolded();
  isToolBarHidden_ = true;
}

// The first tap on an unfolded banner only deals with the banner; a tap on a folded one switches
// it on or off.
void NRRawImageView::scrollerImageTouched() {
  if (!imageContentBannerView_->isFolded()) {
    imageContentBannerView_->layoutSubviewsWhenIsFolded();
    return;
  }
  const bool visible = isToolBarHidden_;
  makeToolBarVisible(visible, true);
  // Remembers the user's choice, so that turning pages or receiving more pictures does not bring
  // the banner back.
  saveToolBarStatus_ = !visible;
}

// Each report multiplies the alpha by the ratio to the previous factor, so a series ends at the
// same value as one step: from 1 to 0.8 gives 0.8, then 0.8 to 0.6 gives 0.8 * 0.6 / 0.8 = 0.6.
void NRRawImageView::scrollerImageZooming(float factor) {
  if (currentScale_ <= 0) currentScale_ = 1;
  const double alpha = imageViewBkg_->alpha() * factor / currentScale_;
  imageViewBkg_->setAlpha(alpha);
  backBtn_->setAlpha(alpha);
  if (!isToolBarHidden_) imageContentBannerView_->setAlpha(alpha);
  currentScale_ = factor;
  // The back button is off while the picture is pinched below its fit scale; scrollerImageZoomEnd
  // has to follow to turn it on again.
  if (factor < 1) backBtn_->setEnabled(false);
}

void NRRawImageView::scrollerImageZoomEnd() { backBtn_->setEnabled(true); }

// Neighbour pages finish in the background too, but the save button speaks for the page on screen
// only.
void NRRawImageView::imageLoadFinished(NRScrollImageView& page) {
  if (pageAt(curDisplayIndex_).get() == &page) updateToolBarStatus(curDisplayIndex_);
}

void NRRawImageView::backBtnPressed() { scrollerImageClosed(); }

// Hands the owner the element, picture and frame it needs to close the pager. From the load-more
// page the last picture's element stands in, without an image; an empty pager passes null.
void NRRawImageView::scrollerImageClosed() {
  auto d = rawImageDelegate_.lock();
  if (!d) return;
  // The owner may let go of the pager inside rawImageClosed, so it is held until this method ends.
  auto keep = me();
  const bool onLoadMore = curDisplayIndex_ == picTotalCount_ ||
                          (getMoreLoadingPage_ && getMoreLoadingPage_->isActivityIndicatorAnimating());
  if (curDisplayIndex_ >= 0 && curDisplayIndex_ < picTotalCount_) {
    auto page = pageAt(curDisplayIndex_);
    d->rawImageClosed(picArray_[std::size_t(curDisplayIndex_)], page ? page->getImage() : nullptr,
                      page ? page->getImageRect() : Rect(), page && page->loadFinish());
  } else if (onLoadMore && picTotalCount_ >= 1) {
    d->rawImageClosed(picArray_.back(), nullptr, Rect(), getMoreLoadingPage_ && getMoreLoadingPage_->loadFinish());
  } else {
    // Nothing to hand back (an empty pager, too): the owner still closes it.
    d->rawImageClosed(nullptr, nullptr, Rect(), false);
  }
}

// ---- Rotation and memory -----------------------------------------------------------------

void NRRawImageView::willAnimateRotationToInterfaceOrientation(int) {
  const double w = pictureScroller_->bounds().width(), h = pictureScroller_->bounds().height();
  // Page positions depend on the width, so every live page moves: index 2 goes from x = 1536 at
  // width 768 to 2048 at width 1024.
  for (auto& [i, page] : pictureItems_) page->setFrame(Rect(w * i, 0, w, h));
  if (getMoreLoadingPage_ && isHasMoreData_) getMoreLoadingPage_->setFrame(Rect(w * picTotalCount_, 0, w, h));
  pictureScroller_->setContentSize(Size{w * (picTotalCount_ + (isHasMoreData_ ? 1 : 0)), h});
  // Set after the content size, so that the new offset lies within the content; it keeps the same
  // picture on screen.
  pictureScroller_->setContentOffset(Point{w * curDisplayIndex_, 0});
  imageViewBkg_->setFrame(Rect(Point{}, backgroundSize()));
  imageContentBannerView_->layoutSubviewsWhenRotation(Rect());
  backBtn_->setFrame(Rect(w - 60, 0, 60, 60));
  bringSubviewToFront(backBtn_);
}

// Keeps the current page alone. If the load-more page is current, every picture page goes and the
// window then builds the last picture again.
void NRRawImageView::didReceiveMemoryWarning() {
  for (auto it = pictureItems_.begin(); it != pictureItems_.end();) {
    if (it->first == curDisplayIndex_) {
      ++it;
      continue;
    }
    it->second->detach();
    it->second->removeFromSuperview();
    it = pictureItems_.erase(it);
  }
  // Must be lowered before the rebuild, or the neighbours just dropped would be created again. It
  // stays at 1 for the rest of this pager's life.
  maxPreloadImageCount_ = 1;
  createAndReusePreloadRawImage(nullptr);
}

// ---- Actions ---------------------------------------------------------------------------------

void NRRawImageView::collectBtnClicked() {
  // One request at a time: keepMsgId_ has room for a single message, and the answers are matched
  // through it.
  if (picArray_.empty() || curDisplayIndex_ >= picTotalCount_ || keepRequestContext_) return;
  auto msg = currentMessage();
  if (!msg) return;
  NRTipsView::shareInstance()->showTips(localized("msg_detail_waiting"), 7.0, false);
  facade()->messageDetailManagerSetDelegate(std::static_pointer_cast<NRMessageDetailDelegate>(me()));
  // Remembered because the user may turn the page before the answer comes.
  keepMsgId_ = msg->msgId();
  keepRequestContext_ = isKept(keepMsgId_) ? facade()->messageDetailManagerUnKeepMsg(keepMsgId_)
                                           : facade()->messageDetailManagerKeepMsg(keepMsgId_);
  // No context means that no request is pending, so the delegate is given up again at once.
  if (!keepRequestContext_) keepFinished();
}

// Clears context and delegate together, which lets the button work again and leaves the destructor
// nothing to cancel.
void NRRawImageView::keepFinished() {
  keepRequestContext_.reset();
  facade()->messageDetailManagerSetDelegate(nullptr);
}

void NRRawImageView::messageDetailManagerKeepMsgSuccess(std::int64_t) {
  auto keep = me();
  const std::int64_t id = keepMsgId_;
  // Read before the set changes below: it decides both the wording of the tip and the direction of
  // the change.
  const bool wasKept = isKept(id);
  keepFinished();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFinishTips(localized(wasKept ? "msg_detail_success_to_unkeep" : "msg_detail_success_to_kept"), 1.5, false);
  if (wasKept)
    keptIds_.erase(id);
  else
    keptIds_.insert(id);
  // Posted after keptIds_ is up to date, so an observer that asks this pager gets the new state.
  pf::core::NotificationCenter::defaultCenter().post(kFavoriteChangedNotification, pf::core::Value(id));
  facade()->collectManagerRequestHomePageData();
}

// keptIds_ is not changed, so pressing the button again repeats the same operation.
void NRRawImageView::messageDetailManagerKeepMsgFail(std::int64_t, std::int32_t) {
  auto keep = me();
  const bool wasKept = isKept(keepMsgId_);
  keepFinished();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized(wasKept ? "msg_detail_fail_to_unkeep" : "msg_detail_fail_to_kept"), 1.5, false);
}

void NRRawImageView::messageDetailManagerNetWorkError(std::int64_t, std::int32_t) {
  auto keep = me();
  keepFinished();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_net_error_retry"), 1.5, false);
}

void NRRawImageView::commentBtnClicked() {
  // The load-more page has no message to comment on.
  if (picArray_.empty() || curDisplayIndex_ >= picTotalCount_) return;
  if (auto msg = currentMessage()) NREditViewController::shareShowCommentEditViewController(msg);
}

void NRRawImageView::reBroadcastBtnClicked() {
  if (picArray_.empty() || curDisplayIndex_ >= picTotalCount_) return;
  if (auto msg = currentMessage()) NREditViewController::shareShowRebroadcastEditViewController(msg);
}

// Writes the current picture to the photo album and reports through saveFinished; one save runs at
// a time, whichever page it belongs to.
void NRRawImageView::saveBtnClicked() {
  auto page = pageAt(curDisplayIndex_);
  // Only a shown picture is saved (not the thumbnail or the failure picture).
  if (!page || !page->loadFinish() || !page->isLoadImageSuccess() || !page->getImage()) return;
  const auto key = savedPictureKey(curDisplayIndex_);
  if (!key || savingPicture_ || savedPictures_.count(*key)) return;
  // Set before the button is refreshed, because updateToolBarStatus disables it by comparing with
  // this key.
  savingPicture_ = key;
  updateToolBarStatus(curDisplayIndex_);
  std::weak_ptr<NRRawImageView> weak = me();
  // The key is copied into the callback, as another page may be current when the write ends; the
  // pager is held weakly, as it may be closed by then.
  pf::ui::PhotoAlbum::saveImage(page->getImage(), [weak, picture = *key](int error, const std::string&) {
    if (auto pager = weak.lock()) pager->saveFinished(error, picture);
  });
}

namespace {

// A save that found the disk full says so; any other failure is a plain one.
std::string pagerSaveFailedKey(int error) {
  return NRConfig::notKeptKeyWithNoRoom("largerImg_SaveImageFail", error == pf::ui::kPhotoAlbumErrorNoRoom);
}

}  // namespace

// The button is refreshed for the page shown now, after both the running key and the saved set are
// settled, so it is offered again after a failure.
void NRRawImageView::saveFinished(int error, const std::string& picture) {
  savingPicture_.reset();
  // Nothing written: the user may try again.
  if (error == 0) savedPictures_.insert(picture);
  updateToolBarStatus(curDisplayIndex_);
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  if (error != 0)
    tips->showFailedTips(localized(pagerSaveFailedKey(error)), 1.5, false);
  else
    tips->showFinishTips(localized("largerImg_SaveImageSuccessed"), 1.5, false);
}
