// The cache facade: drafts, relations and the small lists, forwarded to the
// object store unchanged.

#include "storage/NRUnityCacheManager.h"

// These forwards do not take lock_, so unlike the cache lookups they do not wait in the facade for
// a running page save. Any ordering between two of these calls is up to the store or the caller.
int NRUnityCacheManager::saveDrafts(const std::vector<std::shared_ptr<NRDraftType>>& a) {
  return persistentStore_->saveDrafts(a);
}

// The old index and the new draft travel in one call, so the facade never has a state in which the
// old draft is gone and the new one is not yet handed over.
int NRUnityCacheManager::replaceDraft(std::uint32_t oldIdx, const std::shared_ptr<NRDraftType>& draft) {
  return persistentStore_->replaceDraft(oldIdx, draft);
}

NRList<std::shared_ptr<NRDraftType>> NRUnityCacheManager::loadAllDrafts() { return persistentStore_->loadAllDrafts(); }

int NRUnityCacheManager::deleteDraftWithIndex(std::uint32_t a) { return persistentStore_->deleteDraftWithIndex(a); }

// The time is passed on as it is; the facade neither checks it nor converts its unit.
int NRUnityCacheManager::markDraftSending(std::uint32_t idx, double since) {
  return persistentStore_->markDraftSending(idx, since);
}

int NRUnityCacheManager::sweepDraftFiles() { return persistentStore_->sweepDraftFiles(); }

// Relations are not kept in the page caches, so each load asks the store, and
// cleanupLastUserFromCache() has no unsaved relations to write.
NRPersistentStoreForRelation::AccountList NRUnityCacheManager::loadAllFollowers() {
  return persistentStore_->loadAllFollowers();
}

NRPersistentStoreForRelation::AccountList NRUnityCacheManager::loadAllFans() { return persistentStore_->loadAllFans(); }

// The int results of the saves and deletes in this part come straight from the store. The facade
// does not retry or translate them, so the caller has to look at the code.
int NRUnityCacheManager::saveAllFollowers(const NRPersistentStoreForRelation::Accounts& a) {
  return persistentStore_->saveAllFollowers(a);
}

int NRUnityCacheManager::saveAllFans(const NRPersistentStoreForRelation::Accounts& a) {
  return persistentStore_->saveAllFans(a);
}

int NRUnityCacheManager::saveOneFollower(const NRDataSimpleAccount& a) { return persistentStore_->saveOneFollower(a); }

int NRUnityCacheManager::saveOneFans(const NRDataSimpleAccount& a) { return persistentStore_->saveOneFans(a); }

int NRUnityCacheManager::deleteOneFollower(const NRDataSimpleAccount& a) {
  return persistentStore_->deleteOneFollower(a);
}

int NRUnityCacheManager::deleteOneFans(const NRDataSimpleAccount& a) { return persistentStore_->deleteOneFans(a); }

// The recent lists have their own store calls. Saving one here does not touch the full lists
// handled by saveAllFollowers() and saveAllFans(), as far as the facade is concerned.
int NRUnityCacheManager::saveRecentFollowers(const NRPersistentStoreForRelation::Persons& a) {
  return persistentStore_->saveRecentFollowers(a);
}

NRPersonSimpleInfoList NRUnityCacheManager::loadRecentFollowers() { return persistentStore_->loadRecentFollowers(); }

int NRUnityCacheManager::updateRecentFollower(const NRPersonSimpleInfo& a) {
  return persistentStore_->updateRecentFollower(a);
}

int NRUnityCacheManager::deleteRecentFollower(const NRPersonSimpleInfo& a) {
  return persistentStore_->deleteRecentFollower(a);
}

int NRUnityCacheManager::saveRecentFans(const NRPersistentStoreForRelation::Persons& a) {
  return persistentStore_->saveRecentFans(a);
}

NRPersonSimpleInfoList NRUnityCacheManager::loadRecentFans() { return persistentStore_->loadRecentFans(); }

int NRUnityCacheManager::updateRecentFan(const NRPersonSimpleInfo& a) { return persistentStore_->updateRecentFan(a); }

int NRUnityCacheManager::deleteRecentFan(const NRPersonSimpleInfo& a) { return persistentStore_->deleteRecentFan(a); }

// The word is optional and goes on unresolved: the facade does not turn a missing word into a call
// of deleteAllSearchHistory().
int NRUnityCacheManager::deleteSearchHistoryWithWord(const NROptString& a) {
  return persistentStore_->deleteSearchHistoryWithWord(a);
}

int NRUnityCacheManager::deleteAllSearchHistory() { return persistentStore_->deleteAllSearchHistory(); }

NRList<std::shared_ptr<NRSearchHistoryInfo>> NRUnityCacheManager::loadSearchHistory() {
  return persistentStore_->loadSearchHistory();
}

int NRUnityCacheManager::updateSearchHistory(const NRSearchHistoryInfo& a) {
  return persistentStore_->updateSearchHistory(a);
}

// Elements are shared pointers and are not filtered here, so a null element reaches the store as
// it is.
int NRUnityCacheManager::saveKeptTopic(const std::vector<std::shared_ptr<NRDataTopic>>& a) {
  return persistentStore_->saveKeptTopic(a);
}

// A plain vector has no separate state for a failed read, so an empty result alone does not tell
// the caller why it is empty.
std::vector<std::shared_ptr<NRDataTopic>> NRUnityCacheManager::loadKeptTopic() {
  return persistentStore_->loadKeptTopic();
}

int NRUnityCacheManager::updateUserInputTopics(const std::vector<std::string>& a) {
  return persistentStore_->updateUserInputTopics(a);
}

NRStringList NRUnityCacheManager::loadUserInputTopics() { return persistentStore_->loadUserInputTopics(); }

NRList<std::shared_ptr<NRDataKeptRecordInf>> NRUnityCacheManager::loadAllKeptRecordInfo() {
  return persistentStore_->loadAllKeptRecordInfo();
}

int NRUnityCacheManager::saveKeptRecordInfo(const std::vector<std::shared_ptr<NRDataKeptRecordInf>>& a) {
  return persistentStore_->saveKeptRecordInfo(a);
}

// The optional id is handed over without a check, so a missing one is for the store to answer.
int NRUnityCacheManager::deleteKeptRecordInfo(const NROptString& a) {
  return persistentStore_->deleteKeptRecordInfo(a);
}

int NRUnityCacheManager::saveOneKeptRecordInfo(const NRDataKeptRecordInf& a) {
  return persistentStore_->saveOneKeptRecordInfo(a);
}

// The type is one byte wide. A larger integer is narrowed before it arrives, so 256 would come in
// as 0; callers must keep to 0 to 255 and load with the value they saved with.
int NRUnityCacheManager::saveOrUpdateChannelList(const std::vector<std::shared_ptr<NRDataChannel>>& a, std::uint8_t b) {
  return persistentStore_->saveOrUpdateChannelList(a, b);
}

NRList<std::shared_ptr<NRDataChannel>> NRUnityCacheManager::loadChannelListWithType(std::uint8_t a) {
  return persistentStore_->loadChannelListWithType(a);
}

int NRUnityCacheManager::savePushBannerDataToLocal(const std::vector<std::shared_ptr<NRDataBannerInfo>>& a) {
  return persistentStore_->savePushBannerDataToLocal(a);
}

NRList<std::shared_ptr<NRDataBannerInfo>> NRUnityCacheManager::loadPushBannerDataFromLocal() {
  return persistentStore_->loadPushBannerDataFromLocal();
}

// Takes one banner by reference, so unlike savePushBannerDataToLocal() there is no null entry to
// consider.
int NRUnityCacheManager::updatePushBannerWithBannerInfo(const NRDataBannerInfo& a) {
  return persistentStore_->updatePushBannerWithBannerInfo(a);
}

int NRUnityCacheManager::deleteAllPushBannerFromLocal() { return persistentStore_->deleteAllPushBannerFromLocal(); }

int NRUnityCacheManager::saveWQSmpInfArrayToLocal(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& a) {
  return persistentStore_->saveWQSmpInfArrayToLocal(a);
}

NRList<std::shared_ptr<NRDataWQSmpInf>> NRUnityCacheManager::loadWQSmpInfArrayFromLocal() {
  return persistentStore_->loadWQSmpInfArrayFromLocal();
}
