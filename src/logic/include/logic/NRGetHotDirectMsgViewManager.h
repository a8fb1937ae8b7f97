#pragma once
// NRGetHotDirectMsgViewManager: the hall's list of hot messages ("getHotDirectMsg"), answered only to the delegate that asked; later pages are appended. See NRHallListManager for paging,
// failures and reports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRHallListManager.h"
#include "logic/NRHallListProtocols.h"

inline constexpr const char* kNotificationOfGetMsgListForGetHotDirectMsg = "NotificationOfGetMsgListForGetHotDirectMsg";

class NRGetHotDirectMsgViewManager : public NRHallListManager, public NRGetHotDirectMsgViewManagerProtocol {
 public:
  static std::shared_ptr<NRGetHotDirectMsgViewManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRGetHotDirectMsgViewManager> setSharedManager(std::shared_ptr<NRGetHotDirectMsgViewManager> manager);

  NRGetHotDirectMsgViewManager();
  ~NRGetHotDirectMsgViewManager() override;

  NR_GET_HOT_DIRECT_MSG_VIEW_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // No operation refreshes in place: always NO.
  bool getHotDirectMsgViewManagerIsRefresh() const { return false; }

 private:
  std::shared_ptr<NRBaseRequest> makeRequest(std::int32_t page) override;
  const void* delegateIdentity() const override;
  void reportWillBeginLoading() override;
  void reportNoResponse() override;
  void reportResponseError() override;
  void reportCommandFailed(std::int32_t page) override;
  bool takePage(const std::shared_ptr<NRBaseResponse>& response, std::int32_t page) override;
  std::int32_t nextPage() const override;
  void takeAccountFace(const pf::core::Notification& notification) override;
  template <class F>
  void tell(F call);

  std::weak_ptr<NRGetHotDirectMsgViewManagerDelegate> delegate_;
  NRHallMsgList dataSource_;
};
