/*
 * Chooses the message list a call is meant for and passes the call on. One content type has a
 * single list shared by all channels, another has a list per channel id, and for other types there
 * is none. holderFor makes that choice and builds the holder on first use; callers that accept
 * arbitrary types must be ready for null from it. Loading, paging and reporting are done by the
 * holders.
 */
#include "logic/NRChannelMsgListManager.h"

#include <utility>

#include "logic/NRChannelMsgListHolder.h"

namespace {

std::mutex sharedChannelMsgListManagerMutex;
std::shared_ptr<NRChannelMsgListManager>& sharedChannelMsgListManagerSlot() {
  static std::shared_ptr<NRChannelMsgListManager> manager;
  return manager;
}

}  // namespace

// Creation happens under the mutex, so two threads asking at the same time get the same manager.
std::shared_ptr<NRChannelMsgListManager> NRChannelMsgListManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedChannelMsgListManagerMutex);
  if (!sharedChannelMsgListManagerSlot()) sharedChannelMsgListManagerSlot() = std::make_shared<NRChannelMsgListManager>();
  return sharedChannelMsgListManagerSlot();
}

std::shared_ptr<NRChannelMsgListManager> NRChannelMsgListManager::setSharedManager(
    std::shared_ptr<NRChannelMsgListManager> manager) {
  std::lock_guard<std::mutex> g(sharedChannelMsgListManagerMutex);
  // The previous manager goes back to the caller, and a null left in the slot makes shareManager
  // build a new one.
  return std::exchange(sharedChannelMsgListManagerSlot(), std::move(manager));
}

NRChannelMsgListManager::NRChannelMsgListManager() = default;
NRChannelMsgListManager::~NRChannelMsgListManager() = default;

std::shared_ptr<NRChannelMsgListHolder> NRChannelMsgListManager::holderFor(std::int32_t channelId,
                                                                           std::uint8_t type) {
  // Released before the holder is used, so a delegate may call the manager again from within a
  // report.
  std::lock_guard<std::mutex> g(lock_);
  if (type == kSingleListContentType) {
    // Built without a channel id: the holder then uses the id passed with each load.
    if (!singleList_) singleList_ = std::make_shared<NRChannelMsgListHolder>(type, std::nullopt);
    return singleList_;
  }
  // Tested before the map is touched, so an unsupported type does not leave an entry behind.
  if (type != kPerChannelContentType) return nullptr;
  auto& holder = channelLists_[channelId];
  if (!holder) holder = std::make_shared<NRChannelMsgListHolder>(type, channelId);
  return holder;
}

void NRChannelMsgListManager::ChannelMsgListManagerRemoveDelegate(const NRChannelMsgListDelegateRef& delegate,
                                                                  std::uint8_t type) {
  // The type test guarantees a holder, so the result is used without a null check. The 0 is only a
  // filler, as the shared list does not look at the channel id. Other types are ignored;
  // per-channel lists use the overload with a channel id.
  if (type == kSingleListContentType) holderFor(0, type)->removeDelegate(delegate);
}

void NRChannelMsgListManager::ChannelMsgListManagerAddDelegate(const NRChannelMsgListDelegateRef& delegate,
                                                               std::uint8_t type) {
  if (type == kSingleListContentType) holderFor(0, type)->addDelegate(delegate);
}

void NRChannelMsgListManager::ChannelMsgListManagerRemoveDelegate(const NRChannelMsgListDelegateRef& delegate,
                                                                  std::int32_t channelId, std::uint8_t type) {
  if (type == kPerChannelContentType) holderFor(channelId, type)->removeDelegate(delegate);
}

void NRChannelMsgListManager::ChannelMsgListManagerAddDelegate(const NRChannelMsgListDelegateRef& delegate,
                                                               std::int32_t channelId, std::uint8_t type) {
  // The counterpart for per-channel lists: the shared type is ignored here, so a delegate has to
  // be added and removed through the overload that fits its type.
  if (type == kPerChannelContentType) holderFor(channelId, type)->addDelegate(delegate);
}

void NRChannelMsgListManager::ChannelMsgListManagerCleanup(std::int32_t channelId, std::uint8_t type) {
  if (auto holder = holderFor(channelId, type)) holder->cleanup();
}

NRChannelMsgList NRChannelMsgListManager::ChannelMsgListManagerGetChannelMsgList(std::int32_t channelId,
                                                                                 std::uint8_t type) {
  auto holder = holderFor(channelId, type);
  // An unsupported type gives an empty list, the same as a list with nothing loaded.
  return holder ? holder->msgList() : NRChannelMsgList{};
}

void NRChannelMsgListManager::ChannelMsgListManagerLoadNextPageWithChannelId(std::int32_t channelId,
                                                                             std::uint8_t type) {
  // The id is passed on although it already chose the holder, because the shared list has no
  // channel of its own to fall back on.
  if (auto holder = holderFor(channelId, type)) holder->loadNextPage(channelId);
}

void NRChannelMsgListManager::ChannelMsgListManagerLoadFirstPageWithChannelId(std::int32_t channelId,
                                                                              std::uint8_t type) {
  if (auto holder = holderFor(channelId, type)) holder->loadFirstPage(channelId);
}

bool NRChannelMsgListManager::ChannelMsgListManagerMsgHasMore(std::int32_t channelId, std::uint8_t type) {
  auto holder = holderFor(channelId, type);
  return holder && holder->hasMore();
}

std::int32_t NRChannelMsgListManager::ChannelMsgListManagerGetTotalChannelCountWithChannelId(std::int32_t channelId,
                                                                                             std::uint8_t type) {
  auto holder = holderFor(channelId, type);
  // Not a pure getter: a holder without a known total sends a request for its first page. An
  // unsupported type gives 0 and sends nothing.
  return holder ? holder->totalCount(channelId) : 0;
}

void NRChannelMsgListManager::ChannelMsgListManagerCancelRequest(std::int32_t channelId, std::uint8_t type) {
  if (auto holder = holderFor(channelId, type)) holder->cancelRequest();
}
