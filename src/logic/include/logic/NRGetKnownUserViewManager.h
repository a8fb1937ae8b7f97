#pragma once
// NRGetKnownUserViewManager: the hall's list of people the user may know ("knownUser"), one list without pages; every answer replaces it. See NRHallListManager for paging,
// failures and reports.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRHallListManager.h"
#include "logic/NRHallListProtocols.h"

inline constexpr const char* kNotificationOfGetMsgListForGetKnownUser = "NotificationOfGetMsgListForGetKnownUser";

class NRGetKnownUserViewManager : public NRHallListManager, public NRGetKnownUserViewManagerProtocol {
 public:
  static std::shared_ptr<NRGetKnownUserViewManager> shareManager();
  // Replaces the shared manager (tests); null makes the next call create one.
  static std::shared_ptr<NRGetKnownUserViewManager> setSharedManager(std::shared_ptr<NRGetKnownUserViewManager> manager);

  NRGetKnownUserViewManager();
  ~NRGetKnownUserViewManager() override;

  NR_GET_KNOWN_USER_VIEW_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // No operation refreshes in place: always NO.
  bool getKnownUserViewManagerIsRefresh() const { return false; }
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

  std::weak_ptr<NRGetKnownUserViewManagerDelegate> delegate_;
  NRHallUserList dataSource_;
  std::optional<pf::core::Bytes> typeArray_;
  std::string word_;
};
