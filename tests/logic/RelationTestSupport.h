#pragma once
// Support for the relation tests: a loopback server that answers
// "getUserList" from per-account relation lists, and readers of what the
// relation cache shows and stores.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRelationDataCacher.h"
#include "pf/core/Clock.h"

namespace lists_test {

// The relation lists the server knows: (host account, user type) -> accounts
// (id, nickname). Pages are cut as the request asks.
class UserListServer {
 public:
  using Entry = std::pair<std::string, std::string>;
  void set(const std::string& host, std::int8_t type, std::vector<Entry> accounts) {
    std::lock_guard<std::mutex> g(mutex_);
    lists_[{lower(host), type}] = std::move(accounts);
  }
  // Totals announced larger than the lists by `extra`.
  void overstateTotals(std::int32_t extra) {
    std::lock_guard<std::mutex> g(mutex_);
    extraTotal_ = extra;
  }
  // A failure answer (ret) for the next `n` pages.
  void failNext(int n, std::int32_t ret) {
    std::lock_guard<std::mutex> g(mutex_);
    failures_ = n;
    failRet_ = ret;
  }
  // The account whose follows "followUser" changes.
  void setMe(const std::string& me) {
    std::lock_guard<std::mutex> g(mutex_);
    me_ = me;
  }
  // Answers as the server's general handler (a test's failure script replaces it).
  void install(nrtest::CommandServer& server) {
    server.setHandler([this](const CommandRecord& r) {
      if (r.functionName == "getUserList") return answer(r);
      if (r.functionName == "followUser") return follow(r);
      if (r.functionName == "getAccount") return account(r);
      return CommandReply::httpError(404);
    });
  }

 private:
  static std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }
  CommandReply answer(const CommandRecord& r) {
    std::lock_guard<std::mutex> g(mutex_);
    if (failures_ > 0) {
      --failures_;
      return CommandReply::answer(AnswerPacket().ret(failRet_));
    }
    const auto& body = *r.body;
    const std::string host = lower(body.string("hostId").value_or(""));
    const std::int8_t type = body.int8("userType").value_or(-1);
    const std::int32_t page = body.int32("pageNo").value_or(1);
    const std::int32_t size = body.int32("pageSize").value_or(20);
    const auto& all = lists_[{host, type}];
    std::vector<brisel::SimpleAccount> accounts;
    for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
         i < all.size() && i < static_cast<std::size_t>(page * size); ++i)
      accounts.push_back(handler_test::wireAccount(all[i].first, all[i].second));
    AnswerPacket packet;
    packet.body().set("total", static_cast<std::int32_t>(all.size()) + extraTotal_);
    handler_test::putList(packet, "accountList", accounts);
    return CommandReply::answer(packet);
  }

  static void erase(std::vector<Entry>& list, const std::string& id) {
    std::erase_if(list, [&](const Entry& e) { return lower(e.first) == lower(id); });
  }
  CommandReply follow(const CommandRecord& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string target = lower(r.body->string("accountId").value_or(""));
    auto& mine = lists_[{me_, 1}];
    auto& theirs = lists_[{target, 0}];
    // As the service: stopping to follow one not followed removes nothing.
    const bool followed = std::any_of(mine.begin(), mine.end(), [&](const Entry& e) { return lower(e.first) == target; });
    if (r.body->int8("followType") == 1 && !followed)
      return CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove));
    erase(mine, target);
    erase(theirs, me_);
    if (r.body->int8("followType") == 0) {
      mine.emplace_back(target, "nick " + target);
      theirs.emplace_back(me_, "me");
    }
    return CommandReply::answer();
  }
  CommandReply account(const CommandRecord& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string id = lower(r.body->string("accountId").value_or(""));
    brisel::Account a;
    a.accountId = id;
    a.nickName = "nick " + id;
    a.followerAmount = static_cast<std::int32_t>(lists_[{id, 0}].size());
    a.followingAmount = static_cast<std::int32_t>(lists_[{id, 1}].size());
    AnswerPacket packet;
    qor::AttrMap map = packet.body().map();
    map["account"][brisel::Account::className()] =
        wiretest::AnyWriter().structure(brisel::Account::info(), &a, 0).bytes();
    packet.body() = nrtest::CommandAttrs(std::move(map));
    return CommandReply::answer(packet);
  }

  std::mutex mutex_;
  std::string me_;
  std::map<std::pair<std::string, std::int8_t>, std::vector<Entry>> lists_;
  int failures_ = 0;
  std::int32_t extraTotal_ = 0;
  std::int32_t failRet_ = 0;
};

inline std::vector<std::string> accountIds(const NRRelationAccounts& accounts) {
  std::vector<std::string> ids;
  for (const auto& a : accounts) ids.push_back(a ? a->accountId().value_or("") : "<null>");
  return ids;
}

inline std::vector<std::string> storedIds(const NRPersistentStoreForRelation::AccountList& list) {
  return list ? accountIds(*list) : std::vector<std::string>{};
}

// Accounts "<prefix>0".. with nicknames cycling through `nicks`.
inline std::vector<UserListServer::Entry> makeAccounts(const std::string& prefix, int n,
                                                       const std::vector<std::string>& nicks) {
  std::vector<UserListServer::Entry> out;
  for (int i = 0; i < n; ++i) out.emplace_back(prefix + std::to_string(i), nicks[i % nicks.size()] + std::to_string(i));
  return out;
}

class RelationTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    previousRelations_ = NRRelationChainManager::setSharedManager(nullptr);
    users_.install(server_);
    clearStoredRelations();
  }

  // The store outlives a run of the tests: each test starts from empty lists.
  static void clearStoredRelations() {
    caches()->saveAllFollowers({});
    caches()->saveAllFans({});
    if (auto recent = caches()->loadRecentFollowers())
      for (const auto& p : *recent) caches()->deleteRecentFollower(*p);
    if (auto recent = caches()->loadRecentFans())
      for (const auto& p : *recent) caches()->deleteRecentFan(*p);
  }
  void TearDown() override {
    NRRelationChainManager::setSharedManager(previousRelations_);
    ListsTest::TearDown();
  }

  static std::shared_ptr<NRRelationChainManager> relations() { return NRRelationChainManager::shareInstance(); }
  static std::shared_ptr<NRRelationDataCacher> idols() { return relations()->dataCacherForIdols(); }
  static std::shared_ptr<NRRelationDataCacher> fans() { return relations()->dataCacherForFollowEachOther(); }

  // The getUserList commands the server received for `host`, as "type/page".
  std::vector<std::string> pagesAskedFor(const std::string& host) const {
    std::vector<std::string> out;
    for (const auto& c : server_.commands())
      if (c.functionName == "getUserList" && c.body && c.body->string("hostId") == host)
        out.push_back(std::to_string(c.body->int8("userType").value_or(-1)) + "/" +
                      std::to_string(c.body->int32("pageNo").value_or(-1)));
    return out;
  }

  // Turns the main loop until the cacher has no page in flight and shows `n` records.
  static bool waitForList(const std::shared_ptr<NRRelationDataCacher>& cacher, std::size_t n) {
    return protocol_test::pumpMainUntil([&] { return cacher->relationData().size() == n; });
  }

  UserListServer users_;
  std::shared_ptr<NRRelationChainManager> previousRelations_;
};

}  // namespace lists_test
