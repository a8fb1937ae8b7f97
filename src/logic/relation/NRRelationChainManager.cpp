/*
 * Offers one shared entry point to two relation lists, idols and fans, each held by its own
 * NRRelationDataCacher. The methods forward to the matching cacher, which does the locking,
 * storing and syncing. The lists are independent, so a change that concerns both, such as an
 * unfollow, needs a call for each.
 */
#include "logic/NRRelationChainManager.h"

#include <mutex>

#include "logic/NRRelationDataCacher.h"

namespace {

std::mutex sharedRelationChainManagerMutex;
std::shared_ptr<NRRelationChainManager>& sharedRelationChainManagerSlot() {
  static std::shared_ptr<NRRelationChainManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRRelationChainManager> NRRelationChainManager::shareInstance() {
  // Building the manager also builds both cachers and their subscriptions, so the mutex keeps two
  // threads from creating a second set.
  std::lock_guard<std::mutex> g(sharedRelationChainManagerMutex);
  auto& slot = sharedRelationChainManagerSlot();
  if (!slot) slot = std::make_shared<NRRelationChainManager>();
  return slot;
}

// The previous manager is returned rather than released here, so its cachers are not torn down
// under the mutex. Null makes the next shareInstance() start anew.
std::shared_ptr<NRRelationChainManager> NRRelationChainManager::setSharedManager(
    std::shared_ptr<NRRelationChainManager> manager) {
  std::lock_guard<std::mutex> g(sharedRelationChainManagerMutex);
  auto previous = std::move(sharedRelationChainManagerSlot());
  sharedRelationChainManagerSlot() = std::move(manager);
  return previous;
}

NRRelationChainManager::NRRelationChainManager()
    : idols_(NRRelationDataCacher::make(1)), fans_(NRRelationDataCacher::make(2)) {}

NRRelationChainManager::~NRRelationChainManager() = default;

// The list in memory stays visible until the stored one has been read and takes its place.
void NRRelationChainManager::idolsManagerClearAndReload() { idols_->loadDataFromLocalAndUpdateFromSvr(); }
// Starts a sync only if the list is empty and neither a sync nor a store load is running.
void NRRelationChainManager::idolsManagerTryReloadIfIsEmpty() { idols_->reloadRelationDataIfNeed(); }
void NRRelationChainManager::idolsManagerAddRecentContact(const NRRelationPersonRef& person) {
  idols_->addRecentRelationData(person);
}
NRRelationSections NRRelationChainManager::idolsManagerListForTableView() {
  return idols_->getRelationDataForTableView();
}
NRRelationPersons NRRelationChainManager::idolsManagerRecentContactList() {
  return idols_->getRecentRelationDataList();
}
// The cacher removes the account from the recent contacts as well as from the list.
void NRRelationChainManager::idolsManagerDeleteIdol(const NRRelationAccountRef& account) {
  idols_->deleteRelationDataFromList(account);
}
// An account whose id is already listed is left as it is, so repeated calls add no duplicate.
void NRRelationChainManager::idolsManagerAddIdol(const NRRelationAccountRef& account) {
  idols_->addRelationDataToList(account);
}
// Asks the server only when the update interval has passed since the last completed sync, so it
// may be called often.
void NRRelationChainManager::idolsManagerUpdateIdolList() { idols_->updateRelationDataFromSvr(); }

void NRRelationChainManager::fansManagerClearAndReload() { fans_->loadDataFromLocalAndUpdateFromSvr(); }
void NRRelationChainManager::fansManagerAddFans(const NRRelationAccountRef& account) {
  fans_->addRelationDataToList(account);
}
void NRRelationChainManager::fansManagerTryReloadIfIsEmpty() { fans_->reloadRelationDataIfNeed(); }
void NRRelationChainManager::fansManagerAddRecentContact(const NRRelationPersonRef& person) {
  fans_->addRecentRelationData(person);
}
NRRelationSections NRRelationChainManager::fansManagerListForTableView() {
  return fans_->getRelationDataForTableView();
}
NRRelationPersons NRRelationChainManager::fansManagerRecentContactList() { return fans_->getRecentRelationDataList(); }
void NRRelationChainManager::fansManagerDeleteFans(const NRRelationAccountRef& account) {
  fans_->deleteRelationDataFromList(account);
}
void NRRelationChainManager::fansManagerUpdateFansList() { fans_->updateRelationDataFromSvr(); }
