#pragma once
// Which account each request was last encoded for, so that a ticket in the
// answer is stored only for that account.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/NRProtocolManager.h"

class NRProtocolManager::SentAccounts {
 public:
  // Records the account (none when no account was current) for the request.
  // A request not held by a shared pointer cannot be recorded.
  void remember(const NRBaseRequest& request, std::optional<std::string> account);

  // What `remember` recorded for the request: nullopt when the request was
  // never encoded here; an inner nullopt when it was sent without account.
  std::optional<std::optional<std::string>> sentFor(const NRBaseRequest& request) const;

 private:
  using Key = std::weak_ptr<const pf::core::Object>;

  mutable std::mutex mutex_;
  // Keys are compared by their control block, which stays valid (and is not
  // reused) for as long as the key lives; entries whose request is gone are
  // dropped on the next `remember`.
  std::map<Key, std::optional<std::string>, std::owner_less<Key>> accounts_;
};
