/*
 * Wraps the mentions list as a page of the left column and turns taps in its rows into click
 * items. Refresh, loading and rotation pass straight through to the view controller it owns. Taps
 * come in through the message item callbacks; most of them build an item of the matching type and
 * hand it to the container delegate through send. A tap on a quoted message has its own path,
 * because it must also settle the list's selection.
 */
#include "microgroups_ui/NRMicroGroupMentionedContainerView.h"

#include "foundation/MessageRecords.h"
#include "microgroups_ui/NRMicroGroupMentionedViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "richtext/NRElement.h"
#include "foundation/AccountRecords.h"
#include "pf/ui/ImageView.h"
#include "richtext/NRClickItem.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRQuotedMessage.h"

std::shared_ptr<NRMicroGroupMentionedContainerView> NRMicroGroupMentionedContainerView::initWithFrame(
    const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRMicroGroupMentionedContainerView>(frame, delegate);
  // Runs after construction because it needs shared_from_this to pass the page on as delegate.
  view->setSubViews();
  return view;
}

NRMicroGroupMentionedContainerView::NRMicroGroupMentionedContainerView(
    const pf::gfx::Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, 0, delegate) {}

NRMicroGroupMentionedContainerView::~NRMicroGroupMentionedContainerView() = default;

void NRMicroGroupMentionedContainerView::setSubViews() {
  setBackgroundColor(pf::gfx::Color::white());
  auto self = std::dynamic_pointer_cast<NRMsgItemViewProtocol>(shared_from_this());
  // The page hands itself to the controller as the receiver of row taps.
  mentionedViewController_ = NRMicroGroupViewController::initWithDelegate<NRMicroGroupMentionedViewController>(self);
  auto list = mentionedViewController_->view();
  // The controller creates its list with a height of 0, so the list has no visible area until it
  // gets the page's bounds here.
  list->setFrame(bounds());
  list->layoutIfNeeded();
  addSubview(list);
  if (auto image = pf::gfx::imageNamed(kTopImage)) {
    auto top = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, image->size().width, image->size().height));
    top->setImage(image);
    // Added after the list, so it lies over the list's upper edge. If the image is not found, the
    // page simply goes without it.
    addSubview(top);
  }
}

void NRMicroGroupMentionedContainerView::startRefresh() { mentionedViewController_->startRefresh(); }
void NRMicroGroupMentionedContainerView::viewWillLoad() { mentionedViewController_->viewWillLoad(); }
void NRMicroGroupMentionedContainerView::viewWillUnload() { mentionedViewController_->viewWillUnload(); }
void NRMicroGroupMentionedContainerView::didRotateFromInterfaceOrientation(int orientation) {
  mentionedViewController_->didRotateFromInterfaceOrientation(orientation);
}

void NRMicroGroupMentionedContainerView::willRotateToInterfaceOrientation(int orientation) {
  // Relies on the caller having resized the page already, as the column does; otherwise the list
  // would take the old bounds.
  mentionedViewController_->view()->setFrame(bounds());
  mentionedViewController_->willRotateToInterfaceOrientation(orientation, 0);
}

// ---- Taps ------------------------------------------------------------------------

std::uint64_t NRMicroGroupMentionedContainerView::answeredOperations() const {
  // One bit for each tap callback this page takes, with a separate bit for the image tap that
  // carries a rectangle. Keep the set in step with the overrides below.
  return kItemSelected | kItemCanSelect | kCloseRight | kRefItemSelected | kRefItemDeSelected | kImageClicked |
         kImageClickedInWindow | kVideoImageClicked | kShareAlbumClicked | kNickClicked;
}

void NRMicroGroupMentionedContainerView::send(const std::shared_ptr<NRClickItem>& item) {
  // Without a delegate the item is dropped and the tap has no effect.
  if (auto d = delegate()) d->OnItemClick(item);
}

void NRMicroGroupMentionedContainerView::itemSelected(const Record& record) {
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  // Set only on message items; the items for users, pictures, videos and albums are sent without
  // it.
  item->setIsFromWq(true);
  send(item);
}

bool NRMicroGroupMentionedContainerView::itemCanSelect() { return NRContainerView::itemCanSelect(); }

void NRMicroGroupMentionedContainerView::CloseRight() {
  if (auto d = delegate()) d->CloseRight();
}

void NRMicroGroupMentionedContainerView::nickClicked(const Record& record, const OptText&, const OptText&) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  // The user comes from the record's account and the two texts are not used. A null record still
  // sends an item, with a null account.
  item->setAccountRecord(record ? record->account() : nullptr);
  send(item);
}

void NRMicroGroupMentionedContainerView::imageClicked(const Record& record, const OptText& imageUrl,
                                                      const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // The picture already at hand is wrapped only if there is one; otherwise the item carries just
  // the record and the address.
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

void NRMicroGroupMentionedContainerView::imageClicked(const Record& record, const OptText& imageUrl,
                                                      const std::shared_ptr<const pf::gfx::Image>& defaultImage,
                                                      const pf::gfx::Rect&) {
  // The rectangle is dropped, so a tap with a position acts exactly like one without.
  imageClicked(record, imageUrl, defaultImage);
}

void NRMicroGroupMentionedContainerView::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRMicroGroupMentionedContainerView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account,
                                                           const OptText& accountId) {
  // The only item here that is built without a message record or anything taken from one; account
  // and id are passed on as given.
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

void NRMicroGroupMentionedContainerView::refItemSelected(const Record& record,
                                                         const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  if (!mentionedViewController_) return;
  auto page = mentionedViewController_->mentionedView();
  // Both answers must be yes. Otherwise the tap is ignored before the selection is touched.
  if (!page->canResponseSeclected() || !page->canItemSeclected()) return;
  // Clears the row selected so far before the quote is opened, so that the old row does not stay
  // marked beside it.
  page->deselectCurSeclectedRow();
  // The quoted message opens the same way as a tapped row. If the record yields none, nothing
  // opens, but the adapter below is still told.
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  auto adapter = mentionedViewController_->mentionedAdapter();
  if (adapter->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    adapter->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

void NRMicroGroupMentionedContainerView::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  // Closes the right side, whichever quote was deselected.
  CloseRight();
}
