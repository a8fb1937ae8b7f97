#pragma once
// The topic page: the messages about one topic, with a head strip showing
// the topic's name, a button that starts a new post about it, a button that
// keeps or un-keeps the topic and a close button. A page of the right
// panel's view stack. It feeds its own list page (counts, heights and guest
// timeline rows from the topic list manager behind the logic facade) and
// hears the taps of its rows through a small forwarder.
//
// Every list and keep request carries this page's request context: a serial
// number of its own (never its address, which a later page could reuse), so
// the managers answer only this page and keep one list per page.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/YLView.h"
#include "logic/NRKeepTopicManagerProtocol.h"
#include "logic/NRTopicMsgListManagerProtocol.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageViewDelegate.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui
class NRBasePageView;
class NRCombineButton;
class NRDataAccount;
class NRDataTopic;
class NRMsgCellLayoutCache;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class NRTopicView : public YLView,
                    public NRBasePageViewDelegate,
                    public pf::ui::TableViewDataSource,
                    public NRTopicMsgListViewManagerDelegate,
                    public NRKeepTopicManagerDelegate {
 public:
  static constexpr const char* kMessageDidDeleteNotification = "kNotificationMessageDidDelete";
  static constexpr const char* kTopicDidSubscribeNotification = "kNotificationHotTopicDidSubscribe";
  static constexpr const char* kTopicNameKey = "kNotificationHotTopicDidSubscribeTopicNameKey";
  static constexpr const char* kTopicIdKey = "kNotificationHotTopicDidSubscribeTopicidKey";
  static constexpr const char* kSubscribedKey = "kNotificationHotTopicDidSubscribeSubscribedKey";
  static constexpr const char* kCellIdentifier = "cells";
  static constexpr double kStripHeight = 75;
  static constexpr double kCellWidth = 480;
  static constexpr unsigned kLayoutCapacity = 90;
  static constexpr std::int32_t kPageSize = 30;

  static std::shared_ptr<NRTopicView> topicViewWithTopicData(const std::shared_ptr<NRDataTopic>& topic);
  NRTopicView(const pf::gfx::Rect& frame, std::shared_ptr<NRDataTopic> topic);  // use topicViewWithTopicData
  ~NRTopicView() override;

  // Makes the right panel's topic pages (NRDetailKind::Topic) this page.
  static void registerWithPageFactory();
  // A name that begins with "#" loses that sign, one closing "#" when it
  // ends with one, and then the white space at either end; any other name stays as it is, and
  // so does a name that would be left empty.
  static std::string fixTopicName(const std::string& name);

  // ---- View stack hooks ----
  void viewShouldLoad() override;
  void viewShouldUnLoad() override;
  void layoutToInterfaceOrientation(int orientation) override;

  // ---- Page delegate ----
  std::uint64_t answeredOperations() const override;
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override {}
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void refreshLayoutCache() override;
  Record itemAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  Record refMsgSelectedRecord() override { return refMsgSelectedRecord_; }
  void clearSelectedRefMsgRecord() override;
  void didSelectedRefMsg(const Record& record, const std::shared_ptr<BaseTimelineCell>& cell) override;
  void didSelectRowAtIndexPath(unsigned row) override;

  // ---- Table data source ----
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

  // ---- Lists ----
  std::int64_t requestContextValue() const override { return contextValue_; }
  void topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) override;
  void topicMsgListViewManagerDidRefreshDataFailed(std::int32_t code) override;
  void topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) override;
  void topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) override;
  void keepTopicManagerOperationSucceed(const std::string& topicName, std::uint64_t topicId) override;
  void keepTopicManagerOperationFailed(std::int32_t code) override;

  // ---- Taps of the rows ----
  void nickClicked(const Record& record, const std::optional<std::string>& pelToId,
                   const std::optional<std::string>& nickName);
  void imageClicked(const Record& record, const std::optional<std::string>& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage);
  void videoImageClicked(const Record& record, const std::optional<std::string>& urlString);
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const std::optional<std::string>& accountId);
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell);

  // ---- Strip actions and notices ----
  void onReplyButtonCallBack();
  void onSubscribCallBack();
  void onCloseButtonCallBack();
  void updateSubscribStateAfterOtherPageDidChangeState(const pf::core::Notification& notification);
  void onMessageDidDelete(const pf::core::Notification& notification);
  void updateSubscribBtnState();

  // State (tests).
  const std::shared_ptr<NRDataTopic>& topicData() const { return topicData_; }
  const std::optional<std::string>& topicName() const { return topicName_; }
  bool isSubscribed() const { return isSubscribed_; }
  // Whether the user keeps the topic is known (a list answer or another
  // page's notice came); the keep button shows and takes taps only then.
  bool isSubscribeStateKnown() const { return subscribeStateKnown_; }
  bool isRequesting() const { return isRequesting_; }
  const std::shared_ptr<NRBasePageView>& tableView() const { return tableView_; }
  const std::shared_ptr<pf::ui::View>& tableViewHeadView() const { return tableViewHeadView_; }
  const std::shared_ptr<pf::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<NRCombineButton>& replyButton() const { return replyBtn_; }
  const std::shared_ptr<NRCombineButton>& subscribButton() const { return subscribBtn_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeBtn_; }
  const std::shared_ptr<NRMsgCellLayoutCache>& layoutCache() const { return layoutCache_; }
  std::shared_ptr<NRMsgItemViewProtocol> rowTaps() const;

 private:
  class RowTaps;

  void start();
  void setUpTableViewHeadView();
  std::shared_ptr<NRCombineButton> functionButtonWithTitle(const std::string& title, const char* image,
                                                           pf::gfx::Point position, void (NRTopicView::*action)());
  NRTopicMsgList records() const;
  Record recordAt(unsigned row) const;
  std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const Record& record) const;
  NRContextNumberRef context() const;
  void pushPage(const std::shared_ptr<YLView>& page);
  void openDetail(const Record& record);
  void observe();

  std::shared_ptr<NRDataTopic> topicData_;
  std::optional<std::string> topicName_;
  std::int64_t contextValue_;
  std::shared_ptr<RowTaps> rowTaps_;
  std::shared_ptr<NRBasePageView> tableView_;
  std::shared_ptr<pf::ui::View> tableViewHeadView_;
  std::shared_ptr<pf::ui::Label> nameLabel_;
  std::shared_ptr<NRCombineButton> replyBtn_;
  std::shared_ptr<NRCombineButton> subscribBtn_;
  std::shared_ptr<pf::ui::Button> closeBtn_;
  bool isSubscribed_ = false;
  bool subscribeStateKnown_ = false;
  bool isRequesting_ = false;
  bool refreshing_ = false;
  bool hasMore_ = true;
  std::shared_ptr<NRMsgCellLayoutCache> layoutCache_;
  Record refMsgSelectedRecord_;
  std::shared_ptr<BaseTimelineCell> refMsgSelectedCell_;
};
