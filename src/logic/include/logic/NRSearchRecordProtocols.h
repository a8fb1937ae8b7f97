#pragma once
// The kept search words: the list kept on the server (paged by the server's
// position cursor and mirrored into the account's store) and the keeping or
// dropping of one word; the delegates that hear how they went.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataKeptRecordInf;

// Every operation is optional (the default does nothing). Failures carry
// their code (never 0).
class NRGetSearchRecordManagerDelegate {
 public:
  virtual ~NRGetSearchRecordManagerDelegate() = default;
  virtual void getSearchRecordManagerWillBeginLoading() {}
  // The server refused the page: the localized load-error text and the code.
  virtual void getSearchRecordManagerDidLoadDataFailed(const std::string& text, std::int32_t ret) {}
  virtual void getSearchRecordManagerDidLoadDataNoResponse(std::int32_t code) {}
  virtual void getSearchRecordManagerDidLoadDataSucceed() {}
  virtual void getSearchRecordManagerDidLoadDataHasMore(bool hasMore) {}
};

class NRKeepSearchRecordManagerDelegate {
 public:
  virtual ~NRKeepSearchRecordManagerDelegate() = default;
  virtual void keepSearchRecordManagerOperationFailed(std::int32_t code) {}
  virtual void keepSearchRecordManagerOperationSucceed() {}
};

using NRGetSearchRecordDelegateRef = std::shared_ptr<NRGetSearchRecordManagerDelegate>;
using NRKeepSearchRecordDelegateRef = std::shared_ptr<NRKeepSearchRecordManagerDelegate>;
using NRKeptRecordList = std::vector<std::shared_ptr<NRDataKeptRecordInf>>;

#define NR_KEEP_SEARCH_RECORD_MANAGER_PROTOCOL(OP, X)                                               \
  OP(void, keepSearchRecordManagerRemoveDelegate, (const NRKeepSearchRecordDelegateRef& delegate), \
     X->keepSearchRecordManagerRemoveDelegate(delegate))                                           \
  OP(void, keepSearchRecordManagerSetDelegate, (const NRKeepSearchRecordDelegateRef& delegate),    \
     X->keepSearchRecordManagerSetDelegate(delegate))                                              \
  OP(void, keepSearchRecordManagerAddOrRemoveKeyword, (const std::string& keyword, std::uint8_t oprType), \
     X->keepSearchRecordManagerAddOrRemoveKeyword(keyword, oprType))

#define NR_GET_SEARCH_RECORD_MANAGER_PROTOCOL(OP, X)                                                \
  OP(void, getSearchRecordManagerAddData, (const std::shared_ptr<NRDataKeptRecordInf>& record),    \
     X->getSearchRecordManagerAddData(record))                                                     \
  OP(void, getSearchRecordManagerSetDelegate, (const NRGetSearchRecordDelegateRef& delegate),      \
     X->getSearchRecordManagerSetDelegate(delegate))                                               \
  OP(NRKeptRecordList, getSearchRecordManagerGetDataSource, (), X->getSearchRecordManagerGetDataSource()) \
  OP(void, getSearchRecordManagerGetMoreData, (), X->getSearchRecordManagerGetMoreData())          \
  OP(void, getSearchRecordManagerRefreshData, (), X->getSearchRecordManagerRefreshData())

class NRKeepSearchRecordManagerProtocol {
 public:
  virtual ~NRKeepSearchRecordManagerProtocol() = default;
  NR_KEEP_SEARCH_RECORD_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
class NRGetSearchRecordManagerProtocol {
 public:
  virtual ~NRGetSearchRecordManagerProtocol() = default;
  NR_GET_SEARCH_RECORD_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
