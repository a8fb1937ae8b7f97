#pragma once
// The group timeline: the list of the group chosen on the label wall, under
// the wall and the group card. It follows "NotificationForPeltoGroupChanged"
// (moving its engine registration to the chosen group's key, covering the
// list until the first report and asking for a first page), turns the
// engine's reports into page updates and failure tips, and after a good
// first page posts "NotificationForPeltoGroupClearGroupNewMsg" with the
// group id. It is the delegate of exactly one engine, that of the shown
// group; when a group's profile page that borrowed the engine goes away, the
// timeline takes the registration back if it still shows that group.
// Main thread only.

#include <cstdint>
#include <memory>

#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups_ui/NRMicroGroupViewController.h"

namespace pf::core {
struct Notification;
}
class NRBasePageView;
class NRMicroGroupTimelineAdapter;

class NRMicroGroupTimelineViewController : public NRMicroGroupViewController,
                                           public NRWQGroupMsgManagerReportDelegate {
 public:
  static constexpr const char* kGroupChangedNotification = "NotificationForPeltoGroupChanged";
  static constexpr const char* kGroupInfoKey = "KeyForPeltoGroupInfo";
  static constexpr const char* kClearGroupNewMsgNotification = "NotificationForPeltoGroupClearGroupNewMsg";
  static constexpr const char* kClearNewMsgGroupIdKey = "KeyForClearNewMsgGroupId";
  static constexpr const char* kDeleteNotification = "kMsgDeleteCommonNotification";
  // Posted by a group's profile page when it gives up the group's engine;
  // the object is the group id.
  static constexpr const char* kEngineReleasedNotification = "kNRMicroGroupEngineReleased";
  static constexpr double kWidth = 480;

  NRMicroGroupTimelineViewController();  // use initWithDelegate
  ~NRMicroGroupTimelineViewController() override;

  const std::shared_ptr<NRMicroGroupTimelineAdapter>& timelineAdapter() const { return timelineAdapter_; }
  const std::shared_ptr<NRBasePageView>& timelineView() const { return timelineView_; }
  const std::shared_ptr<pf::ui::View>& emptyTwiwtterView() const { return emptyTwiwtterView_; }
  bool isCovered() const;

  void setupViewAndModel() override;
  void peltoGroupChanged(const pf::core::Notification& notification);
  void onDeleteMgTimelineNotification(const pf::core::Notification& notification);
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;

  void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void systemError(std::int32_t errCode) override;
  void dataSourceNeedReload(std::int32_t cellHeight) override;
  bool respondsToDataSourceNeedReload() const override { return true; }

  // The failure tip of the micro-group lists for a code.
  static void showFailureTip(std::int32_t errCode);

 private:
  std::shared_ptr<NRWQGroupMsgManagerReportDelegate> self();
  void engineReleased(const pf::core::Notification& notification);

  std::shared_ptr<NRMicroGroupTimelineAdapter> timelineAdapter_;
  std::shared_ptr<NRBasePageView> timelineView_;
  std::shared_ptr<pf::ui::View> emptyTwiwtterView_;
};
