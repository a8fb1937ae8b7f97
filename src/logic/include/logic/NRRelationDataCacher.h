#pragma once
// NRRelationDataCacher: one relation list of the current user (type 1: the
// accounts the user follows; type 2: the accounts that follow each other
// with the user), kept as a copy of the whole server list in the account's
// store, refreshed from the server ("getUserList") 50 accounts a page with
// 10 seconds between pages, plus the 20 most recently picked contacts.
//
// A server update (a "sync") belongs to the account that started it and to
// a generation number. A cancel-all, an account change or a reload ends it
// for good: its pending page and delayed continuation are dropped, a reply
// of an older generation is ignored, and the cacher is idle again
// (isLoadingEnd), so a later update can start. A sync that finds another
// account current when its last page arrives stores nothing.
//
// Stored lists are read on a background thread and shown on the main
// thread. Replies, delayed pages and section building run on the main
// thread; the lists are guarded by the cacher's lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "logic/NRRelationChainProtocols.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;
struct NRAccountFace;

// The reply notification of the relation pages (both lists).
inline constexpr const char* kRelationDataUpdateNotification = "kRelationDataUpdateNotification";

class NRRelationDataCacher : public pf::core::Object {
 public:
  static constexpr std::int32_t kPageSize = 50;
  static constexpr double kPageDelay = 10.0;
  static constexpr std::int32_t kMaxRetries = 3;
  static constexpr double kUpdateInterval = 43200.0;
  static constexpr std::size_t kMaxRecent = 20;

  // A cacher observing its replies and cancel-alls.
  static std::shared_ptr<NRRelationDataCacher> make(std::int8_t relationType);

  NRRelationDataCacher();
  ~NRRelationDataCacher() override;

  std::int8_t cRelationType() const { return relationType_; }
  void setCRelationType(std::int8_t type) { relationType_ = type; }

  // Ends a running sync, reads the stored lists on a background thread and
  // shows them; then updates them (at once when the list is empty, else
  // when the last update is more than 12 hours old).
  void loadDataFromLocalAndUpdateFromSvr();
  // Starts a sync when idle and the last update is more than 12 hours old.
  void updateRelationDataFromSvr();
  // Starts a sync when idle and the list is empty.
  void reloadRelationDataIfNeed();
  NRRelationSections getRelationDataForTableView() const;
  NRRelationPersons getRecentRelationDataList() const;
  void addRecentRelationData(const NRRelationPersonRef& person);
  void addRelationDataToList(const NRRelationAccountRef& account);
  void deleteRelationDataFromList(const NRRelationAccountRef& account);
  // An account's new face (kNotificationForAccountFaceSaved: the user's own,
  // who can be picked from the network search and so be a recent contact):
  // each recent contact of the account (by id, case ignored) with another
  // face is replaced by a copy with the new face, stored again with its
  // access time, so the order stays. Whether one changed.
  bool takeAccountFace(const NRAccountFace& face);

  // State (tests and the pickers).
  NRRelationAccounts relationData() const;
  bool isLoadingEnd() const;
  bool isFirstLoading() const;
  std::int32_t pageNo() const;
  // Consecutive failed pages of the running update.
  std::int32_t errorCnt() const;
  // True while the stored lists are being read.
  bool isLoadingFromStore() const;

 private:
  void observe();
  void applyStored(std::uint64_t generation, NRRelationAccounts accounts, NRRelationPersons persons);
  // Starts a sync at page 1 for the current account.
  void startSync(bool firstLoading);
  // Ends the running sync (if any) for good.
  void endSync();
  void updateDataFromSvr(bool restart);
  void updateDataFromSvrContinueWithDelay();
  void onUpdateRelationDataNotification(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  double lastUpdateTime() const;
  void setLastUpdateTimeNow() const;
  void joinLoader();

  mutable std::recursive_mutex lock_;
  std::int8_t relationType_ = 0;
  NRRelationAccounts arrRelationData_;
  NRRelationPersons arrRecentRelationData_;
  NRRelationAccounts arrRelationDataFromSvr_;
  std::int32_t pageNo_ = 1;
  std::int32_t curTotalDataCnt_ = 0;
  std::int32_t errorCnt_ = 0;
  bool isLoadingEnd_ = true;
  bool isFirstLoading_ = false;
  // The running sync: its generation, its account and its page in flight.
  std::uint64_t generation_ = 0;
  std::optional<std::string> syncAccount_;
  std::shared_ptr<NRHandlerBase> request_;
  bool loadingFromStore_ = false;
  std::thread loader_;
};
