#pragma once
// The account results of the search page: account rows without the
// follower count, 80 high, 50 a page, kept by the account search under the
// key kListKey.

#include <string>

#include "discovery_ui/NRHallUserAdapter.h"

class NRSearchUserAdapter : public NRHallUserAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRFriendInfoCell";
  static constexpr const char* kListKey = "kNRSearchUserAdapter";
  NRSearchUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);

  const std::string& searchUserWord() const { return word_; }
  void setSearchUserWord(std::string word) { word_ = std::move(word); }

  std::vector<std::shared_ptr<NRDataSimpleAccount>> users() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;

 protected:
  bool showsFansNum() const override { return false; }

 private:
  std::string word_;
};
