#pragma once
// NRAccountResultEngine: the account search list of one key. Replies are
// routed back by the request's key, so engines of different keys never take
// each other's pages. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRSearchManagerProtocols.h"

namespace nr_search {
template <class Item>
class SearchResultPager;
}

class NRAccountResultEngine {
 public:
  static constexpr std::int32_t kPageSize = 50;

  explicit NRAccountResultEngine(std::string requestType);
  ~NRAccountResultEngine();
  NRAccountResultEngine(const NRAccountResultEngine&) = delete;
  NRAccountResultEngine& operator=(const NRAccountResultEngine&) = delete;

  void setDelegate(const NRAccountResultDelegateRef& delegate);
  void refreshData(const std::string& keyword);
  void getMoreData();
  NRAccountResultList dataSource() const;

  const std::string& requestType() const { return requestType_; }
  const std::string& word() const { return word_; }
  std::int32_t pageNo() const;
  bool hasMore() const;

 private:
  std::string requestType_;
  std::string word_;
  std::weak_ptr<NRAccountResultManagerDelegate> delegate_;
  std::unique_ptr<nr_search::SearchResultPager<NRDataSimpleAccount>> pager_;
};
