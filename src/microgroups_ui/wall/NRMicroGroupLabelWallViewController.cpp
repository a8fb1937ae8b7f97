/*
 * Loads the list of groups, shows it on a label wall and tells the rest of the program which group
 * is chosen. setupViewAndModel has to run first, because it creates the wall the other methods
 * draw on and registers for answers. A refresh asked of the facade comes back through one of two
 * delegate callbacks, success or failure, and both end the waiting state. isRefresh_ carries the
 * wish to keep the selection from the request to its answer, and loadFailed_ lets a later call try
 * again.
 */
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"

#include "app_shell/NRTipsView.h"
#include "foundation/GroupRecords.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"

namespace {

using nrfacade::facade;

// A null list gives an empty vector and null entries are dropped, so callers may use each group
// without a check.
std::vector<std::shared_ptr<NRDataWQSmpInf>> plain(const NRList<std::shared_ptr<NRDataWQSmpInf>>& list) {
  std::vector<std::shared_ptr<NRDataWQSmpInf>> out;
  if (list)
    for (const auto& g : *list)
      if (g) out.push_back(g);
  return out;
}

}  // namespace

NRMicroGroupLabelWallViewController::NRMicroGroupLabelWallViewController() = default;

NRMicroGroupLabelWallViewController::~NRMicroGroupLabelWallViewController() {
  // Observers were registered under this address as a raw pointer, so they are removed before the
  // address can belong to another object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The manager's registration was ours; an expired one is cleared.
  facade()->wqGroupListManagerRemoveDelegate(nullptr);
  if (auto poller = NRWQNewMsgController::shareInstance()) poller->stopTimer();
  NRWQNewMsgController::releaseIntance();
}

void NRMicroGroupLabelWallViewController::setupViewAndModel() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // shared_from_this needs an owning shared_ptr, so this work cannot move into the constructor.
  // The observers hold the weak pointer and do not keep the controller alive.
  std::weak_ptr<NRMicroGroupLabelWallViewController> weak =
      std::static_pointer_cast<NRMicroGroupLabelWallViewController>(shared_from_this());
  const void* owner = this;
  center.addObserver(owner, "NotificationForPeltoGroupNewGroupMsg", [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->refreshNewMsgCount();
  });
  center.addObserver(owner, "NotificationForPeltoGroupClearGroupNewMsg", [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->setCurrentGroupNewMsgCount(n);
  });
  center.addObserver(owner, NRMicroGroupLabelWallView::kSaveListNotification, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->saveGroupListToCache(n);
  });
  // Set before the refresh is requested, so that the answer finds a receiver.
  facade()->wqGroupListManagerSetDelegate(
      std::dynamic_pointer_cast<NRWQGroupListManagerDelegate>(shared_from_this()));
  groupNameList_.clear();
  labelWallView_ = NRMicroGroupLabelWallView::initWithFrame(pf::gfx::Rect(0, 0, 480, 97));
  // The stored groups are held but not drawn yet. They reach the wall if the request fails.
  groupNameList_ = plain(facade()->wqGroupListManagerLoadGroupListFromCache());
  facade()->wqGroupListManagerRefreshGroupList();
  labelWallView_->loadWaitingToRefreshView();
  // The first load has no earlier selection to keep, so groupToSelect will take the first group.
  isRefresh_ = false;
}

void NRMicroGroupLabelWallViewController::startRefresh() {
  // Set before the request, because groupToSelect reads it when the answer arrives.
  isRefresh_ = true;
  facade()->wqGroupListManagerRefreshGroupList();
  labelWallView_->removeNoGroupLabel();
  labelWallView_->loadWaitingToRefreshView();
}

void NRMicroGroupLabelWallViewController::startRefreshIfLoadFailed() {
  // A refresh still under way blocks a second request. loadFailed_ itself stays set until a load
  // succeeds.
  if (loadFailed_ && !isRefresh_) startRefresh();
}

// Uses up the refresh flag and picks the record to select. Matching goes by wqId and returns the
// record from the new list: with 7 selected and a list of 3, 7 the result is the new 7, but with a
// list of 3, 5 it falls back to 3. An empty list gives null.
std::shared_ptr<NRDataWQSmpInf> NRMicroGroupLabelWallViewController::groupToSelect(
    const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list) {
  std::shared_ptr<NRDataWQSmpInf> selected = isRefresh_ ? labelWallView_->currentSelectedDataWQSmpInf() : nullptr;
  isRefresh_ = false;
  if (selected) {
    for (const auto& g : list)
      if (g->wqId() == selected->wqId()) return g;
  }
  return list.empty() ? nullptr : list.front();
}

void NRMicroGroupLabelWallViewController::showList(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list,
                                                   const std::shared_ptr<NRDataWQSmpInf>& selected) {
  labelWallView_->removeWaitingToRefreshView();
  // The records go in before the selection, which is looked up among them by id.
  labelWallView_->setRecordList(list);
  if (selected) labelWallView_->setSelectedItemByGroupId(selected->wqId());
  if (selected) {
    pf::core::Dictionary info;
    info["KeyForPeltoGroupInfo"] = pf::core::Value(selected);
    // Posted after each load that shows a group, even when the same group stays selected.
    pf::core::NotificationCenter::defaultCenter().post("NotificationForPeltoGroupChanged", pf::core::Value(),
                                                       pf::core::Value(std::move(info)));
  }
}

void NRMicroGroupLabelWallViewController::showNoGroup() {
  labelWallView_->removeWaitingToRefreshView();
  pf::core::NotificationCenter::defaultCenter().post(kNoGroupDataNotification);
  labelWallView_->setRecordList({});
}

void NRMicroGroupLabelWallViewController::wqGroupListManagerDidRefreshGroupList(std::int8_t) {
  loadFailed_ = false;
  auto list = facade()->wqGroupListManagerGetGroupList();
  std::vector<std::shared_ptr<NRDataWQSmpInf>> fresh;
  for (const auto& g : list)
    if (g) fresh.push_back(g);
  if (!fresh.empty()) {
    groupNameList_ = fresh;
    // groupToSelect runs as an argument, so it reads the wall's old selection before showList
    // replaces the records.
    showList(fresh, groupToSelect(fresh));
    requestNewMsgCount();
    return;
  }
  // An empty fresh list ends the wait whether or not a stored list is held.
  groupNameList_.clear();
  isRefresh_ = false;
  showNoGroup();
}

void NRMicroGroupLabelWallViewController::wqGroupListManagerRequestFailedWithErrCode(std::int32_t errCode) {
  // A list that could not be loaded is said as such: the groups kept from
  // the last answer stay, and with none kept the wall does not claim that
  // the account is in no group.
  const std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(
      errCode == -10001 ? "str_net_error_retry" : "str_data_load_error");
  auto tips = NRTipsView::shareInstance();
  tips->showLoadFailedTips(text);
  loadFailed_ = true;
  if (groupNameList_.empty()) {
    // groupToSelect is not reached on this path. Left set, the flag would make
    // startRefreshIfLoadFailed refuse to retry.
    isRefresh_ = false;
    labelWallView_->removeWaitingToRefreshView();
    pf::core::NotificationCenter::defaultCenter().post(kNoGroupDataNotification);
    labelWallView_->showLoadFailure(text);
    return;
  }
  // Showing the kept groups again also takes the waiting view away.
  showList(groupNameList_, groupToSelect(groupNameList_));
}

void NRMicroGroupLabelWallViewController::requestNewMsgCount() {
  auto poller = NRWQNewMsgController::shareInstance();
  poller->observeNewMsgForWqList(facade()->wqGroupListManagerGetGroupList());
  poller->requestNewMsg();
  poller->startTimer();
}

void NRMicroGroupLabelWallViewController::refreshNewMsgCount() { labelWallView_->setNewMsgCount(); }

void NRMicroGroupLabelWallViewController::setCurrentGroupNewMsgCount(const pf::core::Notification& notification) {
  labelWallView_->setCurrentNewMsgCount(0, notification.userInfo["KeyForClearNewMsgGroupId"].toInt64());
}

void NRMicroGroupLabelWallViewController::saveGroupListToCache(const pf::core::Notification& notification) {
  const auto* array = notification.userInfo[NRMicroGroupLabelWallView::kSaveListKey].array();
  // Without an array nothing is saved, while an empty array does save an empty list.
  if (!array) return;
  auto groups = std::make_shared<std::vector<std::shared_ptr<NRDataWQSmpInf>>>();
  for (const auto& v : *array)
    if (auto g = v.objectAs<NRDataWQSmpInf>()) groups->push_back(g);
  facade()->wqGroupListManagerSaveGroupListToCache(groups);
}
