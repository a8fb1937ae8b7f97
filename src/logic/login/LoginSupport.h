#pragma once
// What the login and verification-code managers share: recording a granted
// sign-in in the settings store, and lists of weakly held delegates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataModel.h"

class NRDataSimpleAccount;

namespace nr_login {

// What a successful login or verification reply grants.
struct LoginGrant {
  std::shared_ptr<NRDataSimpleAccount> account;
  std::int64_t uin = 0;
  NROptString sid;
  NROptString wsid;
  NROptString ksid;
};

// Whether the account record is there and has a non-empty account id.
bool hasAccountId(const std::shared_ptr<NRDataSimpleAccount>& account);

// Records a granted sign-in for the grant's account (which hasAccountId
// accepts), in this order: the signed-in list, the current account, the
// account number as unsigned decimal text, the sid and wsid tickets when
// present, the ksid ticket when not empty, the e-mail when given, the VIP
// flag. The tickets go to the secret store through NRConfig.
void recordLogin(const LoginGrant& grant, const NROptString& email);

template <class T>
void removeWeak(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item) {
  std::erase_if(list, [&](const std::weak_ptr<T>& entry) {
    return entry.expired() || (item && !entry.owner_before(item) && !item.owner_before(entry));
  });
}

template <class T>
std::vector<std::shared_ptr<T>> liveEntries(const std::vector<std::weak_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> live;
  for (const auto& entry : list) {
    if (auto item = entry.lock()) live.push_back(std::move(item));
  }
  return live;
}

}  // namespace nr_login
