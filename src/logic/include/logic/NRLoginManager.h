#pragma once
// NRLoginManager: signs a user in with the command "login".
//
// The account text is classified (account number, e-mail address, phone
// number or account name), the password sent as its MD5 digest, and a full
// success recorded in the settings store: the account joins the signed-in
// list and becomes current, its number, tickets (kept in the secret store by
// NRConfig), VIP flag and, for an e-mail login, the e-mail are stored. A
// reply that asks for a picture code goes to the main delegate, which hands
// it to NRVerifyManager. Every attempt first cancels all outstanding
// requests and posts "NotificationForLogout".
//
// Account numbers: a digit string whose value does not fit a signed 64-bit
// number, or equals 9223372036854775807 (the value that means "not sent"),
// is no account number; it is sent as an account name.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logic/NRLoginManagerProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;

// What the account text of a login is.
enum NRLoginUsernameType : std::int32_t {
  kNRLoginUsernameName = 0,   // account name, and phone number
  kNRLoginUsernameUin = 1,    // account number
  kNRLoginUsernameEmail = 2,  // e-mail address
};

// The notification every login attempt posts first (no object).
inline constexpr const char* kNotificationForLogout = "NotificationForLogout";

class NRLoginManager : public pf::core::Object, public NRLoginManagerProtocol {
 public:
  // How an account text is sent.
  enum class AccountKind { Number, Email, Phone, Name };
  struct Classification {
    AccountKind kind = AccountKind::Name;
    std::int64_t uin = 0;  // the scanned number (Number only)
  };
  // Classifies an account text; `phoneKind` false knows no phone numbers
  // (the previous version's accounts).
  static Classification classifyAccount(std::string_view text, bool phoneKind);

  // The shared manager, created on first use.
  static std::shared_ptr<NRLoginManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRLoginManager> setSharedManager(std::shared_ptr<NRLoginManager> manager);

  NRLoginManager();
  ~NRLoginManager() override;

  NR_LOGIN_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The reply of a login (called on the main thread by the handler queue).
  void loginNotify(const std::shared_ptr<NRBaseResponse>& response);

  NRLoginDelegateRef delegate() const { return delegate_.lock(); }
  // The listeners still alive, in order.
  std::vector<NRLoginDelegateRef> delegates() const;
  const NROptString& username() const { return username_; }
  std::int32_t usernameType() const { return usernameType_; }

 private:
  void sendLogin(const std::string& account, bool phoneKind, const NROptString& pwd);

  std::weak_ptr<NRLoginManagerDelegate> delegate_;
  std::vector<std::weak_ptr<NRLoginManagerDelegate>> delegates_;
  NROptString username_;
  std::int32_t usernameType_ = kNRLoginUsernameName;
};
