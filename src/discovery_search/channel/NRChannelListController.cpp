#include "discovery_search/NRChannelListController.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRChannelListManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"

namespace {

std::mutex sharedChannelListControllerMutex;
std::shared_ptr<NRChannelListController>& sharedChannelListControllerSlot() {
  static std::shared_ptr<NRChannelListController> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRChannelListController> NRChannelListController::shareInstance() {
  std::shared_ptr<NRChannelListController> made;
  {
    std::lock_guard<std::mutex> g(sharedChannelListControllerMutex);
    auto& slot = sharedChannelListControllerSlot();
    if (slot) return slot;
    slot = made = std::make_shared<NRChannelListController>();
  }
  // Outside the lock: joining the channel list may make its manager.
  made->start(made);
  return made;
}

std::shared_ptr<NRChannelListController> NRChannelListController::setSharedInstance(
    std::shared_ptr<NRChannelListController> controller) {
  std::lock_guard<std::mutex> g(sharedChannelListControllerMutex);
  return std::exchange(sharedChannelListControllerSlot(), std::move(controller));
}

NRChannelListController::NRChannelListController() = default;

NRChannelListController::~NRChannelListController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRChannelListController::start(const std::shared_ptr<NRChannelListController>& self) {
  std::weak_ptr<NRChannelListController> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForPictureBlogChannelListCleared,
      [weak](const pf::core::Notification&) {
        if (auto keeper = weak.lock()) keeper->saveChannelList();
      });
  NRLogicService::shareService()->ChannelListManagerAddDelegate(self, kContentType);
}

void NRChannelListController::queryChannelList() {
  querying_ = true;
  lastQueryFailed_ = false;
  NRLogicService::shareService()->ChannelListManagerLoadFirstPage(kContentType);
}

void NRChannelListController::queryChannelListIfFailed() {
  if (!lastQueryFailed_ || querying_) return;
  queryChannelList();
}

void NRChannelListController::ChannelListManagerFailedToLoadList() {
  // Another holder's load of the same list may fail too: only a query of
  // this keeper's own that did not end counts.
  if (!querying_) return;
  querying_ = false;
  lastQueryFailed_ = true;
}

void NRChannelListController::saveChannelList() {
  pf::core::Array ids;
  for (const auto& channel : NRLogicService::shareService()->ChannelListManagerGetChannelList(kContentType))
    if (channel) ids.emplace_back(channel->channelId());
  NRConfig::saveArrayData(ids, kPictureBlogChannelListKey, false);
}

void NRChannelListController::ChannelListManagerDidLoadFirstPage(std::int32_t) {
  NRLogicService::shareService()->ChannelListManagerLoadNextPage(kContentType);
}

void NRChannelListController::ChannelListManagerDidLoadNextPage(std::int32_t count) {
  // A list longer than two pages is paged to its end, so the comparison sees
  // every channel; a page that brought nothing ends the paging.
  if (count > 0 && NRChannelListManager::shareManager()->ChannelListManagerChannelHasMore(kContentType)) {
    NRLogicService::shareService()->ChannelListManagerLoadNextPage(kContentType);
    return;
  }
  querying_ = false;
}

void NRChannelListController::ChannelListManagerDidGetTotalList(std::int32_t) {
  querying_ = false;
  lastQueryFailed_ = false;
  // Until the picture-blog page was opened for this account nothing counts
  // as seen, and nothing is announced.
  const auto stored = NRConfig::getArrayDataForKey(kPictureBlogChannelListKey, false);
  if (!stored || stored->empty()) return;
  std::vector<std::int64_t> seen;
  for (const auto& value : *stored)
    if (value.kind() == pf::core::Value::Kind::Integer) seen.push_back(value.toInt64());
  for (const auto& channel : NRLogicService::shareService()->ChannelListManagerGetChannelList(kContentType)) {
    if (!channel) continue;
    if (std::find(seen.begin(), seen.end(), std::int64_t{channel->channelId()}) != seen.end()) continue;
    // Kept alive while the observers hear it.
    auto self = std::static_pointer_cast<NRChannelListController>(shared_from_this());
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPictureBlogChannelListChanged, self);
    return;
  }
}
