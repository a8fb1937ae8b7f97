#pragma once
// The label wall's controller: loads the stored group list, asks the
// group-list manager (through the logic facade) for a fresh one, rebuilds
// the wall and announces the selected group, starts the new-message poller
// after every non-empty fresh list and keeps the badges and the stored order
// up to date. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "microgroups/NRWQGroupListProtocols.h"
#include "microgroups_ui/NRMicroGroupViewController.h"

namespace pf::core {
struct Notification;
}
class NRDataWQSmpInf;
class NRMicroGroupLabelWallView;

class NRMicroGroupLabelWallViewController : public NRMicroGroupViewController, public NRWQGroupListManagerDelegate {
 public:
  static constexpr const char* kNoGroupDataNotification = "NotificationForPeltoNoGroupData";

  NRMicroGroupLabelWallViewController();  // use initWithDelegate
  ~NRMicroGroupLabelWallViewController() override;

  const std::shared_ptr<NRMicroGroupLabelWallView>& labelWallView() const { return labelWallView_; }
  const std::vector<std::shared_ptr<NRDataWQSmpInf>>& groupNameList() const { return groupNameList_; }
  void setGroupNameList(std::vector<std::shared_ptr<NRDataWQSmpInf>> list) { groupNameList_ = std::move(list); }
  bool isRefresh() const { return isRefresh_; }

  void setupViewAndModel() override;
  void startRefresh();
  // The wall shown again: a list whose last load failed (the service away)
  // is asked again.
  void startRefreshIfLoadFailed();
  bool loadFailed() const { return loadFailed_; }
  void wqGroupListManagerDidRefreshGroupList(std::int8_t hasNext) override;
  void wqGroupListManagerRequestFailedWithErrCode(std::int32_t errCode) override;
  void requestNewMsgCount();
  void refreshNewMsgCount();
  void setCurrentGroupNewMsgCount(const pf::core::Notification& notification);
  void saveGroupListToCache(const pf::core::Notification& notification);

 private:
  std::shared_ptr<NRDataWQSmpInf> groupToSelect(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list);
  void showList(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list, const std::shared_ptr<NRDataWQSmpInf>& selected);
  void showNoGroup();

  std::shared_ptr<NRMicroGroupLabelWallView> labelWallView_;
  std::vector<std::shared_ptr<NRDataWQSmpInf>> groupNameList_;
  bool isRefresh_ = false;
  bool loadFailed_ = false;
};
