/*
 * Builds a page of three stacked parts, the group wall on top, an info card below it and a
 * timeline in the remaining space, and moves the lower two when the wall changes height. The parts
 * get the page as their delegate; taps that reach it are wrapped in click items and passed on to
 * the container's delegate through send. Pages have to come from initWithFrame, because building
 * the parts needs a shared_ptr to the page and the height observer is registered there.
 */
#include "microgroups_ui/NRMicroGroupMyGroupsView.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"
#include "microgroups_ui/NRMicroGroupSimpleInfoViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "richtext/NRClickItem.h"
#include "richtext/NRElement.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRQuotedMessage.h"

using pf::gfx::Rect;

NRMicroGroupMyGroupsViewDelegate::~NRMicroGroupMyGroupsViewDelegate() = default;

std::shared_ptr<NRMicroGroupMyGroupsView> NRMicroGroupMyGroupsView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  // The constructor adds no subviews, since shared_from_this works only once make_shared has
  // returned.
  auto page = std::make_shared<NRMicroGroupMyGroupsView>(frame, delegate);
  std::weak_ptr<NRMicroGroupMyGroupsView> weak = page;
  // Registered before the parts exist. A height change posted while they are being built reaches
  // groupWallHeightChanged, which ignores it until the card and the timeline are there.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(page.get()), NRMicroGroupLabelWallView::kHeightChangedNotification,
      [weak](const pf::core::Notification& n) {
        if (auto p = weak.lock()) p->groupWallHeightChanged(n);
      });
  page->setSubViews();
  return page;
}

NRMicroGroupMyGroupsView::NRMicroGroupMyGroupsView(const Rect& frame,
                                                   const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, 0, delegate) {}

NRMicroGroupMyGroupsView::~NRMicroGroupMyGroupsView() {
  // The same raw address that initWithFrame registered as owner.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRMicroGroupMyGroupsView::setSubViews() {
  setBackgroundColor(pf::gfx::Color::white());
  // Added first so that it lies beneath the three parts. Without the image the page stays plain
  // white.
  if (auto bg = pf::gfx::imageNamed("pelto_weiqun_primary_wall_bg.png")) {
    auto view = std::make_shared<pf::ui::ImageView>(Rect(0, 0, bg->size().width, bg->size().height));
    view->setImage(bg);
    addSubview(view);
  }
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  auto self = std::dynamic_pointer_cast<NRMsgItemViewProtocol>(shared_from_this());
  wall_ = NRMicroGroupViewController::initWithDelegate<NRMicroGroupLabelWallViewController>(self);
  info_ = NRMicroGroupViewController::initWithDelegate<NRMicroGroupSimpleInfoViewController>(self);
  timeline_ = NRMicroGroupViewController::initWithDelegate<NRMicroGroupTimelineViewController>(self);
  auto wall = wall_->labelWallView();
  wall->setFrame(Rect(0, 0, w, 97));
  addSubview(wall);
  info_->view()->setFrame(Rect(0, 97, w, kCardHeight));
  addSubview(info_->view());
  timeline_->view()->setFrame(Rect(0, 164, w, h - 164));
  addSubview(timeline_->view());
  // The wall was sized before the page listened to it.
  pf::core::Dictionary info;
  // Calling the handler by hand replaces the fixed starting offsets below the wall with ones taken
  // from its real height.
  info[NRMicroGroupLabelWallView::kNewHeightKey] = pf::core::Value(wall->frame().size.height);
  pf::core::Notification n;
  n.userInfo = pf::core::Value(std::move(info));
  groupWallHeightChanged(n);
}

// Asks for the list unconditionally, unlike viewWillLoad, which repeats a load only after a
// failure.
void NRMicroGroupMyGroupsView::startRefresh() { wall_->startRefresh(); }

void NRMicroGroupMyGroupsView::viewWillLoad() { wall_->startRefreshIfLoadFailed(); }

// Keeps the three parts touching. On a page 480 high with a wall of 120, the card starts at 120,
// the timeline starts at 120 + kCardHeight and gets 360 - kCardHeight, so its lower edge stays at
// 480.
void NRMicroGroupMyGroupsView::groupWallHeightChanged(const pf::core::Notification& notification) {
  const double h = notification.userInfo[NRMicroGroupLabelWallView::kNewHeightKey].toDouble();
  // The wall may report before both lower parts are built; setSubViews runs this again at its end.
  if (!info_ || !timeline_) return;
  auto card = info_->view()->frame();
  card.origin.y = h;
  info_->view()->setFrame(card);
  auto list = timeline_->view()->frame();
  list.origin.y = h + kCardHeight;
  list.size.height = bounds().size.height - kCardHeight - h;
  timeline_->view()->setFrame(list);
}

// Also takes the rotation as a chance to repeat a failed load. The timeline's height is worked out
// again from the current bounds, while its top edge stays where groupWallHeightChanged put it.
void NRMicroGroupMyGroupsView::willRotateToInterfaceOrientation(int orientation) {
  wall_->startRefreshIfLoadFailed();
  auto list = timeline_->view()->frame();
  list.size.height = bounds().size.height - (wall_->labelWallView()->frame().size.height + kCardHeight);
  // Pending layout is finished under the old frame before the new one is set.
  timeline_->view()->layoutIfNeeded();
  timeline_->view()->setFrame(list);
  timeline_->willAnimateRotationToInterfaceOrientation(orientation, 0);
}

// ---- Taps ------------------------------------------------------------------------

std::uint64_t NRMicroGroupMyGroupsView::answeredOperations() const {
  // One bit for each callback handled below. The same kind of mask is tested through answers() in
  // refItemSelected before the adapter is called, so this list and the handlers have to agree.
  return kPeltoGroupClicked | kShareAlbumClicked | kVideoImageClicked | kImageClicked | kImageClickedInWindow |
         kNickClicked | kItemSelected | kItemCanSelect | kRefItemSelected | kRefItemDeSelected | kCloseRight;
}

// With no delegate the click is dropped silently.
void NRMicroGroupMyGroupsView::send(const std::shared_ptr<NRClickItem>& item) {
  if (auto d = delegate()) d->OnItemClick(item);
}

void NRMicroGroupMyGroupsView::peltoGroupClicked(const std::shared_ptr<NRDataWQSmpInf>& group) {
  // The web view is asked to close before the group click goes out. This delegate is held weakly
  // and may be gone, in which case the click is still sent.
  if (auto d = groupsViewDelegate_.lock()) d->closeWebView();
  auto item = std::make_shared<NRClickPeltoGroup>(NRClickItemTypePeltoGroup);
  item->setGroupInfo(group);
  send(item);
}

void NRMicroGroupMyGroupsView::shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) {
  auto item = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  item->setAccount(account);
  item->setAccountId(accountId);
  send(item);
}

void NRMicroGroupMyGroupsView::videoImageClicked(const Record& record, const OptText& urlString) {
  auto item = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
  item->setMsgRecord(record);
  item->setVideoUrl(urlString);
  send(item);
}

void NRMicroGroupMyGroupsView::imageClicked(const Record& record, const OptText& imageUrl,
                                            const std::shared_ptr<const pf::gfx::Image>& defaultImage) {
  auto item = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  item->setMsgRecord(record);
  item->setPicUrl(imageUrl);
  // The wrapper is made only for an image that exists, so the item otherwise keeps its default
  // image unset.
  if (defaultImage) item->setDefaultImage(std::make_shared<NRImageObject>(defaultImage));
  send(item);
}

// The rectangle is not used, and the click becomes the same item as the one without it.
void NRMicroGroupMyGroupsView::imageClicked(const Record& record, const OptText& imageUrl,
                                            const std::shared_ptr<const pf::gfx::Image>& defaultImage, const Rect&) {
  imageClicked(record, imageUrl, defaultImage);
}

void NRMicroGroupMyGroupsView::nickClicked(const Record& record, const OptText&, const OptText&) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  // The account comes from the record's author and the two text arguments are ignored. A null
  // record still sends an item, with a null account.
  item->setAccountRecord(record ? record->account() : nullptr);
  send(item);
}

// Serves messages tapped in the timeline and also quoted ones, which refItemSelected passes in.
void NRMicroGroupMyGroupsView::itemSelected(const Record& record) {
  auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  item->setMsgRecord(record);
  item->setIsFromWq(true);
  send(item);
}

bool NRMicroGroupMyGroupsView::itemCanSelect() { return NRContainerView::itemCanSelect(); }

// Both page flags must allow selection or the tap has no effect. The current row is deselected
// first, then the quoted message is opened like a normal one. The adapter is told afterwards, even
// if no quoted message was found, provided it answers that call.
void NRMicroGroupMyGroupsView::refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) {
  if (!timeline_) return;
  auto page = timeline_->timelineView();
  if (!page->canResponseSeclected() || !page->canItemSeclected()) return;
  page->deselectCurSeclectedRow();
  if (auto quoted = quotedMessageWithoutAuthor(record)) itemSelected(quoted);
  auto adapter = timeline_->timelineAdapter();
  if (adapter && adapter->answers(NRBasePageViewDelegate::kDidSelectedRefMsg))
    adapter->didSelectedRefMsg(record, std::dynamic_pointer_cast<BaseTimelineCell>(cell));
}

// Which message was deselected does not matter: the right side is closed in either case.
void NRMicroGroupMyGroupsView::refItemDeSelected(const Record&, const std::shared_ptr<pf::ui::TableViewCell>&) {
  CloseRight();
}

void NRMicroGroupMyGroupsView::CloseRight() {
  if (auto d = delegate()) d->CloseRight();
}
