#pragma once
// Another user's posts in their profile page: the posts adapter of the own
// page reading the engine the page registered under its own name.

#include "profiles_accounts/NRPersonalBroadcastAdapter.h"

class NRGuestBroadcastAdapter : public NRPersonalBroadcastAdapter {
 public:
  static std::shared_ptr<NRGuestBroadcastAdapter> initWithMsgType(
      std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
      const std::optional<std::string>& accountId, const std::shared_ptr<NRManagerConfig>& managerConfig);
  static constexpr const char* kGuestCellIdentifier = "NRGuestBroadcastMsgCell";
  using NRPersonalBroadcastAdapter::NRPersonalBroadcastAdapter;
  const char* cellIdentifier() const override { return kGuestCellIdentifier; }
};
