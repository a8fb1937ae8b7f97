#pragma once
// The list of group messages that mention the user (key {0, 2, 0, 0, 0}).
// It is its engine's delegate from creation; its first refresh starts when
// the screen shows the page. A good first page posts
// "NotificationForPeltoGroupClearMentionedMsg". Main thread only.

#include <cstdint>
#include <memory>

#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups_ui/NRMicroGroupViewController.h"

class NRBasePageView;
class NRMicroGroupTimelineAdapter;

class NRMicroGroupMentionedViewController : public NRMicroGroupViewController,
                                            public NRWQGroupMsgManagerReportDelegate {
 public:
  static constexpr const char* kClearMentionedMsgNotification = "NotificationForPeltoGroupClearMentionedMsg";

  NRMicroGroupMentionedViewController();  // use initWithDelegate
  ~NRMicroGroupMentionedViewController() override;

  const std::shared_ptr<NRMicroGroupTimelineAdapter>& mentionedAdapter() const { return mentionedAdapter_; }
  const std::shared_ptr<NRBasePageView>& mentionedView() const { return mentionedView_; }

  void setupViewAndModel() override;
  void startRefresh();
  // Shown again: a list whose last load failed asks again.
  void viewWillLoad() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;

  void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void systemError(std::int32_t errCode) override;
  void dataSourceNeedReload(std::int32_t cellHeight) override;
  bool respondsToDataSourceNeedReload() const override { return true; }

 private:
  void messageDeleted();

  std::shared_ptr<NRMicroGroupTimelineAdapter> mentionedAdapter_;
  std::shared_ptr<NRBasePageView> mentionedView_;
};
