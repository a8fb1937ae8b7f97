/*
 * Builds the search interfaces from macro tables, where each row gives a result type, an operation
 * name, a parenthesised parameter list and the call that carries it out on an instance X. The OP
 * passed in decides what the rows become, so an interface and an implementer that expand the same
 * table stay in step. Requests go in through these operations and outcomes come back through the
 * delegates, which carry only codes and flags; the records themselves are read with the
 * GetDataSource operations. The history table has no delegate.
 */
#pragma once
// The search operations that screens reach through the logic facade: message
// search (a general and a keyword list), topic search, account search (one
// list per key) and the local search history; and the delegates that hear
// how they went.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"

// Forward declarations suffice because the records are named only inside shared_ptr; code that
// reads their members needs the full definitions.
class NRDataMsgRecord;
class NRDataTopic;
class NRDataSimpleAccount;
class NRSearchHistoryInfo;

// Every operation is optional (the default does nothing). A failure without
// a server result carries the failure code (never 0).
class NRMsgResultManagerDelegate {
 public:
  virtual ~NRMsgResultManagerDelegate() = default;
  // The empty bodies make a mismatch silent: a handler whose name or parameter types differ from
  // these compiles but is not called, unless it is marked override.
  virtual void msgResultManagerDidFailRefreshData(std::int32_t ret) {}
  virtual void msgResultManagerDidFailLoadData(std::int32_t ret) {}
  virtual void msgResultManagerDidRefreshData(bool hasMore) {}
  virtual void msgResultManagerDidLoadData(bool hasMore) {}
  virtual void msgResultManagerWillBeginLoading() {}
  virtual void msgResultManagerDidLoadNextPage() {}
  virtual void msgResultManagerDidLoadDataNoResponse(std::int32_t code) {}
  // The topic and account delegates have no counterpart to this callback.
  virtual void msgResultManagerDidLoadDataResponseError(std::int32_t code) {}
};

class NRTopicResultManagerDelegate {
 public:
  virtual ~NRTopicResultManagerDelegate() = default;
  virtual void topicResultManagerDidFailRefreshData(std::int32_t ret) {}
  virtual void topicResultManagerDidFailLoadData(std::int32_t ret) {}
  virtual void topicResultManagerDidRefreshData(bool hasMore) {}
  virtual void topicResultManagerDidLoadData(bool hasMore) {}
  virtual void topicResultManagerWillBeginLoading() {}
  virtual void topicResultManagerDidLoadNextPage() {}
  virtual void topicResultManagerDidLoadDataNoResponse(std::int32_t code) {}
};

// No callback names its key, so an object registered for two keys cannot tell from the arguments
// which list is meant.
class NRAccountResultManagerDelegate {
 public:
  virtual ~NRAccountResultManagerDelegate() = default;
  virtual void accountResultManagerDidFailRefreshData(std::int32_t ret) {}
  virtual void accountResultManagerDidFailLoadData(std::int32_t ret) {}
  virtual void accountResultManagerDidRefreshData(bool hasMore) {}
  virtual void accountResultManagerDidLoadData(bool hasMore) {}
  virtual void accountResultManagerWillBeginLoading() {}
  virtual void accountResultManagerDidLoadNextPage() {}
  virtual void accountResultManagerDidLoadDataNoResponse(std::int32_t code) {}
};

using NRMsgResultDelegateRef = std::shared_ptr<NRMsgResultManagerDelegate>;
using NRTopicResultDelegateRef = std::shared_ptr<NRTopicResultManagerDelegate>;
using NRAccountResultDelegateRef = std::shared_ptr<NRAccountResultManagerDelegate>;
using NRMsgResultList = std::vector<std::shared_ptr<NRDataMsgRecord>>;
using NRTopicResultList = std::vector<std::shared_ptr<NRDataTopic>>;
using NRAccountResultList = std::vector<std::shared_ptr<NRDataSimpleAccount>>;
using NRSearchWordList = std::vector<std::string>;

// (result, operation, parameters, call on the general instance X)
#define NR_MSG_RESULT_MANAGER_PROTOCOL(OP, X)                                                       \
  OP(NRMsgResultList, msgResultManagerGetDataSource, (), X->msgResultManagerGetDataSource())       \
  OP(void, msgResultManagerSetDelegate, (const NRMsgResultDelegateRef& delegate),                  \
     X->msgResultManagerSetDelegate(delegate))                                                     \
  OP(void, msgResultManagerGetMoreData, (), X->msgResultManagerGetMoreData())                      \
  OP(void, msgResultManagerRefreshData, (const std::string& keyword), X->msgResultManagerRefreshData(keyword))

// (result, operation, parameters, call on the keyword instance X)
#define NR_MSG_RESULT_KEY_MANAGER_PROTOCOL(OP, X)                                                   \
  OP(NRMsgResultList, msgResultKeyManagerGetDataSource, (), X->msgResultManagerGetDataSource())    \
  OP(void, msgResultKeyManagerSetDelegate, (const NRMsgResultDelegateRef& delegate),               \
     X->msgResultManagerSetDelegate(delegate))                                                     \
  OP(void, msgResultKeyManagerGetMoreData, (), X->msgResultManagerGetMoreData())                   \
  OP(void, msgResultKeyManagerRefreshData, (const std::string& keyword), X->msgResultManagerRefreshData(keyword))

// The keyword is the text searched for and the key picks the list; both are strings, so swapping
// them in a refresh still compiles. Asking for more passes the key alone: after a refresh with
// keyword "tea" and key "a", the next request carries just "a", so the text has to be remembered
// behind X.
#define NR_ACCOUNT_RESULT_MANAGER_PROTOCOL(OP, X)                                                   \
  OP(NRAccountResultList, accountResultManagerGetDataSource, (const std::string& key),             \
     X->accountResultManagerGetDataSource(key))                                                    \
  OP(void, accountResultManagerSetDelegate, (const NRAccountResultDelegateRef& delegate, const std::string& key), \
     X->accountResultManagerSetDelegate(delegate, key))                                            \
  OP(void, accountResultManagerGetMoreData, (const std::string& key), X->accountResultManagerGetMoreData(key)) \
  OP(void, accountResultManagerRefreshData, (const std::string& keyword, const std::string& key),  \
     X->accountResultManagerRefreshData(keyword, key))

// A // comment inside a table would swallow the rows after it, because continued lines are joined
// before comments are removed.
#define NR_TOPIC_RESULT_MANAGER_PROTOCOL(OP, X)                                                     \
  OP(NRTopicResultList, topicResultManagerGetDataSource, (), X->topicResultManagerGetDataSource()) \
  OP(void, topicResultManagerSetDelegate, (const NRTopicResultDelegateRef& delegate),              \
     X->topicResultManagerSetDelegate(delegate))                                                   \
  OP(void, topicResultManagerGetMoreData, (), X->topicResultManagerGetMoreData())                  \
  OP(void, topicResultManagerRefreshData, (const std::string& keyword), X->topicResultManagerRefreshData(keyword))

// A result type must not hold a bare comma: std::map<A, B> would be split into two macro
// arguments, while parameter lists are protected by their parentheses. The word is optional, so
// "no word" stays distinct from an empty string.
#define NR_SEARCH_HISTORY_MANAGER_PROTOCOL(OP, X)                                                   \
  OP(void, deleteAllSearchHistory, (), X->deleteAllSearchHistory())                                \
  OP(void, deleteSearchHistoryWithWord, (const std::string& word), X->deleteSearchHistoryWithWord(word)) \
  OP(void, searchHistoryManagerAddRecent, (const std::shared_ptr<NRSearchHistoryInfo>& info),      \
     X->searchHistoryManagerAddRecent(info))                                                       \
  OP(void, searchHistoryManagerSetWord, (const std::optional<std::string>& word),                  \
     X->searchHistoryManagerSetWord(word))                                                         \
  OP(std::optional<std::string>, searchHistoryManagerGetWord, (), X->searchHistoryManagerGetWord()) \
  OP(NRSearchWordList, searchHistoryManagerGetDataSource, (), X->searchHistoryManagerGetDataSource())

class NRMsgResultManagerProtocol {
 public:
  virtual ~NRMsgResultManagerProtocol() = default;
  // The ~ only fills the place of X. It would give ~->msgResultManagerGetMoreData(), which is not
  // valid C++, so an OP used this way has to drop its fourth argument.
  NR_MSG_RESULT_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
// The separate operation names let one class inherit both message interfaces; with equal names a
// single override would serve both lists. The difference ends at the call:
// msgResultKeyManagerRefreshData("tea") runs X->msgResultManagerRefreshData("tea").
class NRMsgResultKeyManagerProtocol {
 public:
  virtual ~NRMsgResultKeyManagerProtocol() = default;
  NR_MSG_RESULT_KEY_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
class NRAccountResultManagerProtocol {
 public:
  virtual ~NRAccountResultManagerProtocol() = default;
  NR_ACCOUNT_RESULT_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
class NRTopicResultManagerProtocol {
 public:
  virtual ~NRTopicResultManagerProtocol() = default;
  NR_TOPIC_RESULT_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
// NRSearchHistoryManager expands the same table for its overrides, so a row added there needs a
// definition in that class too.
class NRSearchHistoryManagerProtocol {
 public:
  virtual ~NRSearchHistoryManagerProtocol() = default;
  NR_SEARCH_HISTORY_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
