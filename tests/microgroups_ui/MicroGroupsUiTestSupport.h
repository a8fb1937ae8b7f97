#pragma once
// Shared set-up of the micro-group screen tests: the timeline screens'
// fixture (signed-in account, loopback command and picture servers, virtual
// clock, window) with the micro-group services registered and fresh
// micro-group managers, a server that answers "getWQMsgList" from a script
// per list (group id and message type, as the server decodes them), and
// group message pages as the server writes them.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "../timeline_ui/TimelineUiTestSupport.h"
#include "foundation/GroupRecords.h"
#include "microgroups/NRMicroGroupServices.h"
#include "microgroups/NRWQGroupInfoManager.h"
#include "microgroups/NRWQGroupListManager.h"
#include "microgroups/NRWQGroupMemberManager.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Label.h"
#include "wire/AttrBundle.h"
#include "wire/BixOutputStream.h"
#include "wire/MicroGroupStructs.h"

namespace mgui_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using timeline_ui_test::WireMessage;

inline std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

inline std::shared_ptr<NRDataWQSmpInf> group(std::int64_t id, const std::string& name, std::uint8_t type = 1) {
  auto g = std::make_shared<NRDataWQSmpInf>();
  g->setWqId(id);
  g->setWqName(name);
  g->setWqType(type);
  return g;
}

// Counts the posts of one notification name and keeps their user infos.
class Posts {
 public:
  explicit Posts(std::string name) {
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), std::move(name),
        [this](const pf::core::Notification& n) { infos.push_back(n.userInfo); objects.push_back(n.object); });
  }
  ~Posts() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  Posts(const Posts&) = delete;
  Posts& operator=(const Posts&) = delete;
  std::size_t count() const { return infos.size(); }
  std::vector<pf::core::Value> infos;
  std::vector<pf::core::Value> objects;
};

class MicroGroupsUiFixture : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    ASSERT_EQ(registerMicroGroupServices(), 0);
    resetManagers(true);
    server_.setHandler([this](const CommandRecord& c) { return reply(c); });
  }
  void TearDown() override {
    for (auto& v : hosted_) v->removeFromSuperview();
    hosted_.clear();
    clock_->advance(5);
    TimelineUiFixture::TearDown();
    resetManagers(false);
    unregisterMicroGroupServices();
  }
  static void resetManagers(bool fresh) {
    NRWQGroupMsgManager::setSharedManager(fresh ? std::make_shared<NRWQGroupMsgManager>() : nullptr);
    NRWQGroupListManager::setSharedManager(fresh ? std::make_shared<NRWQGroupListManager>() : nullptr);
    NRWQGroupInfoManager::setSharedManager(fresh ? std::make_shared<NRWQGroupInfoManager>() : nullptr);
    NRWQGroupMemberManager::setSharedManager(fresh ? std::make_shared<NRWQGroupMemberManager>() : nullptr);
    NRWQNewMsgManager::setSharedManager(fresh ? std::make_shared<NRWQNewMsgManager>() : nullptr);
    NRWQNewMsgController::releaseIntance();
  }

  // ---- Server ----
  using ListId = std::pair<std::int64_t, int>;  // group id, message type
  static ListId listOf(const CommandRecord& c) {
    if (!c.body) return {0, -1};
    return {c.body->int64("wqId").value_or(0), c.body->int8("msgType").value_or(-1)};
  }
  CommandReply reply(const CommandRecord& c) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (c.functionName == "getWQMsgList") {
      auto& queue = lists_[listOf(c)];
      if (!queue.empty()) {
        CommandReply r = queue.front();
        queue.pop_front();
        return r;
      }
      return CommandReply::answer(groupPage({}, 0));
    }
    ++othersAnswered_[c.functionName];
    auto& queue = others_[c.functionName];
    if (!queue.empty()) {
      CommandReply r = queue.front();
      queue.pop_front();
      return r;
    }
    return CommandReply::answer(AnswerPacket());
  }
  void scriptList(std::int64_t groupId, int msgType, CommandReply r) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    lists_[{groupId, msgType}].push_back(std::move(r));
  }
  void enqueue(const std::string& command, CommandReply r) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    others_[command].push_back(std::move(r));
  }
  // How many requests of a command answered from `others_` have taken their
  // answer (a request is recorded before its answer is chosen: an answer
  // queued after the record alone may still go to that request).
  int answeredCount(const std::string& command) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return othersAnswered_[command];
  }
  std::vector<CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<CommandRecord> out;
    for (const auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }

  // A "getWQList" answer of groups (id, name, type).
  static AnswerPacket groupListAnswer(const std::vector<std::tuple<std::int64_t, std::string, int>>& groups) {
    AnswerPacket answer;
    answer.body().set("hasNext", std::int8_t{0});
    std::vector<brisel::WQSmpInf> list;
    for (const auto& [id, name, type] : groups) {
      brisel::WQSmpInf g;
      g.wqId = id;
      g.wqName = name;
      g.wqType = static_cast<std::int8_t>(type);
      list.push_back(g);
    }
    if (!list.empty()) handler_test::putList(answer, "wqList", list);
    return answer;
  }
  // A "getWQMsgAmount" answer: the new-message counts in the asked order.
  static AnswerPacket amountsAnswer(const std::vector<std::int32_t>& values) {
    qor::BixOutputStream out;
    out.writeHead(qor::kBixList, 0);
    out.writeInt32(static_cast<std::int32_t>(values.size()), 0);
    for (auto v : values) out.writeInt32(v, 0);
    AnswerPacket answer;
    qor::AttrMap map = answer.body().map();
    map["wqAmtList"]["list<int32>"] = qor::Bytes(out.data(), out.data() + out.length());
    answer.body() = nrtest::CommandAttrs(std::move(map));
    return answer;
  }

  // A "getWQMsgList" page of `messages` (newest first) and the messages
  // they quote.
  AnswerPacket groupPage(const std::vector<WireMessage>& messages, std::int8_t hasNext = 1,
                         const std::vector<WireMessage>& refs = {}) {
    AnswerPacket answer;
    answer.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", hasNext).set("total", std::int32_t{500});
    std::vector<brisel::Msg> list, refList;
    for (const auto& m : messages) list.push_back(timeline_ui_test::toWire(m));
    for (const auto& m : refs) refList.push_back(timeline_ui_test::toWire(m));
    if (!list.empty()) handler_test::putList(answer, "msgList", list);
    if (!refList.empty()) handler_test::putList(answer, "refMsgList", refList);
    handler_test::putList(answer, "refAccountList", accounts());
    return answer;
  }
  // Group messages `from` down, in Chinese, a picture every third one.
  std::vector<WireMessage> groupMessages(std::int64_t from, int count) {
    auto list = timeline_ui_test::plainMessages(from, count);
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i].content = "群聊第" + std::to_string(list[i].id) + "条：周末一起去爬山吧，天气预报说是晴天";
      if (i % 3 == 0) list[i].imageUrls = {pictureUrl("/thumb/" + std::to_string(list[i].id))};
    }
    return list;
  }

  // ---- Views ----
  template <class T>
  std::shared_ptr<T> host(std::shared_ptr<T> view) {
    window_->addSubview(view);
    hosted_.push_back(view);
    settle();
    return view;
  }
  // Turns the loop (and the clock, for the pull-down animation) until the
  // page is neither refreshing nor loading more. The requests' time-outs run
  // on the same clock, so it goes on by two seconds at most, well within the
  // shortest of them; then only real time passes while the answer comes.
  bool waitIdle(const std::shared_ptr<NRBasePageView>& page) {
    auto idle = [&] { return !page->isRefresh() && !page->isGetMore(); };
    for (int i = 0; i < 20; ++i) {
      pumpFor(5);
      if (idle()) break;
      advance(0.1);
    }
    if (!pumpUntil(idle)) return false;
    pumpFor(20);
    return true;
  }
  std::string tipText() {
    settle();
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : std::string("<no tip>");
  }
  static void chooseGroup(const std::shared_ptr<NRDataWQSmpInf>& g) {
    pf::core::Dictionary info;
    if (g) info["KeyForPeltoGroupInfo"] = pf::core::Value(g);
    pf::core::NotificationCenter::defaultCenter().post("NotificationForPeltoGroupChanged", pf::core::Value(),
                                                       pf::core::Value(std::move(info)));
  }
  static long rows(const std::shared_ptr<NRBasePageView>& page) {
    return page->timelineView()->numberOfRowsInSection(0);
  }
  // What the draft manager announces after the user's post to a group succeeded.
  static void postedToGroup(std::int64_t wqId, std::int64_t msgId) {
    auto author = std::make_shared<NRDataSimpleAccount>();
    author->setAccountId(std::string("alice"));
    author->setNickName(std::string("爱丽丝"));
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(msgId);
    r->setType(1);
    r->setTime(1'800'000'000);
    r->setWqId(wqId);
    r->setContent(std::string("刚发到群里的一条"));
    r->setAccount(author);
    pf::core::NotificationCenter::defaultCenter().post("NotificationForAddForgedWQMsg",
                                                       pf::core::Value(std::static_pointer_cast<pf::core::Object>(r)));
  }

  std::map<ListId, std::deque<CommandReply>> lists_;
  std::map<std::string, std::deque<CommandReply>> others_;
  std::map<std::string, int> othersAnswered_;
  std::vector<std::shared_ptr<pf::ui::View>> hosted_;
};

}  // namespace mgui_test
