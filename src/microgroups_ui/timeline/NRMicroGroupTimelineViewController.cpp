#include "microgroups_ui/NRMicroGroupTimelineViewController.h"

#include "app_shell/NRTipsView.h"
#include "foundation/GroupRecords.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRBasePageView.h"

namespace {

using nrfacade::facade;

}  // namespace

NRMicroGroupTimelineViewController::NRMicroGroupTimelineViewController() = default;

NRMicroGroupTimelineViewController::~NRMicroGroupTimelineViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (timelineAdapter_ && timelineAdapter_->wqReqParam().wqId != 0) {
    // Our own registration only: weak_from_this is gone, so clear by a
    // stand-in that matches nothing but a dead registration.
    facade()->removeWQMessageEngine(timelineAdapter_->wqReqParam(), nullptr);
  }
  if (emptyTwiwtterView_) emptyTwiwtterView_->removeFromSuperview();
  if (timelineView_) timelineView_->setNrDelegate(nullptr);
}

std::shared_ptr<NRWQGroupMsgManagerReportDelegate> NRMicroGroupTimelineViewController::self() {
  return std::dynamic_pointer_cast<NRWQGroupMsgManagerReportDelegate>(shared_from_this());
}

void NRMicroGroupTimelineViewController::setupViewAndModel() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRMicroGroupTimelineViewController> weak =
      std::static_pointer_cast<NRMicroGroupTimelineViewController>(shared_from_this());
  const void* owner = this;
  center.addObserver(owner, kGroupChangedNotification, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->peltoGroupChanged(n);
  });
  center.addObserver(owner, kDeleteNotification, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->onDeleteMgTimelineNotification(n);
  });
  center.addObserver(owner, kEngineReleasedNotification, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->engineReleased(n);
  });
  // A row's comment count changed (an answered comment page): its row
  // shows the new count.
  center.addObserver(owner, kNotificationForWQMsgCountChanged, [weak](const pf::core::Notification& n) {
    auto c = weak.lock();
    if (c && c->timelineAdapter_->relayoutMsgId(n.object.toInt64())) c->timelineView_->reloadData();
  });

  // The group's list changed under another screen showing it (the group's
  // profile paged it): the rows follow, the selected one on its message.
  center.addObserver(owner, kNotificationForWQMsgListChanged, [weak](const pf::core::Notification& n) {
    auto c = weak.lock();
    if (!c) return;
    const auto wqId = c->timelineAdapter_->wqReqParam().wqId;
    if (wqId != 0 && n.object.toInt64() == wqId) c->timelineView_->reloadDataKeepingSelectedMessage(*c->timelineAdapter_);
  });

  timelineAdapter_ = NRMicroGroupTimelineAdapter::initWithMsgType(0, delegate());
  timelineAdapter_->setReporter(self());
  timelineView_ = NRBasePageView::initWithFrame(pf::gfx::Rect(0, 0, kWidth, 0), 6, 0, 8);
  timelineView_->setContainerView(timelineView_);
  timelineView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  timelineView_->setNrDelegate(timelineAdapter_);
  timelineView_->setTableViewDataSource(timelineAdapter_);
  timelineView_->setCaptureScrollFlag(true);
  setView(timelineView_);

  emptyTwiwtterView_ = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, kWidth, 0));
  emptyTwiwtterView_->setBackgroundColor(pf::gfx::Color::clear());
  emptyTwiwtterView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  timelineView_->addSubview(emptyTwiwtterView_);
}

bool NRMicroGroupTimelineViewController::isCovered() const {
  return emptyTwiwtterView_ && emptyTwiwtterView_->superview().get() == timelineView_.get();
}

void NRMicroGroupTimelineViewController::peltoGroupChanged(const pf::core::Notification& notification) {
  auto info = notification.userInfo[kGroupInfoKey].objectAs<NRDataWQSmpInf>();
  if (!info) return;
  auto me = self();
  if (timelineAdapter_->wqReqParam().wqId != 0) facade()->removeWQMessageEngine(timelineAdapter_->wqReqParam(), me);
  if (!isCovered()) {
    emptyTwiwtterView_->setFrame(pf::gfx::Rect(0, 0, timelineView_->bounds().size.width,
                                               timelineView_->bounds().size.height));
    timelineView_->addSubview(emptyTwiwtterView_);
  }
  _STWQReqParam key;
  key.wqType = info->wqType();
  key.wqId = info->wqId();
  timelineAdapter_->setWqReqParam(key);
  facade()->setWQMessageEngine(key, me);
  facade()->setWQMessageEngine(key, info);
  timelineView_->resetToDefault();
  timelineView_->setCaptureScrollFlag(true);
  timelineView_->startRefresh();
}

void NRMicroGroupTimelineViewController::engineReleased(const pf::core::Notification& notification) {
  const auto& key = timelineAdapter_->wqReqParam();
  if (key.wqId == 0 || notification.object.toInt64() != key.wqId) return;
  facade()->setWQMessageEngine(key, self());
  // The engine's list may have changed while the group's profile held it (a
  // message the user posted there): the rows follow it now.
  timelineView_->reloadData();
}

// The selected row stays on its own message when another leaves the list.
void NRMicroGroupTimelineViewController::onDeleteMgTimelineNotification(const pf::core::Notification&) {
  timelineView_->reloadDataKeepingSelectedMessage(*timelineAdapter_);
}

void NRMicroGroupTimelineViewController::willAnimateRotationToInterfaceOrientation(int orientation, double) {
  timelineView_->willRotateToInterfaceOrientation(orientation);
}

void NRMicroGroupTimelineViewController::showFailureTip(std::int32_t errCode) {
  const char* key = errCode == -10001 ? "str_net_error_retry" : "str_data_load_error";
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(pf::core::Bundle::mainBundle()->localizedStringForKey(key));
}

void NRMicroGroupTimelineViewController::refreshDataFinish(std::int8_t hasMore, std::int32_t errCode,
                                                           std::int32_t retCount, std::int32_t,
                                                           const pf::core::ObjectRef& context) {
  emptyTwiwtterView_->removeFromSuperview();
  timelineView_->refreshDataFinish(hasMore != 0, errCode, retCount, context);
  if (errCode == 0) {
    pf::core::Dictionary info;
    info[kClearNewMsgGroupIdKey] = pf::core::Value(static_cast<std::int64_t>(timelineAdapter_->wqReqParam().wqId));
    pf::core::NotificationCenter::defaultCenter().post(kClearGroupNewMsgNotification, pf::core::Value(),
                                                       pf::core::Value(std::move(info)));
  }
}

void NRMicroGroupTimelineViewController::getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode,
                                                           std::int32_t retCount, std::int32_t,
                                                           const pf::core::ObjectRef& context) {
  timelineView_->getMoreDataFinish(hasMore != 0, errCode, retCount, context);
}

void NRMicroGroupTimelineViewController::systemError(std::int32_t errCode) {
  emptyTwiwtterView_->removeFromSuperview();
  showFailureTip(errCode);
  timelineView_->onRefreshFinishWithError();
  timelineView_->reloadData();
}

// A message the user just posted was put on top: a reader scrolled down keeps
// his rows in place; at the top of the list the new row shows.
void NRMicroGroupTimelineViewController::dataSourceNeedReload(std::int32_t cellHeight) {
  const bool atTop = timelineView_->getContentOffset().y <= 0;
  timelineView_->reloadData();
  if (cellHeight != 0 && !atTop) timelineView_->scrollWithOffset(cellHeight, false);
}
