#pragma once
// NRGetHotUserViewManager: the hall's list of hot users ("getHotUser"); every page replaces the list. See NRHallListManager for paging,
// failures and reports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRHallListManager.h"
#include "logic/NRHallListProtocols.h"

inline constexpr const char* kNotificationOfGetMsgListForGetHotUser = "NotificationOfGetMsgListForGetHotUser";

class NRGetHotUserViewManager : public NRHallListManager, public NRGetHotUserViewManagerProtocol {
 public:
  static std::shared_ptr<NRGetHotUserViewManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRGetHotUserViewManager> setSharedManager(std::shared_ptr<NRGetHotUserViewManager> manager);

  NRGetHotUserViewManager();
  ~NRGetHotUserViewManager() override;

  NR_GET_HOT_USER_VIEW_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // No operation refreshes in place: always NO.
  bool getHotUserViewManagerIsRefresh() const { return false; }
  const std::string& word() const { return word_; }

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

  std::weak_ptr<NRGetHotUserViewManagerDelegate> delegate_;
  NRHallUserList dataSource_;
  std::string word_;
};
