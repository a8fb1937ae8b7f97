/*
 * Sets out the contract between the hall's screens and its five list managers: one delegate class
 * and one macro list of operations for each, with the lists expanded at the end into abstract
 * interfaces. A screen sets its delegate, refreshes with a page size, asks for more, and reads the
 * rows back through the get-data-source operation, since the delegate calls bring no rows. The
 * lists look alike but differ in which calls and operations they have, so code written for one
 * does not carry over by renaming alone.
 */
#pragma once
// The discovery hall's list operations that screens reach through the logic
// facade (hot messages, hot topics, famous users, hot users and people the
// user may know), and the delegates that hear how they load. Every delegate
// operation is optional (the default does nothing).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"

// Only shared_ptr to these types is used here, so the record headers stay out of each screen that
// includes this one.
class NRDataMsgRecord;
class NRDataTopic;
class NRDataSimpleAccount;

using NRHallMsgList = std::vector<std::shared_ptr<NRDataMsgRecord>>;
using NRHallTopicList = std::vector<std::shared_ptr<NRDataTopic>>;
using NRHallUserList = std::vector<std::shared_ptr<NRDataSimpleAccount>>;

// The bodies are empty rather than pure, so an override with a misspelt name or a different
// parameter compiles and is simply not called; mark overrides with "override" to have the compiler
// catch it.
class NRGetHotDirectMsgViewManagerDelegate {
 public:
  virtual ~NRGetHotDirectMsgViewManagerDelegate() = default;
  virtual void getHotDirectMsgViewManagerWillBeginLoading() {}
  virtual void getHotDirectMsgViewManagerDidLoadNextPageDataSucceed() {}
  virtual void getHotDirectMsgViewManagerDidLoadNextPage() {}
  // Brings only a text, no code and no page, so a screen cannot branch on the kind of failure from
  // this call.
  virtual void getHotDirectMsgViewManagerDidLoadDataFailed(const std::string& text) {}
  // Kept apart from the response error below. NRHallListManager by default reports a reply without
  // a response record as a response error, so a screen should be ready to end its loading state in
  // either call.
  virtual void getHotDirectMsgViewManagerDidLoadDataNoResponse() {}
  virtual void getHotDirectMsgViewManagerDidLoadDataSucceedUpdateTime() {}
  virtual void getHotDirectMsgViewManagerDidLoadDataSucceed() {}
  // The flag arrives only through this call: the operations of this list have no getter for it, so
  // a screen that needs it later must keep it.
  virtual void getHotDirectMsgViewManagerDidLoadDataHasMore(bool hasMore) {}
  virtual void getHotDirectMsgViewManagerDidLoadDataResponseError() {}
};

// One object can be the delegate of several hall lists, because each method name carries its
// list's name and the overrides do not collide.
class NRGetHotTopicViewManagerDelegate {
 public:
  virtual ~NRGetHotTopicViewManagerDelegate() = default;
  virtual void getHotTopicViewManagerWillBeginLoading() {}
  virtual void getHotTopicViewManagerDidLoadNextPage() {}
  virtual void getHotTopicViewManagerDidLoadDataFailed(const std::string& text) {}
  virtual void getHotTopicViewManagerDidLoadDataNoResponse() {}
  virtual void getHotTopicViewManagerDidLoadDataSucceedUpdateTime() {}
  // The message delegate has no counterpart to this call; there, an empty list shows only in the
  // data source itself.
  virtual void getHotTopicViewManagerDidLoadDataSucceedButNoData() {}
  virtual void getHotTopicViewManagerDidLoadDataSucceed() {}
  virtual void getHotTopicViewManagerDidLoadDataHasMore(bool hasMore) {}
  virtual void getHotTopicViewManagerDidLoadDataResponseError() {}
};

// Has the widest set of success calls of the five delegates, including one for no data and one
// that carries a page.
class NRGetFamousUserViewManagerDelegate {
 public:
  virtual ~NRGetFamousUserViewManagerDelegate() = default;
  virtual void getFamousUserViewManagerDidLoadDataHasMore(bool hasMore) {}
  virtual void getFamousUserViewManagerDidLoadDataResponseError() {}
  virtual void getFamousUserViewManagerWillBeginLoading() {}
  virtual void getFamousUserViewManagerDidLoadNextPage() {}
  virtual void getFamousUserViewManagerDidLoadDataFailed(const std::string& text) {}
  virtual void getFamousUserViewManagerDidLoadDataNoResponse() {}
  virtual void getFamousUserViewManagerDidLoadDataSucceedNoData() {}
  virtual void getFamousUserViewManagerDidLoadDataSucceedAnd() {}
  // Only this list's success call carries a page, which lets a screen tell a refresh from a
  // further page without keeping its own count. NRHallListManager counts from 1, so after page 2
  // has arrived its default get-more asks for page 3.
  virtual void getFamousUserViewManagerDidLoadDataSucceed(std::int32_t page) {}
  virtual void getFamousUserViewManagerWillLoadData() {}
};

// Has no has-more call, and the matching operations offer no getter either, so a screen is not
// told directly whether another page exists.
class NRGetHotUserViewManagerDelegate {
 public:
  virtual ~NRGetHotUserViewManagerDelegate() = default;
  virtual void getHotUserViewManagerDidLoadDataResponseError() {}
  virtual void getHotUserViewManagerWillBeginLoading() {}
  virtual void getHotUserViewManagerDidLoadNextPage() {}
  virtual void getHotUserViewManagerDidLoadDataFailed(const std::string& text) {}
  virtual void getHotUserViewManagerDidLoadDataNoResponse() {}
  // Lets a screen show its empty state without fetching and counting the rows first.
  virtual void getHotUserViewManagerDidLoadDataSucceedNoData() {}
  virtual void getHotUserViewManagerDidLoadDataSucceed() {}
};

// Has the same set of calls as the hot-user delegate, has-more being absent here too; a change to
// one probably concerns the other.
class NRGetKnownUserViewManagerDelegate {
 public:
  virtual ~NRGetKnownUserViewManagerDelegate() = default;
  virtual void getKnownUserViewManagerDidLoadDataResponseError() {}
  virtual void getKnownUserViewManagerWillBeginLoading() {}
  virtual void getKnownUserViewManagerDidLoadNextPage() {}
  virtual void getKnownUserViewManagerDidLoadDataFailed(const std::string& text) {}
  virtual void getKnownUserViewManagerDidLoadDataNoResponse() {}
  virtual void getKnownUserViewManagerDidLoadDataSucceedNoData() {}
  virtual void getKnownUserViewManagerDidLoadDataSucceed() {}
};

// (result, operation, parameters, call on the manager X)
#define NR_GET_KNOWN_USER_VIEW_MANAGER_PROTOCOL(OP, X)                                                        \
  OP(void, getKnownUserViewManagerRemoveAllData, (), X->getKnownUserViewManagerRemoveAllData())               \
  OP(void, getKnownUserViewManagerCancelNetWorkRequest, (), X->getKnownUserViewManagerCancelNetWorkRequest()) \
  OP(void, getKnownUserViewManagerSetDelegate, (const std::shared_ptr<NRGetKnownUserViewManagerDelegate>& d), \
     X->getKnownUserViewManagerSetDelegate(d))                                                                \
  OP(std::optional<pf::core::Bytes>, getKnownUserViewManagerDatatype, (), X->getKnownUserViewManagerDatatype()) \
  OP(NRHallUserList, getKnownUserViewManagerGetDataSource, (), X->getKnownUserViewManagerGetDataSource())     \
  OP(void, getKnownUserViewManagerGetMoreData, (), X->getKnownUserViewManagerGetMoreData())                   \
  OP(void, getKnownUserViewManagerRefreshData, (const std::string& word, std::int32_t pageSize),             \
     X->getKnownUserViewManagerRefreshData(word, pageSize))

// Parameters stay inside their own parentheses so that the comma in "(const std::string& word,
// std::int32_t pageSize)" does not split the macro argument in two. The known-user list has the
// same operations plus the datatype getter.
#define NR_GET_HOT_USER_VIEW_MANAGER_PROTOCOL(OP, X)                                                          \
  OP(void, getHotUserViewManagerRemoveAllData, (), X->getHotUserViewManagerRemoveAllData())                   \
  OP(void, getHotUserViewManagerCancelNetWorkRequest, (), X->getHotUserViewManagerCancelNetWorkRequest())     \
  OP(void, getHotUserViewManagerSetDelegate, (const std::shared_ptr<NRGetHotUserViewManagerDelegate>& d),     \
     X->getHotUserViewManagerSetDelegate(d))                                                                  \
  OP(NRHallUserList, getHotUserViewManagerGetDataSource, (), X->getHotUserViewManagerGetDataSource())         \
  OP(void, getHotUserViewManagerGetMoreData, (), X->getHotUserViewManagerGetMoreData())                       \
  OP(void, getHotUserViewManagerRefreshData, (const std::string& word, std::int32_t pageSize),               \
     X->getHotUserViewManagerRefreshData(word, pageSize))

// Has no remove-all operation, unlike the hot-user and known-user lists, so a screen cannot empty
// this list through the interface.
#define NR_GET_FAMOUS_USER_VIEW_MANAGER_PROTOCOL(OP, X)                                                       \
  OP(void, getFamousUserViewManagerCancelNetWorkRequest, (), X->getFamousUserViewManagerCancelNetWorkRequest()) \
  OP(void, getFamousUserViewManagerSetDelegate, (const std::shared_ptr<NRGetFamousUserViewManagerDelegate>& d), \
     X->getFamousUserViewManagerSetDelegate(d))                                                               \
  OP(NRHallUserList, getFamousUserViewManagerGetDataSource, (), X->getFamousUserViewManagerGetDataSource())   \
  OP(void, getFamousUserViewManagerGetMoreData, (), X->getFamousUserViewManagerGetMoreData())                 \
  OP(void, getFamousUserViewManagerRefreshData, (const std::string& word, std::int32_t pageSize),            \
     X->getFamousUserViewManagerRefreshData(word, pageSize))

// Refresh takes only a page size: the lists of messages and topics have no word to choose by,
// while the three lists of users do. Get-more takes no arguments in any of the lists, so the
// manager has to keep what the refresh was given.
#define NR_GET_HOT_DIRECT_MSG_VIEW_MANAGER_PROTOCOL(OP, X)                                                    \
  OP(void, getHotDirectMsgViewManagerCancelNetWorkRequest, (), X->getHotDirectMsgViewManagerCancelNetWorkRequest()) \
  OP(void, getHotDirectMsgViewManagerSetDelegate,                                                             \
     (const std::shared_ptr<NRGetHotDirectMsgViewManagerDelegate>& d), X->getHotDirectMsgViewManagerSetDelegate(d)) \
  OP(NRHallMsgList, getHotDirectMsgViewManagerGetDataSource, (), X->getHotDirectMsgViewManagerGetDataSource()) \
  OP(void, getHotDirectMsgViewManagerGetMoreData, (), X->getHotDirectMsgViewManagerGetMoreData())             \
  OP(void, getHotDirectMsgViewManagerRefreshData, (std::int32_t pageSize),                                   \
     X->getHotDirectMsgViewManagerRefreshData(pageSize))

// The delegate is set, not added, so this interface has room for one listener at a time, unlike
// the add and remove pair of the nearby-user list. The data source is returned by value: a screen
// must fetch it again after a load to see new rows.
#define NR_GET_HOT_TOPIC_VIEW_MANAGER_PROTOCOL(OP, X)                                                         \
  OP(void, getHotTopicViewManagerCancelNetWorkRequest, (), X->getHotTopicViewManagerCancelNetWorkRequest())   \
  OP(void, getHotTopicViewManagerSetDelegate, (const std::shared_ptr<NRGetHotTopicViewManagerDelegate>& d),   \
     X->getHotTopicViewManagerSetDelegate(d))                                                                 \
  OP(NRHallTopicList, getHotTopicViewManagerGetDataSource, (), X->getHotTopicViewManagerGetDataSource())      \
  OP(void, getHotTopicViewManagerGetMoreData, (), X->getHotTopicViewManagerGetMoreData())                     \
  OP(void, getHotTopicViewManagerRefreshData, (std::int32_t pageSize), X->getHotTopicViewManagerRefreshData(pageSize))

// OPERATIONS receives the bare name of a list macro. Without a following parenthesis that name is
// not expanded as an argument; it expands only once the body puts "(NR_LOGIC_PURE, ~)" after it.
// The "~" is a filler for X, as a pure declaration makes no call. The body ends in "};", so the
// uses below take no semicolon.
#define NR_HALL_PROTOCOL_CLASS(Name, OPERATIONS) \
  class Name {                                   \
   public:                                       \
    virtual ~Name() = default;                   \
    OPERATIONS(NR_LOGIC_PURE, ~)                 \
  };
// Each use pairs a class with its own operation list, and a mismatched pair would still compile
// here and fail only where a manager overrides it. The helper is undefined after the last use,
// while the operation lists stay defined, since implementing classes and forwarding code need to
// expand them again.
NR_HALL_PROTOCOL_CLASS(NRGetKnownUserViewManagerProtocol, NR_GET_KNOWN_USER_VIEW_MANAGER_PROTOCOL)
NR_HALL_PROTOCOL_CLASS(NRGetHotUserViewManagerProtocol, NR_GET_HOT_USER_VIEW_MANAGER_PROTOCOL)
NR_HALL_PROTOCOL_CLASS(NRGetFamousUserViewManagerProtocol, NR_GET_FAMOUS_USER_VIEW_MANAGER_PROTOCOL)
NR_HALL_PROTOCOL_CLASS(NRGetHotDirectMsgViewManagerProtocol, NR_GET_HOT_DIRECT_MSG_VIEW_MANAGER_PROTOCOL)
NR_HALL_PROTOCOL_CLASS(NRGetHotTopicViewManagerProtocol, NR_GET_HOT_TOPIC_VIEW_MANAGER_PROTOCOL)
#undef NR_HALL_PROTOCOL_CLASS
