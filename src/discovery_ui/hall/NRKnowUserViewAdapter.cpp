/*
 * Lists suggested users from the logic service and adds to each cell the reason for the
 * suggestion. The reasons come as one code per row in typeArray_, which the tab sets after each
 * successful load, so its order has to match the user list.
 */
#include "discovery_ui/NRKnowUserViewAdapter.h"

#include "profiles_accounts/NRFriendInfoCell.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"

std::vector<std::shared_ptr<NRDataSimpleAccount>> NRKnowUserViewAdapter::users() {
  return NRLogicService::shareService()->getKnownUserViewManagerGetDataSource();
}

void NRKnowUserViewAdapter::refreshDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getKnownUserViewManagerRefreshData("", kPageSize); }

void NRKnowUserViewAdapter::getMoreDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getKnownUserViewManagerGetMoreData(); }

const char* NRKnowUserViewAdapter::relationKey(std::int8_t type) {
  switch (type) {
    case 1:
      return "str_hall_KnowUser_jolo";
    case 2:
      return "str_hall_KnowUser_have_same_friend";
    case 4:
      return "str_hall_KnowUser_have_same_group";
    case 5:
      return "str_hall_KnowUser_in_one_city";
    case 6:
      return "str_hall_KnowUser_nearby";
    // Codes without a text of their own, such as 0 and 3, are shown as an automatic match.
    default:
      return "str_hall_KnowUser_auto_match";
  }
}

void NRKnowUserViewAdapter::setCellRelationDes(NRFriendInfoCell& cell, long row) {
  // Until the codes have arrived the cell's relation text is left untouched.
  if (!typeArray_) return;
  // A row past the bytes the answer carried reads as "no reason known".
  const std::int8_t type = row >= 0 && static_cast<std::size_t>(row) < typeArray_->size()
                               ? static_cast<std::int8_t>((*typeArray_)[static_cast<std::size_t>(row)])
                               : std::int8_t{0};
  // With 3 codes, row 5 reads as 0 and so gets the automatic-match text.
  cell.setRelationType(pf::core::Bundle::mainBundle()->localizedStringForKey(relationKey(type)));
}
