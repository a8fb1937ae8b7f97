/*
 * Creates the adapter behind a profile page's post list, handing all four arguments on unchanged
 * and returning it already shared.
 */
#include "profiles_accounts/NRGuestBroadcastAdapter.h"

std::shared_ptr<NRGuestBroadcastAdapter> NRGuestBroadcastAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
    const std::optional<std::string>& accountId, const std::shared_ptr<NRManagerConfig>& managerConfig) {
  return std::make_shared<NRGuestBroadcastAdapter>(msgType, delegate, accountId, managerConfig);
}
