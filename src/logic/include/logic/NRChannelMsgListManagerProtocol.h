/*
 * Message lists here are addressed by a channel id together with a small type number, and one
 * macro table names each operation on them once. A class expands that table with an OP of its
 * choice, so declarations and forwarding calls come from the same rows and cannot drift apart. The
 * load operations return nothing; a screen registers a delegate first, asks for a page, and reads
 * the list with the getter once told.
 */
#pragma once
// The channel message-list operations that screens reach through the logic
// facade, and the delegate that hears how the lists load.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataMsgRecord;

// Every operation is optional (the default does nothing).
class NRChannelMsgListManagerReportDelegate {
 public:
  virtual ~NRChannelMsgListManagerReportDelegate() = default;
  // Carries neither the type nor the page that failed, so a delegate registered for several types
  // cannot tell them apart from the arguments.
  virtual void ChannelMsgListManagerFailedToLoadList(std::int32_t channelId) {}
  virtual void ChannelMsgListManagerDidLoadNextPage(std::int32_t count, bool hasMore, std::int32_t channelId) {}
  virtual void ChannelMsgListManagerDidLoadFirstPage(std::int32_t count, bool hasMore, std::int32_t channelId) {}
  // Both arguments are 32-bit integers, so swapping them compiles silently; the channel id comes
  // last, as in the other reports.
  virtual void ChannelMsgListManagerDidGetTotalList(std::int32_t total, std::int32_t channelId) {}
};

using NRChannelMsgListDelegateRef = std::shared_ptr<NRChannelMsgListManagerReportDelegate>;
using NRChannelMsgList = std::vector<std::shared_ptr<NRDataMsgRecord>>;

// (result, operation, parameters, call on the manager X)
#define NR_CHANNEL_MSG_LIST_MANAGER_PROTOCOL(OP, X)                                                            \
  OP(void, ChannelMsgListManagerRemoveDelegate, (const NRChannelMsgListDelegateRef& delegate, std::uint8_t type), \
     X->ChannelMsgListManagerRemoveDelegate(delegate, type))                                                   \
  OP(void, ChannelMsgListManagerAddDelegate, (const NRChannelMsgListDelegateRef& delegate, std::uint8_t type),    \
     X->ChannelMsgListManagerAddDelegate(delegate, type))                                                      \
  OP(void, ChannelMsgListManagerRemoveDelegate,                                                                \
     (const NRChannelMsgListDelegateRef& delegate, std::int32_t channelId, std::uint8_t type),                 \
     X->ChannelMsgListManagerRemoveDelegate(delegate, channelId, type))                                        \
  OP(void, ChannelMsgListManagerAddDelegate,                                                                   \
     (const NRChannelMsgListDelegateRef& delegate, std::int32_t channelId, std::uint8_t type),                 \
     X->ChannelMsgListManagerAddDelegate(delegate, channelId, type))                                           \
  OP(void, ChannelMsgListManagerCleanup, (std::int32_t channelId, std::uint8_t type),                          \
     X->ChannelMsgListManagerCleanup(channelId, type))                                                         \
  OP(NRChannelMsgList, ChannelMsgListManagerGetChannelMsgList, (std::int32_t channelId, std::uint8_t type),    \
     X->ChannelMsgListManagerGetChannelMsgList(channelId, type))                                               \
  OP(void, ChannelMsgListManagerLoadNextPageWithChannelId, (std::int32_t channelId, std::uint8_t type),        \
     X->ChannelMsgListManagerLoadNextPageWithChannelId(channelId, type))                                       \
  OP(void, ChannelMsgListManagerLoadFirstPageWithChannelId, (std::int32_t channelId, std::uint8_t type),       \
     X->ChannelMsgListManagerLoadFirstPageWithChannelId(channelId, type))

// The add and remove overloads differ only in argument count. Leaving out the type makes a channel
// id land in the 8-bit type: 300 would arrive as 44.
class NRChannelMsgListManagerProtocol {
 public:
  virtual ~NRChannelMsgListManagerProtocol() = default;
  // With ~ as X the call column is no valid expression, so the OP used here has to discard it.
  NR_CHANNEL_MSG_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
