#pragma once
// NRUnityCacheManager: the one door between the rest of the client and local
// storage. It owns the per-account object store, the page-cache directory
// (one timeline page cache per page parameter and the private-message page
// caches) and the repeating save timer; it decides which cache serves a page,
// loads the stored messages when an account opens, writes every dirty cache
// back every 300 seconds and on request, and forwards everything else to the
// cache or store that does it.
//
// Cache keys. Timeline caches live in two dictionaries of the directory,
// keyed by text made from the page parameter (NRPageCacheDirectory::
// keyForPage): page type 11 (one timeline group) by
// "<group id>_<content type>_<sub type>", every other page type by
// "<page type>_<sub type>_<content type>" (the group id takes no part).
// Private-message conversations are keyed by the partner's upper-case id.
//
// Handler services. Start-up registers the specialised handlers' cache
// services over pageCacheDirectory() (registerStorageHandlerServices in
// StorageHandlerServices.h), so that a page a handler answers into is the
// cache the facade serves and saves. The directory is the same object for
// every account; a start empties it.
//
// Threads and locks. Callers are the main thread, command-handler threads and
// the facade's own background threads (one per timer save, background save,
// start-up load and second load pass). The facade's recursive lock guards its
// dictionaries and is held for the whole of a save; the lock order is always
// facade, page cache, store, sub-store.
//
// Leaving an account. Every start (another account, the same one again, the
// start that begins log-out) first writes what the caches hold unsaved to the
// account that is being left, so nothing made on this device (messages being
// sent, failed sends) is lost, and only then empties the caches.
//
// Store failures (a file that cannot be opened, a damaged file moved aside, a
// failed write) are reported to the handler set with setStoreFailureHandler
// (by default one line on standard error) and kept as lastStoreError.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "foundation/NRError.h"
#include "pf/core/Lock.h"
#include "pf/core/Object.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"

namespace pf::core {
class Timer;
}
class NRPageCacheDirectory;

// A cached message's comment (repost) count changed; object: its 64-bit id.
inline constexpr const char* kNotificationForMsgCountChanged = "NotificationForMsgCountChanged";
// An account's face changed in the lists' records and account rows (the
// user's own, saved in the profile editor); object: the account id. Posted
// once per save, on the main thread, after every list took the face.
inline constexpr const char* kNotificationForCachedAccountFaceChanged = "NotificationForCachedAccountFaceChanged";

// The account's stored conversations were all read into memory (the end of
// the background pass of a load); posted on the main thread.
inline constexpr const char* kNotificationForPrivateMsgsLoadedFromStore = "NotificationForPrivateMsgsLoadedFromStore";

class NRUnityCacheManager : public pf::core::Object {
 public:
  // Seconds between two periodic saves.
  static constexpr double kMsgSaveToLocalInterval = 300.0;
  // Messages of each main page read by the first pass of the start-up load.
  static constexpr std::uint32_t kFirstPassMsgCnt = 10;

  // How the facade starts its background work: `body` must run once, off the
  // calling thread. The default starts a new detached thread per call.
  using BackgroundStarter = std::function<void(const std::string& name, std::function<void()> body)>;
  using StoreFailureHandler = NRPersistentStore::FailureHandler;

  // The process-wide facade, created on first use; never released.
  static std::shared_ptr<NRUnityCacheManager> shareInstance();

  NRUnityCacheManager();
  ~NRUnityCacheManager() override;
  NRUnityCacheManager(const NRUnityCacheManager&) = delete;
  NRUnityCacheManager& operator=(const NRUnityCacheManager&) = delete;

  // ---- Lifecycle and loading ----------------------------------------------------

  // Saves and drops what the previous account left, schedules the repeating
  // 300-second save on the calling thread's run loop and points the store at
  // the account (its file opens on the next operation).
  void initCacheSystemForCurAccount(const NROptString& accountId);
  // Stops the timer, waits for a running second load pass and running saves,
  // writes the caches to the account being left, closes the store and
  // empties every cache. Never waits for the first start-up pass.
  void cleanupLastUserFromCache();
  // Writes every dirty cache to the store on the calling thread.
  void saveMsgToLocalSync();
  // The same on a new background thread; returns at once.
  void saveMsgToLocalAsync();
  // First pass of the start-up load (the caller's thread): the 10 newest
  // stored messages of the home page and of mention pages 2, 9 and 10, and
  // the conversation list; then starts the second pass in the background.
  void loadLocalMsgToCache();
  // Second pass: fills every timeline cache to its local limit, loads every
  // listed conversation and the caches of every stored timeline group. Runs
  // on the calling thread; returns at once when a second pass already runs.
  void loadLeftLocalMsgToCache();

  // The object store; the same object for every account.
  const std::shared_ptr<NRPersistentStore>& persistentStore() const { return persistentStore_; }
  // The page caches; the same object for every account.
  const std::shared_ptr<NRPageCacheDirectory>& pageCacheDirectory() const { return pageCacheDirectory_; }
  void setStoreFailureHandler(StoreFailureHandler handler);
  std::optional<NRError> lastStoreError() const;
  // Replaces how background work is started (nullptr: new threads).
  void setBackgroundStarter(BackgroundStarter starter);
  // Blocks until every save and second pass started in the background has
  // finished. Not to be called from such a pass.
  void waitUntilBackgroundWorkFinished();
  bool isLoadingLocalData() const;
  bool isSavingMsgData() const;
  bool hasSaveTimer() const;

  // ---- Cache keys and lookups (diagnostics and tests) -------------------------------

  // "%llu_%d_%d" (group id, content, sub) for page type 11, else "%d_%d_%d"
  // (page type, sub, content).
  static std::string msgCacherKeyForPage(const MsgTypeParam& page);
  // The cache that serves the page; none until the page is used.
  std::shared_ptr<NRMsgMemoryCacher> existingMsgCacherForPage(const MsgTypeParam& page) const;
  std::vector<std::string> msgCacherKeys() const;
  std::vector<std::string> msgGroupCacherKeys() const;
  std::shared_ptr<NRPrivateMsgCacher> existingPrivateMsgCacherForMainPage() const;
  std::shared_ptr<NRPrivateMsgCacher> existingPrivateMsgCacherForSessionPage(const std::string& sessionId) const;

  // ---- Timeline page caches ------------------------------------------------------

  std::int32_t numbersOfMsgRecordForDataSource(const MsgTypeParam& page);
  std::shared_ptr<NRDataMsgRecord> firstMsgRecordForCurDataSource(const MsgTypeParam& page);
  std::shared_ptr<NRDataMsgRecord> lastMsgRecordForCurDataSource(const MsgTypeParam& page);
  std::shared_ptr<NRDataMsgRecord> msgRecordForCurIndex(const MsgTypeParam& page, std::int32_t index);
  NRMsgRecordList listOfMsgRecordForDataSource(const MsgTypeParam& page);
  void loadFirstPageFromLocal(const MsgTypeParam& page, std::int32_t requestPageSize);
  bool getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t requestPageSize, std::int64_t refMsgId,
                               std::int32_t* retMsgCnt, bool* retIsHasGap, std::int64_t* retRefBeginId,
                               std::int32_t* retRefBeginTime, std::int64_t* retRefEndId, std::int32_t* retRefEndTime);
  void saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page, const NRMessageList& msgList,
                                       const NRMessageList& refMsgList, const NRSimpleAccountList& refSimpleAccount,
                                       bool isHasGap, std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                       std::int64_t requestEndMsgId);
  void saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page, const NRMessageList& msgList,
                                       const NRMessageList& refMsgList, const NRSimpleAccountList& refSimpleAccount,
                                       std::int64_t refMsgId, std::int64_t refEndMsgId, bool isHasGap,
                                       std::int32_t requestPageSize);
  void insertForgedMsgRecordV2(const MsgTypeParam& page, const std::shared_ptr<NRDataMsgRecord>& record,
                               std::int32_t index);
  // Drops the page's cache; the next use makes a fresh, empty one.
  void cleanupMsgCacherForPage(const MsgTypeParam& page);

  // ---- Timeline operations over every cache --------------------------------------

  // Sets the repost count in every cache of the page type (groups included)
  // and writes the caches that changed at once. The host id is not used.
  // When a cache changed, kNotificationForMsgCountChanged (object: the
  // message id) is posted on the main thread, so that lists showing the
  // message lay its row out again.
  bool updateForwardTimes(std::int64_t msgId, std::int32_t msgType, std::int32_t forwardTimes,
                          const NROptString& hostId);
  // Removes the message from every timeline cache, timeline groups included.
  void deleteMsg(std::int64_t msgId);
  // The account has a new face (the user's own, saved in the profile
  // editor): every timeline cache, groups included, gives its records of the
  // account the new face; whether one did. Nothing is posted: the save step
  // posts kNotificationForCachedAccountFaceChanged once, after every list
  // took the face. Main thread.
  bool takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl);
  // Replaces the stored group list; the stored pages and caches of groups
  // that left the list are dropped.
  void saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups);
  NRGroupInfoList loadAllTimelineMsgGroupInfo();

  // ---- Private messages: the conversation list (page type 14) ----------------------

  // This and the two send updates below write the conversation list and the
  // conversation at once and return the store's result: kNRStoreOk, or why
  // they were not kept (the pages stay in memory and are written again at
  // the next save).
  int updateMsgRecordAndDataForMainPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                        const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                        const std::string& sessionId);
  void saveDataToCacheWhenRefreshForMainPage(const NRPrivateMessageList& msgList,
                                             const NRPrivateUserList& privateUserList,
                                             const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                             std::int32_t requestPageSize, std::int32_t* retNewMsgCnt);
  void saveDataToCacheWhenGetMoreForMainPage(const NRPrivateMessageList& msgList,
                                             const NRPrivateUserList& privateUserList,
                                             const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                             std::int32_t requestPageSize, std::int64_t refMsgId,
                                             std::int64_t refEndMsgId, std::int32_t* retNewMsgCnt);
  bool getNextPageMsgFromCacheForMainPage(std::int32_t requestPageSize, std::int64_t refMsgId, std::int32_t* retMsgCnt,
                                          bool* retIsHasGap, std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                          std::int64_t* retRefEndId, std::int32_t* retRefEndTime);
  void loadFirstPageMsgForMainPage(std::int32_t count);
  std::int32_t numbersOfMsgRecordOfDataSourceForMainPage();
  std::shared_ptr<NRDataPrivateMsgRecord> msgRecordForCurIndexMainPage(std::int32_t index);
  std::shared_ptr<NRDataPrivateMsgRecord> lastMsgRecordForDataSourceMainPage();
  std::set<std::string> accountIdSetForMainPage();
  void updateUnredMsgCntForMsgRecordOfMainPage(std::int32_t unreadCount, const std::string& sessionId);
  // Drops the conversation from the list, from memory and from the store;
  // returns the store's result (the first refusal of the two removals). The
  // list page, refused, stays marked and is written again at the next save.
  int removeRecordForMainPage(const std::string& sessionId);
  // A deletion of the whole conversation asked of the server (`leaving`) or
  // ended: the conversation stays in view but neither its list entry nor its
  // messages are stored meanwhile (NRPrivateMsgCacher::setPartnerLeaving and
  // setAllLeaving); ended, what is still here is stored again. The pages are
  // stored at once. Returns the store's result.
  int setSessionLeavingForMainPage(const std::string& sessionId, bool leaving);

  // ---- Private messages: one conversation (page type 15) ------------------------------

  std::int32_t totalMsgRecordCntForSessionPage(const std::string& sessionId);
  void sortMsgRecordListForSessionPage(const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMessage> msgDataForMsgIdOfSessionPage(std::int64_t msgId, const std::string& sessionId);
  void saveDataToCacheWhenRefreshForSessionPage(const NRPrivateMessageList& msgList,
                                                const NRPrivateUserList& privateUserList,
                                                const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                                std::int32_t requestPageSize, const std::string& sessionId,
                                                std::int32_t* retNewMsgCnt);
  void saveDataToCacheWhenGetMoreForSessionPage(const NRPrivateMessageList& msgList,
                                                const NRPrivateUserList& privateUserList,
                                                const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                                std::int32_t requestPageSize, std::int64_t refMsgId,
                                                std::int64_t refEndMsgId, const std::string& sessionId,
                                                std::int32_t* retNewMsgCnt);
  bool getNextPageMsgFromCacheForSessionPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                             const std::string& sessionId, std::int32_t* retMsgCnt, bool* retIsHasGap,
                                             std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                             std::int64_t* retRefEndId, std::int32_t* retRefEndTime);
  void loadFirstPageMsgForSessionPage(std::int32_t count, const std::string& sessionId);
  std::int32_t numbersOfMsgRecordOfDataSourceForSessionPage(const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMsgRecord> msgRecordForCurIndexSessionPage(std::int32_t index,
                                                                          const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMsgRecord> lastMsgRecordForDataSourceSessionPage(const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMsgRecord> newestMsgRecordForRefreshOfSessionPage(const std::string& sessionId);
  // The conversation's newest message received from the service, shown or
  // not (NRPrivateMsgCacher::newestReceivedMsgRecord).
  std::shared_ptr<NRDataPrivateMsgRecord> newestReceivedMsgRecordOfSessionPage(const std::string& sessionId);
  NRPrivateMsgRecordList msgRecordListOfNewAddForGetMoreForSessionPage(const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMessage> newestMsgDataForRefreshOfSessionPage(const std::string& sessionId);
  int insertMsgRecordForSendingOfSessionPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                             const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                             const std::shared_ptr<NRDataPrivateUser>& privateUser,
                                             const std::string& sessionId);
  int updateMsgStateForSendMsgOfSessionPage(std::int64_t msgId, std::int32_t msgState, const std::string& sessionId,
                                            std::int64_t realMsgId);
  int updateImageUrlsForSendMsg(std::int64_t msgId, const std::string& imageUrl, const std::string& sessionId);
  std::shared_ptr<NRDataPrivateMessage> msgDataForCurIndexOfSessionPage(std::int32_t index,
                                                                        const std::string& sessionId);
  // Removes the records at `positions` and the messages of `delMsgIdSet`
  // from the conversation, then shows its new first message on the list, or
  // takes it off the list when nothing is left visible.
  int removeMsgRecordAndDataForSessionPage(const std::set<std::int32_t>& positions, const std::string& sessionId,
                                            const std::set<std::int64_t>& delMsgIdSet);
  // The messages of the conversation that a refresh's answer shows deleted
  // elsewhere leave (NRPrivateMsgCacher::removeMsgsTheServerNoLongerLists);
  // when any did, the list shows the conversation's new first message, or
  // drops the conversation when nothing is left, and both are stored at
  // once. Returns how many left.
  std::int32_t removeMsgsGoneFromServerForSessionPage(const std::string& sessionId,
                                                      const std::set<std::int64_t>& answeredIds,
                                                      std::optional<std::int64_t> oldestAnswered);
  // A deletion of the conversation's messages `ids` asked of the server
  // (`leaving`) or ended: NRPrivateMsgCacher::setMsgsLeaving; meanwhile the
  // list stores the conversation with its newest message still kept
  // (setPartnerMsgsLeaving). The pages are stored at once. Returns the
  // store's result.
  int setMsgsLeavingForSessionPage(const std::string& sessionId, const std::set<std::int64_t>& ids, bool leaving);
  // The input text and mode of one conversation, kept in the store under its
  // partner's id; an empty text with mode 0 leaves nothing stored. Nil when
  // nothing is kept.
  int savePrivateMsgSessionMode(const std::string& sessionId, const NRDataPrivateMsgSessionMode& mode);
  std::shared_ptr<NRDataPrivateMsgSessionMode> loadPrivateMsgSessionMode(const std::string& sessionId);

  // ---- Store lists (forwarded unchanged) ------------------------------------------

  int saveDrafts(const std::vector<std::shared_ptr<NRDraftType>>& drafts);
  int replaceDraft(std::uint32_t oldIdx, const std::shared_ptr<NRDraftType>& draft);
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts();
  int deleteDraftWithIndex(std::uint32_t idx);
  int markDraftSending(std::uint32_t idx, double since);
  int sweepDraftFiles();

  NRPersistentStoreForRelation::AccountList loadAllFollowers();
  NRPersistentStoreForRelation::AccountList loadAllFans();
  int saveAllFollowers(const NRPersistentStoreForRelation::Accounts& accounts);
  int saveAllFans(const NRPersistentStoreForRelation::Accounts& accounts);
  int saveOneFollower(const NRDataSimpleAccount& account);
  int saveOneFans(const NRDataSimpleAccount& account);
  int deleteOneFollower(const NRDataSimpleAccount& account);
  int deleteOneFans(const NRDataSimpleAccount& account);
  int saveRecentFollowers(const NRPersistentStoreForRelation::Persons& persons);
  NRPersonSimpleInfoList loadRecentFollowers();
  int updateRecentFollower(const NRPersonSimpleInfo& person);
  int deleteRecentFollower(const NRPersonSimpleInfo& person);
  int saveRecentFans(const NRPersistentStoreForRelation::Persons& persons);
  NRPersonSimpleInfoList loadRecentFans();
  int updateRecentFan(const NRPersonSimpleInfo& person);
  int deleteRecentFan(const NRPersonSimpleInfo& person);

  int deleteSearchHistoryWithWord(const NROptString& word);
  int deleteAllSearchHistory();
  NRList<std::shared_ptr<NRSearchHistoryInfo>> loadSearchHistory();
  int updateSearchHistory(const NRSearchHistoryInfo& info);
  int saveKeptTopic(const std::vector<std::shared_ptr<NRDataTopic>>& topics);
  std::vector<std::shared_ptr<NRDataTopic>> loadKeptTopic();
  int updateUserInputTopics(const std::vector<std::string>& topics);
  NRStringList loadUserInputTopics();
  NRList<std::shared_ptr<NRDataKeptRecordInf>> loadAllKeptRecordInfo();
  int saveKeptRecordInfo(const std::vector<std::shared_ptr<NRDataKeptRecordInf>>& records);
  int deleteKeptRecordInfo(const NROptString& keyWord);
  int saveOneKeptRecordInfo(const NRDataKeptRecordInf& record);
  int saveOrUpdateChannelList(const std::vector<std::shared_ptr<NRDataChannel>>& channels, std::uint8_t type);
  NRList<std::shared_ptr<NRDataChannel>> loadChannelListWithType(std::uint8_t type);
  int savePushBannerDataToLocal(const std::vector<std::shared_ptr<NRDataBannerInfo>>& banners);
  NRList<std::shared_ptr<NRDataBannerInfo>> loadPushBannerDataFromLocal();
  int updatePushBannerWithBannerInfo(const NRDataBannerInfo& banner);
  int deleteAllPushBannerFromLocal();
  int saveWQSmpInfArrayToLocal(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& groups);
  NRList<std::shared_ptr<NRDataWQSmpInf>> loadWQSmpInfArrayFromLocal();

 private:
  std::shared_ptr<NRMsgMemoryCacher> getMsgMemoryCacherForPage(const MsgTypeParam& page);
  std::shared_ptr<NRPrivateMsgCacher> getPrivateMsgCacherForMainPage();
  std::shared_ptr<NRPrivateMsgCacher> getPrivateMsgCacherForSessionPage(const std::string& sessionId);
  // Snapshots of the directory's dictionaries, for walks that call into the
  // caches without holding the directory's lock.
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> msgCachers() const;
  std::vector<std::shared_ptr<NRMsgMemoryCacher>> msgGroupCachers() const;

  void saveRawMsgDataToLocal();
  // Writes the conversation list and one conversation to the store now: a
  // message of this device (being sent, failed, just confirmed or deleted)
  // is kept with its send state however the program ends. Returns the first
  // failure of the store, else kNRStoreOk.
  int savePrivateMsgPagesToLocal(const std::string& sessionId);
  // After messages left a conversation: the list's row shows its newest
  // message (or goes with the conversation's last one), and both are stored.
  int afterSessionMsgsRemoved(const std::shared_ptr<NRPrivateMsgCacher>& session, const std::string& sessionId);
  void runLeftLoad();
  void startInBackground(const std::string& name, std::function<void()> body);
  void msgSaveToLocalTimerFired();
  void reportStoreFailure(const NRError& error);

  mutable pf::core::RecursiveLock lock_;
  std::shared_ptr<NRPersistentStore> persistentStore_;
  // Its lock is a leaf: taken under the facade's lock, never held while a
  // cache works.
  std::shared_ptr<NRPageCacheDirectory> pageCacheDirectory_;
  std::shared_ptr<pf::core::Timer> timerForMsgSaveToLocal_;

  // The flags of the second load pass and of saves, with the count of
  // background saves started but not finished; one mutex guards them and
  // is never held while other work runs.
  mutable std::mutex flagMutex_;
  std::condition_variable flagChanged_;
  bool isLoadingLocalData_ = false;
  bool isSavingMsgData_ = false;
  std::int32_t pendingBackgroundSaves_ = 0;
  std::int32_t runningBackgroundWork_ = 0;

  mutable std::mutex hookMutex_;
  BackgroundStarter backgroundStarter_;
  StoreFailureHandler storeFailureHandler_;
  std::optional<NRError> lastStoreError_;
};
