#pragma once
// NRChannelMsgListManager: the message lists of channels. Content type 0
// (the hall's channel tab) keeps one list for whichever channel is open;
// content type 4 (the picture-blog waterfall) keeps one list per channel for
// the whole process. Other content types have no list: their operations do
// nothing and their queries answer empty. Delegates are added per content
// type for 0 and per channel for 4; the other form does nothing. Main thread
// only.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "logic/NRChannelMsgListManagerProtocol.h"
#include "pf/core/Object.h"

class NRChannelMsgListHolder;

class NRChannelMsgListManager : public pf::core::Object, public NRChannelMsgListManagerProtocol {
 public:
  static constexpr std::uint8_t kSingleListContentType = 0;
  static constexpr std::uint8_t kPerChannelContentType = 4;

  static std::shared_ptr<NRChannelMsgListManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRChannelMsgListManager> setSharedManager(std::shared_ptr<NRChannelMsgListManager> manager);

  NRChannelMsgListManager();
  ~NRChannelMsgListManager() override;

  NR_CHANNEL_MSG_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  bool ChannelMsgListManagerMsgHasMore(std::int32_t channelId, std::uint8_t type);
  std::int32_t ChannelMsgListManagerGetTotalChannelCountWithChannelId(std::int32_t channelId, std::uint8_t type);
  void ChannelMsgListManagerCancelRequest(std::int32_t channelId, std::uint8_t type);

  // The list holder of the channel (null for a content type without lists).
  std::shared_ptr<NRChannelMsgListHolder> holderFor(std::int32_t channelId, std::uint8_t type);

 private:
  std::mutex lock_;
  std::shared_ptr<NRChannelMsgListHolder> singleList_;
  std::map<std::int32_t, std::shared_ptr<NRChannelMsgListHolder>> channelLists_;
};
