/*
 * Keeps the account of each request under one mutex: `remember` replaces the request's entry and
 * sweeps out expired ones, and `sentFor` finds it again through an equal weak key.
 */
#include "coder/SentAccounts.h"

#include <iterator>

#include "protocol/NRBaseRequest.h"

void NRProtocolManager::SentAccounts::remember(const NRBaseRequest& request, std::optional<std::string> account) {
  Key key = request.weak_from_this();
  // Empty weak pointers compare equal by owner, so unowned requests would share one entry.
  if (key.expired()) return;
  std::lock_guard lock(mutex_);
  for (auto it = accounts_.begin(); it != accounts_.end();) {
    it = it->first.expired() ? accounts_.erase(it) : std::next(it);
  }
  accounts_.insert_or_assign(std::move(key), std::move(account));
}

std::optional<std::optional<std::string>> NRProtocolManager::SentAccounts::sentFor(const NRBaseRequest& request) const {
  Key key = request.weak_from_this();
  if (key.expired()) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto it = accounts_.find(key);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}
