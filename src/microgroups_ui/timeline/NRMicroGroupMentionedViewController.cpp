/*
 * Runs the mentions list by joining three parts: a paged table view, an adapter that is both its
 * delegate and its data source, and the message engine. The controller registers with the engine
 * for reports, and the finish, error and reload callbacks pass the results on to the view. Two
 * notifications keep the rows in step with changed comment counts and deleted messages.
 * setupViewAndModel has to run first, as the other methods use the view and adapter without
 * checking them; only the destructor allows for their absence.
 */
#include "microgroups_ui/NRMicroGroupMentionedViewController.h"

#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "foundation/MessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/IndexPath.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRBasePageView.h"

namespace {

using nrfacade::facade;

}  // namespace

NRMicroGroupMentionedViewController::NRMicroGroupMentionedViewController() = default;

NRMicroGroupMentionedViewController::~NRMicroGroupMentionedViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // Clears the registration only if it is still ours (now expired).
  if (mentionedAdapter_) facade()->removeWQMessageEngine(mentionedAdapter_->wqReqParam(), nullptr);
  // The container's view tree can hold the list longer than this controller lives, so the adapter
  // is detached from it here.
  if (mentionedView_) mentionedView_->setNrDelegate(nullptr);
}

void NRMicroGroupMentionedViewController::setupViewAndModel() {
  mentionedAdapter_ = NRMicroGroupTimelineAdapter::initWithMsgType(2, delegate());
  _STWQReqParam key;
  // Must match the type given to the adapter above. The destructor reads the key back from the
  // adapter to remove the registration made with it here.
  key.msgType = 2;
  mentionedAdapter_->setWqReqParam(key);
  facade()->setWQMessageEngine(key, std::dynamic_pointer_cast<NRWQGroupMsgManagerReportDelegate>(shared_from_this()));
  // The width of 480 is that of a column page; the height of 0 is replaced when the container sets
  // the frame.
  mentionedView_ = NRBasePageView::initWithFrame(pf::gfx::Rect(0, 0, 480, 0), 6, 2, 8);
  mentionedView_->setContainerView(mentionedView_);
  mentionedView_->setNrDelegate(mentionedAdapter_);
  mentionedView_->setTableViewDataSource(mentionedAdapter_);
  mentionedView_->setCaptureScrollFlag(true);
  setView(mentionedView_);
  // A row's comment count changed: its row shows the new count.
  std::weak_ptr<NRMicroGroupMentionedViewController> weak =
      std::static_pointer_cast<NRMicroGroupMentionedViewController>(shared_from_this());
  // Both callbacks hold the controller weakly, because the center keeps them until the destructor
  // removes them by address.
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), kNotificationForWQMsgCountChanged,
                     [weak](const pf::core::Notification& n) {
                       auto c = weak.lock();
                       // The notification's object is the message id. The table is reloaded only
                       // if the adapter reports that it laid out a row for that id.
                       if (c && c->mentionedAdapter_->relayoutMsgId(n.object.toInt64())) c->mentionedView_->reloadData();
                     });
  // A message deleted (here, or found gone by its page) has left the engine
  // already: the rows follow it.
  center.addObserver(static_cast<const void*>(this), NRMicroGroupTimelineViewController::kDeleteNotification,
                     [weak](const pf::core::Notification&) {
                       if (auto c = weak.lock()) c->messageDeleted();
                     });
}

// The row selected before stays selected where its message now lies; a
// selected message that left has no row to select. The engine has dropped the
// message already, so the selected message is read from its row, which still
// shows it.
void NRMicroGroupMentionedViewController::messageDeleted() {
  mentionedView_->reloadDataKeepingSelectedMessage(*mentionedAdapter_);
}

void NRMicroGroupMentionedViewController::startRefresh() { mentionedView_->startRefresh(); }

// Reached on each switch to this tab. It does not call startRefresh itself; the column does that
// once, when it creates the page.
void NRMicroGroupMentionedViewController::viewWillLoad() { mentionedView_->shownAgain(); }

void NRMicroGroupMentionedViewController::willRotateToInterfaceOrientation(int orientation, double) {
  auto frame = mentionedView_->frame();
  // Only the height changes with the turn; the width is kept. The frame is set before the view is
  // told of the rotation, so the view handles it at its new size.
  frame.size.height = pf::ui::isPortrait(orientation) ? 1004 : 748;
  mentionedView_->setFrame(frame);
  mentionedView_->willRotateToInterfaceOrientation(orientation);
}

void NRMicroGroupMentionedViewController::refreshDataFinish(std::int8_t hasMore, std::int32_t errCode,
                                                            std::int32_t retCount, std::int32_t,
                                                            const pf::core::ObjectRef& context) {
  mentionedView_->refreshDataFinish(hasMore != 0, errCode, retCount, context);
  // Only a refresh without error clears the mention count, even one that returned no messages.
  // After a failure the count stays, since the user has not seen the new mentions.
  if (errCode == 0) pf::core::NotificationCenter::defaultCenter().post(kClearMentionedMsgNotification);
}

void NRMicroGroupMentionedViewController::getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode,
                                                            std::int32_t retCount, std::int32_t,
                                                            const pf::core::ObjectRef& context) {
  // Loading further messages leaves the mention count alone, unlike a refresh.
  mentionedView_->getMoreDataFinish(hasMore != 0, errCode, retCount, context);
}

void NRMicroGroupMentionedViewController::systemError(std::int32_t errCode) {
  NRMicroGroupTimelineViewController::showFailureTip(errCode);
  // The view is told as well, so that its refresh ends along with the tip.
  mentionedView_->onRefreshFinishWithError();
}

void NRMicroGroupMentionedViewController::dataSourceNeedReload(std::int32_t cellHeight) {
  // Reload first, so that the scroll below works on the new rows. A height of 0 means reload only;
  // with 120 the list is then moved by 120.
  mentionedView_->reloadData();
  if (cellHeight != 0) mentionedView_->scrollWithOffset(cellHeight, false);
}
