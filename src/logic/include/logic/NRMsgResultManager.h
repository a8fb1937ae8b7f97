#pragma once
// NRMsgResultManager: messages matching a keyword ("searchMessage"), 10 a
// page. Two shared instances keep separate lists: the search screen's
// (shareManager, type 0) and the kept word's (shareKeyManager, type 1). The
// page number moves on only when a page arrived, so a failed next page is
// asked again from the same place. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRSearchManagerProtocols.h"
#include "pf/core/Object.h"

namespace nr_search {
template <class Item>
class SearchResultPager;
}

inline constexpr const char* kNotificationOfGetMsgListForSearch = "NotificationOfGetMsgListForSearch";

class NRMsgResultManager : public pf::core::Object, public NRMsgResultManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 10;

  static std::shared_ptr<NRMsgResultManager> shareManager();
  static std::shared_ptr<NRMsgResultManager> shareKeyManager();
  // Replace the shared instances (tests); null makes the next call create one.
  static std::shared_ptr<NRMsgResultManager> setSharedManager(std::shared_ptr<NRMsgResultManager> manager);
  static std::shared_ptr<NRMsgResultManager> setSharedKeyManager(std::shared_ptr<NRMsgResultManager> manager);

  explicit NRMsgResultManager(std::int32_t type);
  ~NRMsgResultManager() override;

  NR_MSG_RESULT_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  std::int32_t type() const { return type_; }
  const std::string& word() const { return word_; }
  std::int32_t pageNo() const;
  bool hasMore() const;

 private:
  std::shared_ptr<NRMsgResultManagerDelegate> delegate() const { return delegate_.lock(); }

  std::int32_t type_;
  std::string word_;
  std::weak_ptr<NRMsgResultManagerDelegate> delegate_;
  std::unique_ptr<nr_search::SearchResultPager<NRDataMsgRecord>> pager_;
};
