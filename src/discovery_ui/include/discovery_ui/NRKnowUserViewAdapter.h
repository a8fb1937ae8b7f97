#pragma once
// The adapter of the hall's people-you-may-know tab (account rows).

#include <optional>

#include "discovery_ui/NRHallUserAdapter.h"
#include "pf/core/Value.h"

class NRKnowUserViewAdapter : public NRHallUserAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallKnowUserCell";
  NRKnowUserViewAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
      : NRHallUserAdapter(msgType, delegate, kCellIdentifier) {}
  std::vector<std::shared_ptr<NRDataSimpleAccount>> users() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;

  // One relation byte per account of the list, in list order (absent: none).
  const std::optional<pf::core::Bytes>& typeArray() const { return typeArray_; }
  void setTypeArray(std::optional<pf::core::Bytes> types) { typeArray_ = std::move(types); }
  // The relation text of the row's byte on the cell; a row without a byte
  // gets the automatic-match text.
  void setCellRelationDes(NRFriendInfoCell& cell, long row);
  // The localized key of a relation byte.
  static const char* relationKey(std::int8_t type);

 protected:
  void decorateCell(NRFriendInfoCell& cell, long row) override { setCellRelationDes(cell, row); }

 private:
  std::optional<pf::core::Bytes> typeArray_;
};
