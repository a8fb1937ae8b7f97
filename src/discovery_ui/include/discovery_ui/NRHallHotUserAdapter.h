/*
 * Supplies just the account list and its two load requests; the base class derives row count, ids,
 * cells and selection from users(), using kCellIdentifier as the reuse identifier passed up.
 */
#pragma once
// The adapter of the hall's hot-user tab (account rows).

#include "discovery_ui/NRHallUserAdapter.h"

class NRHallHotUserAdapter : public NRHallUserAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallHotUserFriendCell";
  NRHallHotUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
      : NRHallUserAdapter(msgType, delegate, kCellIdentifier) {}
  std::vector<std::shared_ptr<NRDataSimpleAccount>> users() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
};
