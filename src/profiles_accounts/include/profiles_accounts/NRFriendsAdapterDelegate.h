#pragma once
// What a profile page hears from its account lists: an account row was tapped.

#include <memory>

class NRDataSimpleAccount;

class NRFriendsAdapterDelegate {
 public:
  virtual ~NRFriendsAdapterDelegate() = default;
  virtual void accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) {}
};
