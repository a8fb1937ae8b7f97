// Client identity: the "Q-UA" string, the channel id, the serial number and
// the login tickets (kept in the secret store, never in the defaults file).

#include <algorithm>
#include <map>
#include <cerrno>
#include <utility>

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Device.h"
#include "pf/core/Format.h"
#include "pf/core/Lock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/PropertyList.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace {

constexpr std::string_view kSerialNumber = "KeyForSerialNumber";
// How far ahead of the serials handed out the settings file's ceiling is written.
constexpr std::uint32_t kSerialBlock = 1024;

std::string ksidKey(std::string_view accountId) {
  return pf::core::format("%@--%@", "KeyForKSidConfig", std::string(accountId));
}

// A ticket the secret store did not keep holds for this run in its place.
std::optional<std::string> readTicket(pf::core::SecretStore& secrets, NRConfig::Routing& routing,
                                      const std::string& key) {
  {
    std::lock_guard lock(routing.ticketMutex);
    auto it = routing.heldTickets.find(key);
    if (it != routing.heldTickets.end()) return it->second;
  }
  return secrets.stringFor(nr_config::kSecretService, key);
}

// 0, or the errno of the write that failed; the ticket written (or its
// removal) then holds for this run.
int writeTicket(pf::core::SecretStore& secrets, NRConfig::Routing& routing, const std::string& key,
                const std::optional<std::string>& ticket) {
  int error = 0;
  int rc = ticket ? secrets.setString(nr_config::kSecretService, key, *ticket, &error)
                  : secrets.remove(nr_config::kSecretService, key, &error);
  if (rc == pf::core::SecretStore::kNotFound) rc = pf::core::SecretStore::kOk;
  std::lock_guard lock(routing.ticketMutex);
  if (rc == pf::core::SecretStore::kOk) {
    routing.heldTickets.erase(key);
  } else if (ticket) {
    routing.heldTickets.insert_or_assign(key, *ticket);
  } else {
    // A removal not written: no ticket this run.
    routing.heldTickets.insert_or_assign(key, std::nullopt);
  }
  return rc == pf::core::SecretStore::kOk ? 0 : (error != 0 ? error : EIO);
}

}  // namespace

void nr_config::keepHeldLogin(pf::core::SecretStore& secrets, NRConfig::Routing& routing,
                              const pf::core::UserDefaults& defaults) {
  std::map<std::string, std::optional<std::string>> held;
  {
    std::lock_guard lock(routing.ticketMutex);
    if (!routing.loginToldNotKept) return;
    held = routing.heldTickets;
  }
  for (const auto& [key, ticket] : held) {
    int rc = ticket ? secrets.setString(nr_config::kSecretService, key, *ticket)
                    : secrets.remove(nr_config::kSecretService, key);
    if (rc == pf::core::SecretStore::kNotFound) rc = pf::core::SecretStore::kOk;
    if (rc != pf::core::SecretStore::kOk) return;
    std::lock_guard lock(routing.ticketMutex);
    // Unless a later write of the same ticket replaced it meanwhile.
    if (auto it = routing.heldTickets.find(key); it != routing.heldTickets.end() && it->second == ticket)
      routing.heldTickets.erase(it);
  }
  {
    std::lock_guard lock(routing.ticketMutex);
    if (!routing.heldTickets.empty() || defaults.hasUnsavedChanges() || !routing.loginToldNotKept) return;
    routing.loginToldNotKept = false;
  }
  pf::core::NotificationCenter::defaultCenter().post(
      kNRConfigSettingsKeptNotification, pf::core::Value(pf::core::Array{pf::core::Value(nr_config::kLoginNotKeptKey)}));
}

void NRConfig::noteLoginToldNotKept() {
  auto c = sharedInstance();
  {
    std::lock_guard lock(c->routing_->ticketMutex);
    c->routing_->loginToldNotKept = true;
  }
  nr_config::keepHeldLogin(*c->secrets_, *c->routing_, *c->defaults_);
  if (c->waitsAfterToldNotKept()) scheduleKeepingWhatWasToldNotKept();
}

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
  auto& r = *routing_;
  if (!r.nextSerial) {
    // What the file holds is on the disk: every serial handed out before lies below it.
    r.nextSerial = static_cast<std::uint32_t>(defaults_->objectForKey(kSerialNumber).toUInt64());
    r.writtenSerialCeiling = *r.nextSerial;
  }
  const std::uint32_t current = *r.nextSerial;
  *r.nextSerial = current + count;
  // Past what the file is known to hold: the next ceiling goes to the file
  // before the serial is handed out. A write refused (no room) is tried
  // again at the next serial. The file is written at every serial, as it
  // always was (what else changed in it is kept with it).
  std::optional<std::uint32_t> ceiling;
  if (*r.nextSerial > r.writtenSerialCeiling) {
    ceiling = *r.nextSerial + kSerialBlock;
    defaults_->setObject(pf::core::Value(*ceiling), kSerialNumber);
  }
  if (sync() && ceiling) r.writtenSerialCeiling = *ceiling;
  return current;
}

int NRConfig::setSid(const std::optional<std::string>& sid, std::string_view accountId) {
  if (accountId.empty()) return 0;
  auto c = sharedInstance();
  const int error = writeTicket(*c->secrets_, *c->routing_, nr_config::accountKey(accountId, "sid"), sid);
  if (error == 0) nr_config::keepHeldLogin(*c->secrets_, *c->routing_, *c->defaults_);
  return error;
}

int NRConfig::setWSid(const std::optional<std::string>& wsid, std::string_view accountId) {
  if (accountId.empty()) return 0;
  auto c = sharedInstance();
  const int error = writeTicket(*c->secrets_, *c->routing_, nr_config::accountKey(accountId, "wsid"), wsid);
  if (error == 0) nr_config::keepHeldLogin(*c->secrets_, *c->routing_, *c->defaults_);
  return error;
}

std::optional<std::string> NRConfig::sidOfCurrentUser() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return std::nullopt;
  return readTicket(*c->secrets_, *c->routing_, nr_config::accountKey(*un, "sid"));
}

std::optional<std::string> NRConfig::wsidOfCurrentUser() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return std::nullopt;
  return readTicket(*c->secrets_, *c->routing_, nr_config::accountKey(*un, "wsid"));
}

int NRConfig::saveKSidWithUn(std::string_view accountId, std::string_view ksid) {
  if (accountId.empty() || ksid.empty()) return 0;
  auto c = sharedInstance();
  const int error = writeTicket(*c->secrets_, *c->routing_, ksidKey(accountId), std::string(ksid));
  if (error == 0) nr_config::keepHeldLogin(*c->secrets_, *c->routing_, *c->defaults_);
  return error;
}

std::optional<std::string> NRConfig::getKSidWith(const std::optional<std::string>& accountId) {
  if (!accountId || accountId->empty()) return std::nullopt;
  auto c = sharedInstance();
  return readTicket(*c->secrets_, *c->routing_, ksidKey(*accountId));
}

int NRConfig::saveLoginTickets(std::string_view accountId, const std::optional<std::string>& sid,
                               const std::optional<std::string>& wsid, const std::optional<std::string>& ksid) {
  int error = 0;
  auto keep = [&error](int rc) {
    if (error == 0) error = rc;
  };
  if (sid) keep(setSid(sid, accountId));
  if (wsid) keep(setWSid(wsid, accountId));
  if (ksid && !ksid->empty()) keep(saveKSidWithUn(accountId, *ksid));
  auto c = sharedInstance();
  std::lock_guard lock(c->routing_->ticketMutex);
  c->routing_->loginTicketsError = error;
  return error;
}

int NRConfig::takeLoginTicketsError() {
  auto c = sharedInstance();
  std::lock_guard lock(c->routing_->ticketMutex);
  return std::exchange(c->routing_->loginTicketsError, 0);
}
