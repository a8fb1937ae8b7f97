#pragma once
// NRTopicResultManager: topics matching a keyword ("searchTopic"), 50 a
// page, for the search screen's topic tab. The page number moves on only
// when a page arrived. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRSearchManagerProtocols.h"
#include "pf/core/Object.h"

namespace nr_search {
template <class Item>
class SearchResultPager;
}

inline constexpr const char* kNotificationOfGetTopicListForSearch = "NotificationOfGetTopicListForSearch";

class NRTopicResultManager : public pf::core::Object, public NRTopicResultManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 50;

  static std::shared_ptr<NRTopicResultManager> shareManager();
  static std::shared_ptr<NRTopicResultManager> setSharedManager(std::shared_ptr<NRTopicResultManager> manager);

  NRTopicResultManager();
  ~NRTopicResultManager() override;

  NR_TOPIC_RESULT_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  const std::string& word() const { return word_; }
  std::int32_t pageNo() const;
  bool hasMore() const;

 private:
  std::shared_ptr<NRTopicResultManagerDelegate> delegate() const { return delegate_.lock(); }

  std::string word_;
  std::weak_ptr<NRTopicResultManagerDelegate> delegate_;
  std::unique_ptr<nr_search::SearchResultPager<NRDataTopic>> pager_;
};
