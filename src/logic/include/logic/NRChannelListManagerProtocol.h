#pragma once
// The channel-list operations that screens reach through the logic facade,
// and the delegate that hears how the lists load.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataChannel;

// Every operation is optional (the default does nothing).
class NRChannelListManagerReportDelegate {
 public:
  virtual ~NRChannelListManagerReportDelegate() = default;
  // The stored list was read; `count` is the number of channels now held.
  virtual void ChannelListManagerLocalDataDidLoaded(std::int32_t count) {}
  virtual void ChannelListManagerFailedToLoadList() {}
  virtual void ChannelListManagerDidLoadNextPage(std::int32_t count) {}
  virtual void ChannelListManagerDidLoadFirstPage(std::int32_t count) {}
  // The list is complete; `count` channels.
  virtual void ChannelListManagerDidGetTotalList(std::int32_t count) {}
};

using NRChannelListDelegateRef = std::shared_ptr<NRChannelListManagerReportDelegate>;
using NRChannelList = std::vector<std::shared_ptr<NRDataChannel>>;

// (result, operation, parameters, call on the manager X)
#define NR_CHANNEL_LIST_MANAGER_PROTOCOL(OP, X)                                                           \
  OP(void, ChannelListManagerLoadChannelData, (std::uint8_t type), X->ChannelListManagerLoadChannelData(type)) \
  OP(void, ChannelListManagerRemoveDelegate, (const NRChannelListDelegateRef& delegate, std::uint8_t type), \
     X->ChannelListManagerRemoveDelegate(delegate, type))                                                 \
  OP(void, ChannelListManagerAddDelegate, (const NRChannelListDelegateRef& delegate, std::uint8_t type),   \
     X->ChannelListManagerAddDelegate(delegate, type))                                                    \
  OP(void, ChannelListManagerCleanup, (std::uint8_t type), X->ChannelListManagerCleanup(type))           \
  OP(NRChannelList, ChannelListManagerGetChannelList, (std::uint8_t type),                                \
     X->ChannelListManagerGetChannelList(type))                                                           \
  OP(void, ChannelListManagerLoadNextPage, (std::uint8_t type), X->ChannelListManagerLoadNextPage(type)) \
  OP(void, ChannelListManagerLoadFirstPage, (std::uint8_t type), X->ChannelListManagerLoadFirstPage(type))

class NRChannelListManagerProtocol {
 public:
  virtual ~NRChannelListManagerProtocol() = default;
  NR_CHANNEL_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
