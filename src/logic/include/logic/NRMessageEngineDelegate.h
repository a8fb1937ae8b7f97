#pragma once
// What a timeline engine (and the private-message managers) tell the screen
// that shows their list. Every operation has an empty default, so a screen
// overrides only what it handles; a sender calls the delegate only while it
// is alive.
//
// dataSourceNeedReload is the one operation whose absence changes what the
// sender does (an engine lays the new row out only to learn the offset): a
// delegate that handles it also answers respondsToDataSourceNeedReload()
// with true.

#include <cstdint>

#include "pf/core/Object.h"

class NRMessageEngineDelegate {
 public:
  virtual ~NRMessageEngineDelegate() = default;

  // The command failed as a whole: the classified transport or server code,
  // the envelope's non-zero iRet, kNRCommonErrorCancelled (4) when every
  // request was cancelled, or -10005 when the reply said nothing.
  virtual void systemError(std::int32_t errCode) {}
  // A refresh (newest page) finished: has-more is always true, errCode is
  // the command's ret (0 success), retCount the number of new messages
  // merged (0 on failure), context the caller's context of the refresh.
  virtual void refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                 const pf::core::ObjectRef& context) {}
  // A private message was sent / deleted (private-message managers).
  virtual void sendMessageFinished(std::int32_t result) {}
  virtual void deleteMessageFinish(std::int32_t result) {}
  // The list changed outside a refresh or load-more; `offset` is the height
  // by which the visible content moved down (0 when none).
  virtual void dataSourceNeedReload(std::int32_t offset) {}
  virtual bool respondsToDataSourceNeedReload() const { return false; }
  // A load-more (next older page) finished: has-more is the reply's hasNext,
  // retCount the number of messages in the reply (0 on failure).
  virtual void getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                                 const pf::core::ObjectRef& context) {}
  // A write of a whole conversation's deletion (private-message list) the
  // store refused: `storeResult` says why (kNRStoreErrorFull when the disk is
  // full). `deleted`: the conversation is gone or going here, but the store
  // may still hold it (it may show again at the next start); otherwise the
  // deletion did not happen and the store may not hold the conversation as
  // it is now. A deletion told as not kept whose end is kept after all is
  // told again with kNRStoreOk (`deleted` true).
  virtual void conversationStoreResult(std::int32_t storeResult, bool deleted) {}
};

using NRMessageEngineDelegateRef = std::shared_ptr<NRMessageEngineDelegate>;
