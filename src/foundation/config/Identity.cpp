// Client identity: the "Q-UA" string, the channel id, the serial number and
// the login tickets (kept in the secret store, never in the defaults file).

#include <algorithm>

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Device.h"
#include "pf/core/Format.h"
#include "pf/core/Lock.h"
#include "pf/core/PropertyList.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace {

constexpr std::string_view kSerialNumber = "KeyForSerialNumber";

std::string ksidKey(std::string_view accountId) {
  return pf::core::format("%@--%@", "KeyForKSidConfig", std::string(accountId));
}

std::optional<std::string> ticketOf(const NRConfig& config, const std::optional<std::string>& un,
                                    std::string_view keyWord) {
  if (!un) return std::nullopt;
  return config.secrets()->stringFor(nr_config::kSecretService, nr_config::accountKey(*un, keyWord));
}

void storeTicket(const std::optional<std::string>& ticket, std::string_view accountId, std::string_view keyWord) {
  if (accountId.empty()) return;
  auto& secrets = *NRConfig::sharedInstance()->secrets();
  const std::string key = nr_config::accountKey(accountId, keyWord);
  if (ticket) {
    secrets.setString(nr_config::kSecretService, key, *ticket);
  } else {
    secrets.remove(nr_config::kSecretService, key);
  }
}

}  // namespace

std::string NRConfig::getChannelID() {
  std::call_once(routing_->channelOnce, [this] {
    routing_->channelId = "NA";
    const std::string path = pf::core::format("%@/%@", bundle_->resourcePath(), "ChannelInfo.plist");
    auto plist = pf::core::readPropertyListFile(path);
    if (!plist) return;
    if (const std::string* id = (*plist)["ChannelId"].string()) routing_->channelId = *id;
  });
  return routing_->channelId;
}

std::string NRConfig::getQUA() {
  pf::core::Synchronized guard("quastring");
  if (routing_->quaString) return *routing_->quaString;
  const std::string model = deviceModel_ ? *deviceModel_ : pf::core::Device::model();
  const std::string version = systemVersion_ ? *systemVersion_ : pf::core::Device::systemVersion();
  std::string qua = pf::core::format(quaFormat_, model, version, getChannelID());
  std::replace(qua.begin(), qua.end(), ' ', '-');
  std::replace(qua.begin(), qua.end(), ',', '-');
  routing_->quaString = qua;
  return qua;
}

std::uint32_t NRConfig::serialNumber() { return reserveSerialNumbers(1); }

std::uint32_t NRConfig::reserveSerialNumbers(std::uint32_t count) {
  pf::core::Synchronized guard("serialNumberLock");
  const auto current = static_cast<std::uint32_t>(defaults_->objectForKey(kSerialNumber).toUInt64());
  defaults_->setObject(pf::core::Value(static_cast<std::uint32_t>(current + count)), kSerialNumber);
  sync();
  return current;
}

void NRConfig::setSid(const std::optional<std::string>& sid, std::string_view accountId) {
  storeTicket(sid, accountId, "sid");
}

void NRConfig::setWSid(const std::optional<std::string>& wsid, std::string_view accountId) {
  storeTicket(wsid, accountId, "wsid");
}

std::optional<std::string> NRConfig::sidOfCurrentUser() {
  auto config = sharedInstance();
  return ticketOf(*config, config->currentUn(), "sid");
}

std::optional<std::string> NRConfig::wsidOfCurrentUser() {
  auto config = sharedInstance();
  return ticketOf(*config, config->currentUn(), "wsid");
}

void NRConfig::saveKSidWithUn(std::string_view accountId, std::string_view ksid) {
  if (accountId.empty() || ksid.empty()) return;
  sharedInstance()->secrets()->setString(nr_config::kSecretService, ksidKey(accountId), ksid);
}

std::optional<std::string> NRConfig::getKSidWith(const std::optional<std::string>& accountId) {
  if (!accountId || accountId->empty()) return std::nullopt;
  return sharedInstance()->secrets()->stringFor(nr_config::kSecretService, ksidKey(*accountId));
}
