/*
 * Announces a newly saved account picture through the default notification center and puts its
 * address into records that hold the account. NRPostAccountFaceSaved sends the account id as the
 * notification's object and the address in its user info; NRAccountFaceOf turns that back into a
 * face, which the NRTakeFaceOfAccount overloads apply. Accounts are matched by NRAccountIdKey, so
 * ASCII case does not matter. A matching account object may be shared, so it is replaced by a
 * changed copy and not edited in place.
 */
#include "foundation/AccountFace.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/NotificationCenter.h"

namespace {
constexpr const char* kFaceUrlKey = "faceUrl";
}  // namespace

void NRPostAccountFaceSaved(const std::string& accountId, const NROptString& faceUrl) {
  pf::core::Dictionary info;
  // An absent address leaves the key out, which NRAccountFaceOf reads back as an absent faceUrl.
  if (faceUrl) info[kFaceUrlKey] = pf::core::Value(*faceUrl);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAccountFaceSaved, pf::core::Value(accountId),
                                                     pf::core::Value(std::move(info)));
}

std::optional<NRAccountFace> NRAccountFaceOf(const pf::core::Notification& notification) {
  if (notification.name != kNotificationForAccountFaceSaved) return std::nullopt;
  const std::string* id = notification.object.string();
  // An empty id would name no account, so the notification is treated as carrying no face.
  if (!id || id->empty()) return std::nullopt;
  NRAccountFace face{*id, std::nullopt};
  if (const auto* info = notification.userInfo.dictionary()) {
    const auto it = info->find(kFaceUrlKey);
    if (it != info->end() && it->second.string()) face.faceUrl = *it->second.string();
  }
  return face;
}

bool NRTakeFaceOfAccount(NRDataMsgRecord& record, const std::string& accountId, const NROptString& faceUrl) {
  if (accountId.empty()) return false;
  const std::string key = NRAccountIdKey(accountId);
  bool changed = false;
  auto take = [&](const std::shared_ptr<NRDataSimpleAccount>& held, auto set) {
    // An equal address counts as no change, so applying the same face twice reports true at most
    // once.
    if (!held || !held->accountId() || NRAccountIdKey(*held->accountId()) != key || held->faceUrl() == faceUrl) return;
    auto copy = std::make_shared<NRDataSimpleAccount>(*held);
    copy->setFaceUrl(faceUrl);
    set(std::move(copy));
    changed = true;
  };
  // Covers the record and the message it refers to, one level deep. The referenced record gets its
  // new accounts in place, so other records sharing it see them too.
  for (NRDataMsgRecord* r : {&record, record.refMsgRecord().get()}) {
    if (!r) continue;
    take(r->account(), [r](auto a) { r->setAccount(std::move(a)); });
    take(r->rootAccount(), [r](auto a) { r->setRootAccount(std::move(a)); });
    take(r->parentAccount(), [r](auto a) { r->setParentAccount(std::move(a)); });
  }
  return changed;
}

bool NRTakeFaceOfAccount(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records, const NRAccountFace& face) {
  bool changed = false;
  for (const auto& record : records)
    if (record) changed = NRTakeFaceOfAccount(*record, face.accountId, face.faceUrl) || changed;
  return changed;
}

namespace {
// Points the caller's own pointer at the changed copy; other holders of the old account keep the
// old address.
template <class Account>
bool takeFaceOfHeldAccount(std::shared_ptr<Account>& account, const NRAccountFace& face) {
  if (!account || face.accountId.empty() || !account->accountId()) return false;
  if (NRAccountIdKey(*account->accountId()) != NRAccountIdKey(face.accountId) || account->faceUrl() == face.faceUrl)
    return false;
  auto copy = std::make_shared<Account>(*account);
  copy->setFaceUrl(face.faceUrl);
  account = std::move(copy);
  return true;
}
}  // namespace

bool NRTakeFaceOfAccount(std::shared_ptr<NRDataSimpleAccount>& account, const NRAccountFace& face) {
  return takeFaceOfHeldAccount(account, face);
}

bool NRTakeFaceOfAccount(std::shared_ptr<NRDataAccount>& account, const NRAccountFace& face) {
  return takeFaceOfHeldAccount(account, face);
}

bool NRTakeFaceOfAccount(std::vector<std::shared_ptr<NRDataSimpleAccount>>& accounts, const NRAccountFace& face) {
  bool changed = false;
  // The call comes first here as well, so every account in the list is visited.
  for (auto& account : accounts) changed = takeFaceOfHeldAccount(account, face) || changed;
  return changed;
}
