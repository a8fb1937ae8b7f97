#pragma once
// The member tab of a group's profile page: the group's members as the
// member manager holds them (through the logic facade; a member repeated in
// other letter case is held once), 80-point account rows with the follower
// count, refreshes and next pages of member type 0. A tapped member goes to
// the member delegate. Main thread only.

#include <cstdint>
#include <memory>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRDataSimpleAccount;

class NRMgMemberSelectDelegate {
 public:
  virtual ~NRMgMemberSelectDelegate();
  virtual void memberSelected(const std::shared_ptr<NRDataSimpleAccount>& member) = 0;
};

class NRMgMemberAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRMemberCell";
  static constexpr double kRowHeight = 80;
  static constexpr std::int32_t kMemberType = 0;

  static std::shared_ptr<NRMgMemberAdapter> initWithMsgType(std::uint8_t msgType,
                                                            const std::shared_ptr<NRMgMemberSelectDelegate>& delegate,
                                                            std::int64_t groupId);
  NRMgMemberAdapter(std::uint8_t msgType, const std::shared_ptr<NRMgMemberSelectDelegate>& delegate,
                    std::int64_t groupId);  // use initWithMsgType
  ~NRMgMemberAdapter() override;

  std::int64_t groupId() const { return groupId_; }
  std::shared_ptr<NRDataSimpleAccount> memberAt(long row) const;

  int getDataCountFromCore() override;
  bool isNeedShowPushbunner() override { return false; }
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override { return false; }
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void refreshLayoutCache() override {}
  std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  Record itemAtIndexPath(const pf::ui::IndexPath&) override { return nullptr; }
  void didSelectRowAtIndexPath(unsigned row) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;
  using NRBasePageViewAdapter::loadImageByDisplayCell;

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 private:
  std::int64_t groupId_;
  std::weak_ptr<NRMgMemberSelectDelegate> memberDelegate_;
};
