#include "login/LoginSupport.h"

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"

namespace nr_login {

bool hasAccountId(const std::shared_ptr<NRDataSimpleAccount>& account) {
  return account && account->accountId() && !account->accountId()->empty();
}

void recordLogin(const LoginGrant& grant, const NROptString& email) {
  const std::string id = *grant.account->accountId();
  NRConfig::addNewLoginUser(grant.account);
  NRConfig::loadConfigByUn(id);
  NRConfig::setUin(std::to_string(static_cast<std::uint64_t>(grant.uin)), id);
  // A ticket not kept (a full disk) still holds for this run: the login
  // goes on, and its end tells the user (NRConfig::takeLoginTicketsError).
  NRConfig::saveLoginTickets(id, grant.sid, grant.wsid, grant.ksid);
  if (email) NRConfig::setEmail(email, id);
  NRConfig::setIsVip(grant.account->isVIP(), id);
}

}  // namespace nr_login
