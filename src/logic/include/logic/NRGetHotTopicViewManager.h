#pragma once
// NRGetHotTopicViewManager: the hall's list of hot topics ("getHotTopic"), answered only to the delegate that asked; an empty first page keeps the list. See NRHallListManager for paging,
// failures and reports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRHallListManager.h"
#include "logic/NRHallListProtocols.h"

inline constexpr const char* kNotificationOfGetMsgListForGetHotTopic = "NotificationOfGetMsgListForGetHotTopic";

class NRGetHotTopicViewManager : public NRHallListManager, public NRGetHotTopicViewManagerProtocol {
 public:
  static std::shared_ptr<NRGetHotTopicViewManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRGetHotTopicViewManager> setSharedManager(std::shared_ptr<NRGetHotTopicViewManager> manager);

  NRGetHotTopicViewManager();
  ~NRGetHotTopicViewManager() override;

  NR_GET_HOT_TOPIC_VIEW_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // No operation refreshes in place: always NO.
  bool getHotTopicViewManagerIsRefresh() const { return false; }

 private:
  std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) override;
  const void* delegateIdentity() const override;
  void reportWillBeginLoading() override;
  void reportNoResponse() override;
  void reportResponseError() override;
  void reportCommandFailed(std::int32_t page) override;
  bool takePage(const std::shared_ptr<NRBaseResponse>& response, std::int32_t page) override;
  std::int32_t nextPage() const override;
  template <class F>
  void tell(F call);

  std::weak_ptr<NRGetHotTopicViewManagerDelegate> delegate_;
  NRHallTopicList dataSource_;
  std::int32_t total_ = 0;
};
