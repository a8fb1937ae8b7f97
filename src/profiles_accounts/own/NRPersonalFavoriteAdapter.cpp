/*
 * Feeds a table with the kept messages held by the service's collect manager. No account id is
 * passed on any call, so the list is whatever that manager currently holds. Count and record
 * lookup read it afresh each time, while refresh asks for the first page and load-more for the
 * next one. A tap closes an open web view, tells the other lists and then goes to the base,
 * provided the row still exists.
 */
#include "profiles_accounts/NRPersonalFavoriteAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRPersonalFavoriteAdapter> NRPersonalFavoriteAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return std::make_shared<NRPersonalFavoriteAdapter>(msgType, delegate);
}

NRPersonalFavoriteAdapter::NRPersonalFavoriteAdapter(std::uint8_t msgType,
                                                     const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRBasePageViewAdapter(msgType, delegate) {}

NRPersonalFavoriteAdapter::~NRPersonalFavoriteAdapter() = default;

// The counter bar heads the list.
std::uint64_t NRPersonalFavoriteAdapter::answeredOperations() const {
  // The header operations are added to the base's set; without them a caller that asks first would
  // not fetch the bar or its height.
  return NRBasePageViewAdapter::answeredOperations() | kHeightForHeader | kViewForHeader;
}

int NRPersonalFavoriteAdapter::getDataCountFromCore() {
  return static_cast<int>(NRLogicService::shareService()->collectManagerGetCollectsList().size());
}

std::shared_ptr<NRDataMsgRecord> NRPersonalFavoriteAdapter::getDataMsgRecordByIndex(unsigned index) {
  const auto list = NRLogicService::shareService()->collectManagerGetCollectsList();
  // An index past the end gives null rather than reading outside the list: with 2 messages, index
  // 2 is already too far.
  return index < list.size() ? list[index] : nullptr;
}

void NRPersonalFavoriteAdapter::refreshDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->collectManagerRequestHomePageData();
}

void NRPersonalFavoriteAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->collectManagerRequestNextPageData();
}

void NRPersonalFavoriteAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // Called before the hint is set, so that the text for favourites is written last.
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("no_favorite_yet"));
}

void NRPersonalFavoriteAdapter::didSelectRowAtIndexPath(unsigned row) {
  closeWebViewIfExist();
  pf::core::NotificationCenter::defaultCenter().post(NRFriendsAdapter::kClearPreSelectedNotification,
                                                     pf::core::Value(shared_from_this()));
  // A message can be un-kept while its row is still drawn. Such a row ends here, after the web
  // view is closed and the other lists are told.
  if (static_cast<int>(row) >= getDataCountFromCore()) return;
  NRBasePageViewAdapter::didSelectRowAtIndexPath(row);
}

double NRPersonalFavoriteAdapter::heightForHeaderInSection(pf::ui::TableView&, long) {
  // Without a bar the header takes no room, which matches the null view returned below.
  return sectionHeadView_ ? sectionHeadView_->frame().size.height : 0;
}

std::shared_ptr<pf::ui::View> NRPersonalFavoriteAdapter::viewForHeaderInSection(pf::ui::TableView&, long) {
  return sectionHeadView_;
}
