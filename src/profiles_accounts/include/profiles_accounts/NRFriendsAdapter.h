#pragma once
// The followers (friend type 0) or followed accounts (friend type 1) of one
// account in a profile page's list: account rows (NRFriendInfoCell, 80 high,
// with the follower line) read by index from the follow or listen list
// manager behind the logic facade at every call; refresh and next page go
// to the same manager. The counter bar is the section head. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRDataSimpleAccount;
class NRFriendsAdapterDelegate;

class NRFriendsAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr double kRowHeight = 80;
  static constexpr const char* kCellIdentifier = "NRFriendCell";
  static constexpr const char* kClearPreSelectedNotification = "kNotificationClearPreSelectedState";

  static std::shared_ptr<NRFriendsAdapter> initWithMsgType(std::uint8_t msgType,
                                                           const std::shared_ptr<NRFriendsAdapterDelegate>& delegate,
                                                           const std::optional<std::string>& accountId,
                                                           int friendType);
  NRFriendsAdapter(std::uint8_t msgType, const std::shared_ptr<NRFriendsAdapterDelegate>& delegate,
                   const std::optional<std::string>& accountId, int friendType);
  ~NRFriendsAdapter() override;

  int friendType() const { return friendType_; }
  const std::optional<std::string>& accountId() const { return accountId_; }
  void setSectionHeadView(const std::shared_ptr<pf::ui::View>& view) { sectionHeadView_ = view; }
  const std::shared_ptr<pf::ui::View>& sectionHeadView() const { return sectionHeadView_; }
  std::shared_ptr<NRDataSimpleAccount> accountAt(long row);

  std::uint64_t answeredOperations() const override;
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override {}
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  Record itemAtIndexPath(const pf::ui::IndexPath& indexPath) override { return nullptr; }
  void didSelectRowAtIndexPath(unsigned row) override;
  double heightForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& table, long section) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;
  using NRBasePageViewAdapter::loadImageByDisplayCell;

 private:
  int count();

  int friendType_;
  std::optional<std::string> accountId_;
  std::weak_ptr<NRFriendsAdapterDelegate> friendsDelegate_;
  std::shared_ptr<pf::ui::View> sectionHeadView_;
};
