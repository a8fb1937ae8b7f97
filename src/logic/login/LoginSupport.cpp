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
  if (grant.sid) NRConfig::setSid(grant.sid, id);
  if (grant.wsid) NRConfig::setWSid(grant.wsid, id);
  if (grant.ksid && !grant.ksid->empty()) NRConfig::saveKSidWithUn(id, *grant.ksid);
  if (email) NRConfig::setEmail(email, id);
  NRConfig::setIsVip(grant.account->isVIP(), id);
}

}  // namespace nr_login
