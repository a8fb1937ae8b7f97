#pragma once
// NRSubscribeManager: the user's kept topics ("getKeptTopicList"), 50 a
// page, a first page and at most two further ones. The loaded list goes to
// the store, the server's total to the settings. The page position moves on
// only when a page arrived, so a failed page is asked again from the same
// place. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRSubscribeManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kSubscribeManagerTopicResult = "NRSubscribeManagerTopicResult";

class NRSubscribeManager : public pf::core::Object, public NRSubscribeManagerProtocol {
 public:
  static std::shared_ptr<NRSubscribeManager> shareManager();
  static std::shared_ptr<NRSubscribeManager> setSharedManager(std::shared_ptr<NRSubscribeManager> manager);

  NRSubscribeManager();
  ~NRSubscribeManager() override;

  NR_SUBSCRIBE_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // Back to the state at creation (account change); the request in flight
  // is cancelled so that its page cannot land in the next account's list.
  void subscribeManagerCleanup();

  // A topic was kept (or no longer kept) on the server by this program: the
  // list in memory and in the store follows at once, so that those who read
  // it (the editor's topic chooser) need not wait for the next load.
  void keptTopicChanged(std::int64_t topicId, const std::string& text, bool kept);

  std::int32_t pageNav() const { return pageNav_; }
  std::int32_t totalTopicCount() const { return totalTopicCount_; }

 private:
  void sendPage(std::int32_t navigation);
  void cancelOutstanding();
  void reply(const pf::core::Notification& n);
  void allCancelled();
  template <class F>
  void report(F call);

  NRKeptTopicList topicList_;
  std::vector<std::weak_ptr<NRSubscribeManagerReportDelegate>> delegates_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::int32_t totalTopicCount_ = -1;
  std::int32_t pageSize_ = 50;
  // -1 nothing answered yet; 0 the first page answered; 1, 2 further pages.
  std::int32_t pageNav_ = -1;
  std::int32_t refTime_ = 0;
  std::int64_t refTopicId_ = 0;
};
