/*
 * Answers the profile screens' commands from scripted state, so a test sets up accounts, lists and
 * failures first and then lets a screen ask. SetUp swaps the shared managers for none and routes
 * the server's commands to profileAnswer, which reads that state under scriptMutex_ and hands
 * commands it doesn't know to the base fixture's answer. TearDown puts the earlier managers back.
 * The unread functions declared here let a test set and read the count of new followers.
 */
#pragma once
// The profile screens against the loopback command server: the signed-in
// account "alice" with her full record ("getAccount"), her posts and picture
// posts ("getMsgList" by list key), her favourites ("getKeptMsg") and her
// followers and followed accounts ("getUserList"), each as the test scripts
// them; faces and thumbnails from the picture server. Fresh list managers
// for every test.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../timeline_ui/TimelineUiTestSupport.h"
#include "app_shell_ui/NRShellHooks.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRPersonalAccountManager.h"
#include "logic/NRPersonalBroadcastListManager.h"
#include "logic/NRPersonalFollowUserListManager.h"
#include "logic/NRPersonalListenUserListManager.h"
#include "profiles_accounts/NRWrapHeadView.h"
#include "wire/AccountStructs.h"

namespace profiles_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using timeline_ui_test::WireMessage;

void installUnreadProvider();
void setNewFollowers(int count);
int newFollowers();

// Files the value under name and then under its class name, written as a structure with tag 0. The
// body's map is copied, extended and put back, so entries set earlier survive. T must offer
// className() and info().
template <class T>
void putStructure(AnswerPacket& answer, const std::string& name, const T& value) {
  qor::AttrMap map = answer.body().map();
  map[name][T::className()] = wiretest::AnyWriter().structure(T::info(), &value, 0).bytes();
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

// The helpers that script users, favourites and other accounts take scriptMutex_, the lock
// profileAnswer reads under. me_ and the flags are plain members that a test sets directly, best
// before the screen asks.
class ProfileFixture : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // Each setter returns the manager it replaces, which is kept for TearDown; passing null leaves
    // nothing of an earlier test's lists in place.
    previousAccounts_ = NRPersonalAccountManager::setSharedManager(nullptr);
    previousPosts_ = NRPersonalBroadcastListManager::setSharedManager(nullptr);
    previousKept_ = NRCollectionManager::setSharedManager(nullptr);
    previousFollow_ = NRPersonalFollowUserListManager::setSharedManager(nullptr);
    previousListen_ = NRPersonalListenUserListManager::setSharedManager(nullptr);
    installUnreadProvider();
    // Nothing held of the account from an earlier test.
    NRConfig::setValueForSettingKey(NRWrapHeadView::kHeldRecordKey, true, pf::core::Value());
    // Set after the base SetUp so that this handler is the one in force; the base's own answers
    // remain reachable through answer(c).
    server_.setHandler([this](const CommandRecord& c) { return profileAnswer(c); });
    me_.accountId = "alice";
    me_.nickName = "爱丽丝的小屋";
    me_.gender = 2;
    me_.age = 25;
    me_.province = "浙江";
    // Holds both kinds of line break, "\r\n" and "\n", so a screen showing the summary meets each
    // of them.
    me_.summary = "喜欢摄影和旅行。\r\n周末常去西湖边拍照，\n欢迎交流！";
    me_.faceUrl = pictureUrl("/face/alice");
    // These amounts belong to the record alone. The totals of the user lists come from users_, so
    // setting one does not change the other.
    me_.followerAmount = 23;
    me_.followingAmount = 3;
    me_.postAmount = 328;
  }
  void TearDown() override {
    NRShellHooks::reset();
    TimelineUiFixture::TearDown();
    // The managers return only after the base fixture is down, so its teardown still runs with
    // this test's own managers.
    NRPersonalListenUserListManager::setSharedManager(previousListen_);
    NRPersonalFollowUserListManager::setSharedManager(previousFollow_);
    NRCollectionManager::setSharedManager(previousKept_);
    NRPersonalBroadcastListManager::setSharedManager(previousPosts_);
    NRPersonalAccountManager::setSharedManager(previousAccounts_);
  }

  // Checks the list outages first, then answers by function name. The first check has its own
  // block because the lock must be released before a branch below takes it again; std::mutex
  // cannot be locked twice by one thread.
  CommandReply profileAnswer(const CommandRecord& c) {
    {
      // The lists' service away: their connections close unanswered.
      std::lock_guard<std::mutex> lock(scriptMutex_);
      const bool list = c.functionName == "getMsgList" || c.functionName == "getUserList" ||
                        c.functionName == "getKeptMsg";
      // With both flags set, the closed connection wins over the hanging one. Account and follow
      // commands are still answered in either state.
      if (listsAway_ && list) return CommandReply::dropped();
      // The lists' service hanging: their connections stay open unanswered.
      if (listsHang_ && list) return CommandReply::stalled();
    }
    if (c.functionName == "getAccount") {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      // Counted before any failure is chosen, so dropped and refused requests are in the number
      // too.
      ++accountRequests_;
      if (accountAway_) return CommandReply::dropped();
      if (failAccount_) {
        AnswerPacket refused;
        refused.ret(20);
        return CommandReply::answer(refused);
      }
      AnswerPacket answer;
      std::string asked = c.body ? c.body->string("accountId").value_or("") : "";
      // The keys of others_ are lower case, so "BOB" finds "bob". The cast to unsigned char is
      // needed because tolower is undefined for negative values.
      for (char& ch : asked) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      auto other = others_.find(asked);
      // An id that was not scripted, or a missing one, gets alice's record rather than an error,
      // so a test about another account must add it with other() first.
      putStructure(answer, "account", other == others_.end() ? me_ : other->second);
      return CommandReply::answer(answer);
    }
    if (c.functionName == "followUser") {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      AnswerPacket answer;
      // Following only succeeds or is refused; users_ and the amounts in the records stay as they
      // were.
      if (failFollow_) answer.ret(20);
      return CommandReply::answer(answer);
    }
    if (c.functionName == "getKeptMsg") {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      // Scripted replies are used up one per request, oldest first. Once none are left, the answer
      // is an empty packet.
      if (kept_.empty()) return CommandReply::answer(AnswerPacket());
      auto reply = kept_.front();
      kept_.erase(kept_.begin());
      return reply;
    }
    if (c.functionName == "getUserList" && c.body) {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      const auto key = std::make_pair(c.body->string("hostId").value_or(""), c.body->int8("userType").value_or(-1));
      // Indexing creates an empty list for an unknown host and type, which then answers with total
      // 0 and no accountList.
      const auto& all = users_[key];
      const std::int32_t page = c.body->int32("pageNo").value_or(1), size = c.body->int32("pageSize").value_or(20);
      std::vector<brisel::SimpleAccount> accounts;
      // Pages count from 1: with 45 accounts and a size of 20, page 3 covers indexes 40 to 44 and
      // page 4 is empty.
      for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
           i < all.size() && i < static_cast<std::size_t>(page * size); ++i) {
        brisel::SimpleAccount a = handler_test::wireAccount(all[i].first, all[i].second);
        a.faceUrl = pictureUrl("/face/" + all[i].first);
        // Follows the place in the whole list and not in the page, so rows stay distinct: the
        // first has 100 followers, the 21st has 2100.
        a.followerAmount = static_cast<std::int32_t>(100 * (i + 1));
        accounts.push_back(a);
      }
      AnswerPacket answer;
      answer.body().set("total", static_cast<std::int32_t>(all.size()));
      if (!accounts.empty()) handler_test::putList(answer, "accountList", accounts);
      return CommandReply::answer(answer);
    }
    return answer(c);
  }

  // Picture posts: one picture each, addresses "/thumb/<id>".
  std::vector<WireMessage> picturePosts(std::int64_t from, int count) {
    std::vector<WireMessage> list;
    for (int i = 0; i < count; ++i) {
      WireMessage m;
      // Ids run downwards: from 100 with a count of 3 gives 100, 99 and 98.
      m.id = from - i;
      m.author = "alice";
      m.content = "照片" + std::to_string(m.id);
      m.imageUrls = {pictureUrl("/thumb/" + std::to_string(m.id))};
      list.push_back(m);
    }
    return list;
  }
  std::vector<WireMessage> ownPosts(std::int64_t from, int count) {
    // Only author and content are replaced; ids and all else stay as plainMessages made them.
    std::vector<WireMessage> list = timeline_ui_test::plainMessages(from, count);
    for (auto& m : list) {
      m.author = "alice";
      m.content = "第" + std::to_string(m.id) + "条：今天的西湖格外安静，湖面上飘着一层薄雾。";
    }
    return list;
  }
  AnswerPacket keptPage(std::int64_t first, int n, bool hasNext, std::int32_t total) {
    std::vector<WireMessage> messages;
    for (int i = 0; i < n; ++i) {
      WireMessage m;
      // Ids run upwards here, unlike in picturePosts, and the authors alternate, starting with
      // carol.
      m.id = first + i;
      m.author = i % 2 ? "bob" : "carol";
      m.content = "收藏的第" + std::to_string(first + i) + "条广播";
      messages.push_back(m);
    }
    AnswerPacket answer = pageOf(messages, {}, hasNext ? 1 : 0);
    // The total is given by the caller and need not match n, so one page can stand for part of a
    // longer list.
    answer.body().set("tNum", total);
    return answer;
  }
  void setUsers(const std::string& host, std::int8_t type, std::vector<std::pair<std::string, std::string>> ids) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    users_[{host, type}] = std::move(ids);
  }
  void scriptKept(CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    kept_.push_back(std::move(reply));
  }
  // The answer of every favourites' ask from now on, however many the page
  // makes (the one it makes when it is shown and the one when the record
  // arrives may come in either order).
  void answerKeptWith(const CommandReply& reply, int asks = 4) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    // Replaces whatever was scripted before. Requests beyond the given number get the empty packet
    // again.
    kept_.assign(static_cast<std::size_t>(asks), reply);
  }
  int accountRequests() {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return accountRequests_;
  }

  // Another account's full record, by lower-case id.
  brisel::Account& other(const std::string& id, const std::string& nick) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    // A second call with the same id keeps the other fields already set. The reference stays valid
    // when more accounts are added, as std::map does not move its entries; set further fields
    // through it before a screen asks.
    brisel::Account& a = others_[id];
    a.accountId = id;
    a.nickName = nick;
    a.faceUrl = pictureUrl("/face/" + id);
    return a;
  }

  brisel::Account me_;
  std::map<std::string, brisel::Account> others_;
  bool failAccount_ = false;
  bool accountAway_ = false;  // the record's connections close unanswered
  bool failFollow_ = false;
  bool listsAway_ = false;
  bool listsHang_ = false;
  int accountRequests_ = 0;
  std::vector<CommandReply> kept_;
  // Keyed by host id and user type; the order of the pairs is the order in which the pages deliver
  // them.
  std::map<std::pair<std::string, std::int8_t>, std::vector<std::pair<std::string, std::string>>> users_;
  std::shared_ptr<NRPersonalAccountManager> previousAccounts_;
  std::shared_ptr<NRPersonalBroadcastListManager> previousPosts_;
  std::shared_ptr<NRCollectionManager> previousKept_;
  std::shared_ptr<NRPersonalFollowUserListManager> previousFollow_;
  std::shared_ptr<NRPersonalListenUserListManager> previousListen_;
};

}  // namespace profiles_test
