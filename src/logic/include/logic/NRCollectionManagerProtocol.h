#pragma once
// The favourites (kept messages) operations that screens reach through the
// logic facade, and the delegate that hears how they went.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataMsgRecord;

// Every operation is optional (the default does nothing).
class NRCollectionManagerReportDelegate {
 public:
  virtual ~NRCollectionManagerReportDelegate() = default;
  virtual void collectManagerWillBeginLoading() {}
  virtual void collectManagerDidLoadTotalCount(std::int32_t total) {}
  virtual void collectManagerDidLoadHomePageData(bool hasMore) {}
  virtual void collectManagerDidLoadNextPageData(bool hasMore) {}
  // A failed page, with its code (never 0).
  virtual void collectManagerDidFailedLoadHomePageData(std::int32_t code) {}
  virtual void collectManagerDidFailedLoadNextPageData(std::int32_t code) {}
};

using NRCollectionDelegateRef = std::shared_ptr<NRCollectionManagerReportDelegate>;
using NRCollectList = std::vector<std::shared_ptr<NRDataMsgRecord>>;

// What collectManagerKeptState knows of a message: among the favourites (a
// loaded page holds it, or a keep of it succeeded since), not among them (an
// un-keep of it succeeded since the last page that held it), or nothing.
constexpr std::int32_t kNRKeptStateUnknown = -1;
constexpr std::int32_t kNRKeptStateNotKept = 0;
constexpr std::int32_t kNRKeptStateKept = 1;

#define NR_COLLECTION_MANAGER_PROTOCOL(OP, X)                                                           \
  OP(void, collectManagerRemoveDelegate, (const NRCollectionDelegateRef& delegate),                    \
     X->collectManagerRemoveDelegate(delegate))                                                        \
  OP(void, collectManagerAddDelegate, (const NRCollectionDelegateRef& delegate), X->collectManagerAddDelegate(delegate)) \
  OP(NRCollectList, collectManagerGetCollectsList, (), X->collectManagerGetCollectsList())             \
  OP(void, collectManagerRequestHomePageData, (), X->collectManagerRequestHomePageData())              \
  OP(void, collectManagerRequestNextPageData, (), X->collectManagerRequestNextPageData())              \
  OP(std::int32_t, collectManagerGetNumberOfCollectMsgCount, (), X->collectManagerGetNumberOfCollectMsgCount())  \
  OP(std::int32_t, collectManagerKeptState, (std::int64_t msgId), X->collectManagerKeptState(msgId))

class NRCollectionManagerProtocol {
 public:
  virtual ~NRCollectionManagerProtocol() = default;
  NR_COLLECTION_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
