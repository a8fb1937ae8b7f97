#pragma once
// The relation operations that screens reach through the logic facade: the
// accounts the user follows (idols) and the accounts that follow each other
// with the user (fans), as the mention and recipient pickers show them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRDataSimpleAccount;
class NRPersonSimpleInfo;

using NRRelationAccountRef = std::shared_ptr<NRDataSimpleAccount>;
using NRRelationPersonRef = std::shared_ptr<NRPersonSimpleInfo>;
using NRRelationAccounts = std::vector<NRRelationAccountRef>;
using NRRelationPersons = std::vector<NRRelationPersonRef>;
// First-letter sections: key -> records. Letter sections hold
// NRDataSimpleAccount records; the recent-contacts section holds
// NRPersonSimpleInfo records, newest first.
using NRRelationSections = std::map<std::string, std::vector<pf::core::ObjectRef>>;

// (result, operation, parameters, call on the manager X)
#define NR_IDOLS_MANAGER_PROTOCOL(OP, X)                                                                               \
  OP(void, idolsManagerTryReloadIfIsEmpty, (), X->idolsManagerTryReloadIfIsEmpty())                                    \
  OP(void, idolsManagerAddRecentContact, (const NRRelationPersonRef& person), X->idolsManagerAddRecentContact(person)) \
  OP(NRRelationSections, idolsManagerListForTableView, (), X->idolsManagerListForTableView())                          \
  OP(NRRelationPersons, idolsManagerRecentContactList, (), X->idolsManagerRecentContactList())                         \
  OP(void, idolsManagerDeleteIdol, (const NRRelationAccountRef& account), X->idolsManagerDeleteIdol(account))          \
  OP(void, idolsManagerAddIdol, (const NRRelationAccountRef& account), X->idolsManagerAddIdol(account))                \
  OP(void, idolsManagerUpdateIdolList, (), X->idolsManagerUpdateIdolList())

#define NR_FANS_MANAGER_PROTOCOL(OP, X)                                                                              \
  OP(void, fansManagerAddFans, (const NRRelationAccountRef& account), X->fansManagerAddFans(account))                \
  OP(void, fansManagerTryReloadIfIsEmpty, (), X->fansManagerTryReloadIfIsEmpty())                                    \
  OP(void, fansManagerAddRecentContact, (const NRRelationPersonRef& person), X->fansManagerAddRecentContact(person)) \
  OP(NRRelationSections, fansManagerListForTableView, (), X->fansManagerListForTableView())                          \
  OP(NRRelationPersons, fansManagerRecentContactList, (), X->fansManagerRecentContactList())                         \
  OP(void, fansManagerDeleteFans, (const NRRelationAccountRef& account), X->fansManagerDeleteFans(account))          \
  OP(void, fansManagerUpdateFansList, (), X->fansManagerUpdateFansList())

class NRIdolsManagerProtocol {
 public:
  virtual ~NRIdolsManagerProtocol() = default;
  NR_IDOLS_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class NRFansManagerProtocol {
 public:
  virtual ~NRFansManagerProtocol() = default;
  NR_FANS_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
