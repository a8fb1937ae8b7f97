#pragma once
// NRGetSearchRecordManager: the user's kept search words ("getSearchRecord"),
// 20 a page by the server's position cursor, the whole list stored in the
// account's store after each page. The cursor moves on only when a page
// arrived. Main thread only.

#include <cstdint>
#include <memory>

#include "logic/NRSearchRecordProtocols.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfGetSearchRecord = "NotificationOfGetSearchRecord";

class NRGetSearchRecordManager : public pf::core::Object, public NRGetSearchRecordManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 20;

  static std::shared_ptr<NRGetSearchRecordManager> shareManager();
  static std::shared_ptr<NRGetSearchRecordManager> setSharedManager(std::shared_ptr<NRGetSearchRecordManager> manager);

  NRGetSearchRecordManager();
  ~NRGetSearchRecordManager() override;

  NR_GET_SEARCH_RECORD_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  std::int32_t lastPos() const { return lastPos_; }
  bool hasMore() const { return hasMore_; }

 private:
  void request();
  void cancel();
  void reply(const pf::core::Notification& n);
  void allCancelled();
  std::shared_ptr<NRGetSearchRecordManagerDelegate> delegate() const { return delegate_.lock(); }

  NRKeptRecordList dataSource_;
  std::weak_ptr<NRGetSearchRecordManagerDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::shared_ptr<NRBaseRequest> sent_;
  // The cursor of the pending request, and of the next page.
  std::int32_t requestedPos_ = 0;
  std::int32_t lastPos_ = 0;
  bool hasMore_ = true;
};
