#pragma once
// What the followed and listened user lists share: one paged list of
// "getUserList" (20 accounts a page) per upper-cased account id, with the
// screens listening for it, one list request in flight for all accounts,
// and its reply merged into the account's list.
//
// A page's cursor advances only when the page arrived. A failed page is
// reported with its code (the command result first, then the envelope
// result, then the classified failure; -10005 when none says). A request
// that a cancel-all ended is reported as -10005 on a later turn of the main
// loop. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRUserListProtocols.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRPersonalRelationData;
namespace pf::core {
struct Notification;
}

namespace nr_relations {

std::string upper(const std::string& s);
bool sameIdIgnoringCase(const NROptString& a, const NROptString& b);

class UserListPager {
 public:
  static constexpr std::int32_t kPageSize = 20;
  using Delegates = std::vector<pf::core::ObjectRef>;
  struct Reports {
    std::function<void(const Delegates&, const std::string& accountId, std::int32_t code)> failed;
    std::function<void(const Delegates&, bool firstPage, bool hasNext, const std::string& accountId)> loaded;
  };

  UserListPager(std::int8_t userType, std::string notificationName, bool keepsTotal, Reports reports);
  ~UserListPager();

  const std::string& notificationName() const { return notificationName_; }

  void addDelegate(const pf::core::ObjectRef& delegate, const NROptString& accountId);
  // Removes the delegate; answers true when the account's entry went with it.
  bool removeDelegate(const pf::core::ObjectRef& delegate, const NROptString& accountId);
  // Cancels the request in flight and asks for the account's page (1 for a
  // refresh, else its cursor); answers the request handle.
  NRRequestHandle request(const NROptString& accountId, bool refresh);
  std::optional<NRUserListAccounts> list(const NROptString& accountId) const;
  // Takes `member` out of the account's list (and its total, where kept) and
  // tells the listeners as a refreshed list; false when it was not listed.
  bool dropMember(const NROptString& accountId, const std::string& member);
  void cancelRequest();
  const NRRequestHandle& requestInFlight() const { return request_; }
  // The listeners of the account (upper-cased id); none without an entry.
  Delegates delegatesOf(const std::string& key) const;
  // The account's new face (kNotificationForAccountFaceSaved) goes to its
  // rows in every account's list; whether one took it.
  bool takeAccountFace(const pf::core::Notification& notification);

  // The reply notification of this list's requests.
  void onReply(const std::shared_ptr<NRBaseResponse>& response);
  // The queue cancelled every request: the one in flight is told as a failure later.
  void onAllCancelled(const std::shared_ptr<pf::core::Object>& owner);

 private:
  std::shared_ptr<NRPersonalRelationData> entry(const std::string& key) const;

  std::int8_t userType_;
  std::string notificationName_;
  bool keepsTotal_;
  Reports reports_;
  std::map<std::string, std::shared_ptr<NRPersonalRelationData>> entries_;
  NRRequestHandle request_;
};

}  // namespace nr_relations
