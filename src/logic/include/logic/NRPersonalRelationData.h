#pragma once
// NRPersonalRelationData: what a per-account relation manager keeps for one
// account (or, as NRGroupRelationData, for one micro-group): the items of a
// paged user list loaded so far, the server's total and paging flags, and
// the screens listening for that account. The record does no work of its
// own; its users read and write the fields and walk the listeners.
//
// Listeners are never kept alive by the record: a listener that has gone
// away is skipped by getDelegates and not counted.

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/core/Object.h"

class NRPersonalRelationData : public pf::core::Object {
 public:
  NRPersonalRelationData();
  ~NRPersonalRelationData() override;

  // Removes an earlier entry of the same listener, then appends it. Null
  // does nothing.
  void addDelegate(const pf::core::ObjectRef& delegate);
  void removeDelegate(const pf::core::ObjectRef& delegate);
  // The listeners still alive, in the order they were added.
  std::vector<pf::core::ObjectRef> getDelegates() const;
  // The number of listeners still alive; users drop the record at 0.
  std::int32_t getDelegatesCount() const;

  const std::vector<pf::core::ObjectRef>& listData() const { return listData_; }
  std::vector<pf::core::ObjectRef>& mutableListData() { return listData_; }
  void setListData(std::vector<pf::core::ObjectRef> list) { listData_ = std::move(list); }

  std::int32_t total() const { return total_; }
  void setTotal(std::int32_t v) { total_ = v; }
  std::int32_t currentPage() const { return currentPage_; }
  void setCurrentPage(std::int32_t v) { currentPage_ = v; }
  std::int32_t currentIndex() const { return currentIndex_; }
  void setCurrentIndex(std::int32_t v) { currentIndex_ = v; }
  std::int8_t navigation() const { return navigation_; }
  void setNavigation(std::int8_t v) { navigation_ = v; }
  std::int8_t hasNext() const { return hasNext_; }
  void setHasNext(std::int8_t v) { hasNext_ = v; }
  std::int8_t hasPrev() const { return hasPrev_; }
  void setHasPrev(std::int8_t v) { hasPrev_ = v; }

 private:
  std::vector<pf::core::ObjectRef> listData_;
  std::vector<pf::core::WeakRef<pf::core::Object>> delegates_;
  std::int32_t total_ = 0;
  std::int32_t currentPage_ = 1;
  std::int32_t currentIndex_ = 1;
  std::int8_t navigation_ = 1;
  std::int8_t hasNext_ = 1;
  std::int8_t hasPrev_ = 0;
};
