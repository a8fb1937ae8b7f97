// The private-message page cache: loading from and saving to the
// private-message sub-store.

#include <algorithm>
#include <mutex>

#include "foundation/MessageRecordTool.h"
#include "privatemsg/PrivateMsgCacherRules.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/StoreResult.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;
using namespace privatemsg;

void NRPrivateMsgCacher::loadLocalDataToCacheForMainPage(const std::shared_ptr<NRPersistentStore>& store) {
  Guard g(lock_);
  if (!store) return;
  NRPrivateMessageList msgs;
  NRPrivateUserList users;
  store->loadPrivateMsgForMainPage(&msgs, &users);
  if (!msgs || !users) return;
  const auto records = MessageRecordTool::buildPrivateMessageRecordArrayWith(msgs, users, nullptr);
  for (const auto& pm : *msgs) {
    if (pm && pm->message()) arrPrivateMsg_.push_back(pm);
  }
  if (records) arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.end(), records->begin(), records->end());
  storeUsers(*users);
}

void NRPrivateMsgCacher::loadLocalDataToCacheForSessionPage(const std::shared_ptr<NRPersistentStore>& store) {
  Guard g(lock_);
  if (!store || !sessionId_) return;
  NRPrivateSimpleAcctDict byGroup;
  NRPrivateMessageList msgs;
  NRPrivateUserList users;
  NRSimpleAccountList accounts;
  // Every stored row is read: the newest ones fill the page and messages of
  // this device that were never sent are kept however old they are.
  store->loadPrivateMsgForSessionPage(*sessionId_, 0, kOpenEndMsgId, kOpenEndMsgTime, &byGroup, &msgs, &users,
                                      &accounts);
  if (!msgs) return;
  Messages kept;
  for (const auto& pm : *msgs) {
    if (!pm || !pm->message()) continue;
    if (static_cast<std::int32_t>(kept.size()) < kMaxMsgsForSessionPage || isLocalOnly(*pm)) kept.push_back(pm);
  }
  std::set<std::uint32_t> groups;
  for (const auto& pm : kept) groups.insert(pm->groupId());
  auto keptAccounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
  for (auto& [group, list] : byGroup) {
    if (!groups.count(group) || !list || list->empty()) continue;
    keptAccounts->insert(keptAccounts->end(), list->begin(), list->end());
    dictSimpleAcct_[group] = std::move(list);
  }
  const Users userList = users ? *users : Users{};
  const Records records = buildRecords(kept, userList, keptAccounts);
  arrPrivateMsg_.insert(arrPrivateMsg_.end(), kept.begin(), kept.end());
  arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.end(), records.begin(), records.end());
  storeUsers(userList);
}

std::set<std::string> NRPrivateMsgCacher::saveDataToLocalForMainPage(const std::shared_ptr<NRPersistentStore>& store,
                                                                    int* result) {
  Guard g(lock_);
  if (result) *result = kNRStoreOk;
  removeDuplicateMsgs();
  // An entry is stored with its partner or not at all.
  std::erase_if(arrPrivateMsg_, [this](const auto& pm) {
    const auto partner = partnerOf(*pm);
    return !partner || !dictPrivateUser_.count(upperKey(*partner));
  });
  std::set<std::string> partners;
  for (const auto& pm : arrPrivateMsg_) partners.insert(*partnerOf(*pm));
  if (isMsgListUpdate_) {
    // A conversation being deleted is left out; an entry whose message is
    // being deleted is stored as the newest message of its conversation
    // that is kept.
    Messages msgs;
    Users users;
    bool standIns = false;
    for (const auto& pm : arrPrivateMsg_) {
      const auto key = upperKey(*partnerOf(*pm));
      if (leavingPartners_.count(key)) continue;
      auto stored = pm;
      if (const auto standIn = partnerMsgsLeaving_.find(key);
          standIn != partnerMsgsLeaving_.end() && standIn->second.ids.count(msgIdOf(*pm))) {
        stored = standIn->second.keptInstead;
        standIns = true;
      }
      if (!stored) continue;
      msgs.push_back(stored);
      users.push_back(dictPrivateUser_.at(key));
    }
    // A stand-in is older than the message it replaces.
    if (standIns) std::stable_sort(msgs.begin(), msgs.end(), newerFirst<NRDataPrivateMessage>);
    // A failed write keeps the page marked, so the next save tries again.
    const int saved = store ? store->savePrivateMsgForMainPage(msgs, users) : kNRStoreErrorNoStore;
    if (saved == kNRStoreOk) isMsgListUpdate_ = false;
    if (result) *result = saved;
  }
  return partners;
}

int NRPrivateMsgCacher::saveDataToLocalForSessionPage(const std::shared_ptr<NRPersistentStore>& store) {
  Guard g(lock_);
  if (!isMsgListUpdate_) return kNRStoreOk;
  isMsgListUpdate_ = false;

  // The messages down to the first gap run without a hole from the newest
  // one; below it only messages of this device that the server does not
  // have yet are taken. Messages being deleted are left out.
  // A message of this device is told from the service's by its state too:
  // its id is a serial of its own, which may equal one of the service's.
  Messages msgs;
  std::set<std::pair<bool, std::int64_t>> ids;
  bool pastGap = false;
  for (const auto& pm : arrPrivateMsg_) {
    const auto id = msgIdOf(*pm);
    if ((!pastGap || isLocalOnly(*pm)) && !allLeaving_ && !leaving_.count(id) &&
        ids.insert({isLocalOnly(*pm), id}).second)
      msgs.push_back(pm);
    if (!isLocalOnly(*pm) && isMarked(id)) pastGap = true;
  }
  std::vector<std::uint32_t> groups;
  for (const auto& pm : msgs) {
    if (std::find(groups.begin(), groups.end(), pm->groupId()) == groups.end()) groups.push_back(pm->groupId());
  }
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accounts;
  for (const auto group : groups) {
    const auto found = dictSimpleAcct_.find(group);
    if (found != dictSimpleAcct_.end() && found->second) {
      accounts.insert(accounts.end(), found->second->begin(), found->second->end());
    }
  }
  Users users;
  for (const auto& [key, user] : dictPrivateUser_) users.push_back(user);

  const int result = store && sessionId_ ? store->savePrivateMsgForSessionPage(*sessionId_, msgs, users, accounts)
                                         : kNRStoreErrorNoStore;
  if (result != kNRStoreOk) isMsgListUpdate_ = true;
  return result;
}
