#pragma once
// The profile page of one micro-group, a page of the right panel's view
// stack: the head (icon, name and number, lock, close), then one list whose
// header is the brief (announcement, introduction, the member and message
// tabs) and whose rows are the group's members or its messages. It asks for
// the group's details and fills the head and brief from them. The message
// tab reports through the group's message engine, which it borrows from the
// group timeline; the tab never pages before the details give it the key.
// When the page goes away it gives the engine up and posts
// "kNRMicroGroupEngineReleased" (object: the group id) so that the timeline
// can take it back. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/YLView.h"
#include "microgroups/NRWQGroupListProtocols.h"
#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups/STWQReqParam.h"
#include "microgroups_ui/NRMgMemberAdapter.h"
#include "microgroups_ui/NRMgProfileBriefView.h"
#include "microgroups_ui/NRMgProfileHeadView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class NRBasePageView;
class NRMgBroadcastAdapter;

class NRMicroGroupProfileRootView : public YLView,
                                    public NRMgProfileHeadProtocol,
                                    public NRMgProfileBriefProtocol,
                                    public NRMsgItemViewProtocol,
                                    public NRMgMemberSelectDelegate,
                                    public NRWQGroupInfoManagerDelegate,
                                    public NRWQGroupMemberManagerDelegate,
                                    public NRWQGroupMsgManagerReportDelegate {
 public:
  static constexpr const char* kDeleteNotification = "kMsgDeleteCommonNotification";
  static constexpr const char* kEngineReleasedNotification = "kNRMicroGroupEngineReleased";
  static constexpr int kMembers = 1;
  static constexpr int kBroadcasts = 2;
  static constexpr double kShadowOverlap = 17;

  static std::shared_ptr<NRMicroGroupProfileRootView> microGroupProfileViewWithGroupId(
      std::int64_t groupId, const std::optional<std::string>& groupName);
  NRMicroGroupProfileRootView(const pf::gfx::Rect& frame, std::int64_t groupId,
                              std::optional<std::string> groupName);  // use microGroupProfileViewWithGroupId
  ~NRMicroGroupProfileRootView() override;

  // Makes the right panel's micro-group profile pages this page.
  static void registerWithPageFactory();

  bool isNeedNavigationBar() const override { return false; }
  void viewShouldLoad() override;
  void layoutToInterfaceOrientation(int orientation) override;

  void switchProfileList(int listType);
  void refreshList();

  // ---- Head and brief ----
  void onMgProfileHeadButtonClicked() override;
  void onMgProfileHeadCloseClicked() override;
  void onSizeChanged() override;
  void onMemberClicked() override { switchProfileList(kMembers); }
  void onBroadcastClicked() override { switchProfileList(kBroadcasts); }

  // ---- Managers and engine ----
  void wqGroupInfoManagerDidGetGroupInfo(const std::shared_ptr<NRDataWQDtl>& info) override;
  bool respondsToDidGetGroupInfoRecord() const override { return true; }
  void wqGroupInfoManagerRequestFailedWithErrCode(std::int32_t errCode) override;
  void wqGroupMemberManagerDidRefresh(std::int8_t hasNext, std::int32_t total) override;
  void wqGroupMemberManagerDidGetMore(std::int8_t hasNext, std::int32_t total) override;
  void wqGroupMemberManagerRequestFailedWithErrCode(std::int32_t errCode) override;
  void refreshDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(std::int8_t hasMore, std::int32_t errCode, std::int32_t retCount, std::int32_t total,
                         const pf::core::ObjectRef& context) override;
  void systemError(std::int32_t errCode) override;
  void dataSourceNeedReload(std::int32_t cellHeight) override;
  bool respondsToDataSourceNeedReload() const override { return true; }
  void onDeleteMgMsgNotification(const pf::core::Notification& notification);
  void onGroupListChanged(const pf::core::Notification& notification);

  // ---- Taps in the list ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  void memberSelected(const std::shared_ptr<NRDataSimpleAccount>& member) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;

  // ---- Icon ----
  void requestFaceIcon(const std::optional<std::string>& url, int imageSize);
  void faceIconLoadFinish(const pf::core::Notification& notification);

  // State (tests).
  std::int64_t groupId() const { return groupId_; }
  const std::shared_ptr<NRDataWQDtl>& groupData() const { return groupData_; }
  bool hasGotProfile() const { return hasGotProfile_; }
  int curListType() const { return curListType_; }
  const std::shared_ptr<NRMgProfileHeadView>& profileHeadView() const { return profileHeadView_; }
  const std::shared_ptr<NRMgProfileBriefView>& profileBriefView() const { return profileBriefView_; }
  const std::shared_ptr<NRBasePageView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRMgMemberAdapter>& memberAdapter() const { return memberAdapter_; }
  const std::shared_ptr<NRMgBroadcastAdapter>& broadcastAdapter() const { return broadcastAdapter_; }
  const std::shared_ptr<const pf::gfx::Image>& faceIcon() const { return faceIcon_; }
  const std::optional<std::string>& faceIconRequestContext() const { return faceIconRequestContext_; }

 private:
  using NRWQGroupInfoManagerDelegate::wqGroupInfoManagerDidGetGroupInfo;
  void start();
  void failed();
  void askDetails();
  void cancelFaceIcon();
  void pushPage(const std::shared_ptr<YLView>& page);
  template <class T>
  std::shared_ptr<T> self() {
    return std::static_pointer_cast<T>(std::static_pointer_cast<NRMicroGroupProfileRootView>(shared_from_this()));
  }

  std::shared_ptr<NRDataWQDtl> groupData_;
  std::shared_ptr<const pf::gfx::Image> faceIcon_;
  std::int64_t groupId_;
  std::optional<std::string> groupName_;
  std::shared_ptr<NRMgProfileHeadView> profileHeadView_;
  std::shared_ptr<NRMgProfileBriefView> profileBriefView_;
  std::shared_ptr<NRBasePageView> tableView_;
  std::shared_ptr<NRMgMemberAdapter> memberAdapter_;
  std::shared_ptr<NRMgBroadcastAdapter> broadcastAdapter_;
  bool hasGotProfile_ = false;
  bool detailsAskQueued_ = false;
  int curListType_ = 0;
  std::optional<std::string> faceIconRequestContext_;
  // The engine key this page registered with (all zero until the message
  // tab is shown with the group's details).
  _STWQReqParam engineKey_;
};
