#pragma once
// Shared set-up of the discovery screen tests: the timeline screens' fixture
// (signed-in account, loopback command and picture servers, virtual clock,
// window) with fresh hall, channel and channel-message managers, a server
// that answers each command from a queue of its own (an empty answer when
// none is queued; the channel list from the server's channels, five a page),
// and answers of the hall lists as the server writes them.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../timeline_ui/TimelineUiTestSupport.h"
#include "discovery_ui/NRDiscoveryUi.h"
#include "logic/NRChannelListManager.h"
#include "logic/NRChannelMsgListManager.h"
#include "logic/NRGetFamousUserViewManager.h"
#include "logic/NRGetHotDirectMsgViewManager.h"
#include "logic/NRGetHotTopicViewManager.h"
#include "logic/NRGetHotUserViewManager.h"
#include "logic/NRGetKnownUserViewManager.h"
#include "pf/core/Bundle.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "wire/PlaceStructs.h"

namespace discovery_ui_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using timeline_ui_test::RecordingPagesDelegate;
using timeline_ui_test::WireMessage;

inline std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

class DiscoveryUiFixture : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    resetManagers();
    registerDiscoveryUi();
    server_.setHandler([this](const CommandRecord& c) { return reply(c); });
  }
  void TearDown() override {
    for (auto& v : hosted_) v->removeFromSuperview();
    hosted_.clear();
    clock_->advance(5);
    TimelineUiFixture::TearDown();
    resetManagers();
  }
  static void resetManagers() {
    NRGetHotDirectMsgViewManager::setSharedManager(nullptr);
    NRGetHotTopicViewManager::setSharedManager(nullptr);
    NRGetFamousUserViewManager::setSharedManager(nullptr);
    NRGetHotUserViewManager::setSharedManager(nullptr);
    NRGetKnownUserViewManager::setSharedManager(nullptr);
    NRChannelListManager::setSharedManager(nullptr);
    NRChannelMsgListManager::setSharedManager(nullptr);
  }

  // ---- Server ----
  CommandReply reply(const CommandRecord& c) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    auto& queue = replies_[c.functionName];
    if (!queue.empty()) {
      CommandReply r = queue.front();
      queue.pop_front();
      return r;
    }
    if (c.functionName == "getChannelList") return CommandReply::answer(channelPage(c));
    return CommandReply::answer(AnswerPacket());
  }
  void enqueue(const std::string& command, CommandReply r) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    replies_[command].push_back(std::move(r));
  }
  std::size_t commandCount(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : server_.commands()) n += c.functionName == name ? 1 : 0;
    return n;
  }
  std::vector<CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<CommandRecord> out;
    for (const auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }
  // The server's channel list of content type 0: (id, name) pairs.
  void setServerChannels(std::vector<std::pair<std::int32_t, std::string>> channels) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    serverChannels_ = std::move(channels);
  }
  AnswerPacket channelPage(const CommandRecord& c) {
    const std::int32_t pageNo = c.body ? c.body->int32("pageNo").value_or(1) : 1;
    std::vector<brisel::Channel> page;
    for (std::size_t i = static_cast<std::size_t>(pageNo - 1) * 5; i < serverChannels_.size() && page.size() < 5; ++i) {
      brisel::Channel ch;
      ch.channelId = serverChannels_[i].first;
      ch.channelName = serverChannels_[i].second;
      ch.iconUrl = {pictureUrl("/icon/" + std::to_string(ch.channelId))};
      page.push_back(ch);
    }
    AnswerPacket answer;
    if (!page.empty()) handler_test::putList(answer, "channelList", page);
    answer.body().set("total", static_cast<std::int32_t>(serverChannels_.size()));
    answer.body().set("timestamp", std::int64_t{1'700'000'000} + pageNo);
    answer.body().set("hashcode", 100 + pageNo);
    return answer;
  }

  // ---- Answers ----
  static AnswerPacket topicsAnswer(const std::vector<std::pair<std::string, std::int32_t>>& topics, bool hasNext,
                                   std::int64_t firstId = 1) {
    AnswerPacket answer;
    std::vector<brisel::Topic> list;
    for (std::size_t i = 0; i < topics.size(); ++i) {
      brisel::Topic t;
      t.topicId = firstId + static_cast<std::int64_t>(i);
      t.text = topics[i].first;
      t.totalMessage = topics[i].second;
      list.push_back(t);
    }
    if (!list.empty()) handler_test::putList(answer, "hotTopicList", list);
    answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
    return answer;
  }
  // Accounts with faces on the picture server; every third one verified.
  AnswerPacket usersAnswer(const std::string& listName, const std::vector<std::pair<std::string, std::string>>& users,
                           bool hasNext = false) {
    AnswerPacket answer;
    std::vector<brisel::SimpleAccount> list;
    int i = 0;
    for (const auto& [id, nick] : users) {
      brisel::SimpleAccount a = handler_test::wireAccount(id, nick);
      a.faceUrl = pictureUrl("/face/" + id);
      a.isVIP = i % 3 == 0 ? 1 : 0;
      a.followerAmount = 1200 + 37 * i;
      list.push_back(a);
      ++i;
    }
    if (!list.empty()) handler_test::putList(answer, listName, list);
    answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
    return answer;
  }
  static std::vector<std::pair<std::string, std::string>> people(int count, int from = 0) {
    static const char* nicks[] = {"小明", "王小二", "陈晨", "李雷", "韩梅梅", "张伟", "刘洋", "赵敏"};
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = from; i < from + count; ++i)
      list.emplace_back("user" + std::to_string(i), std::string(nicks[i % 8]) + std::to_string(i));
    return list;
  }
  // Messages with pictures every other row, and a repost now and then.
  AnswerPacket messagesAnswer(std::int64_t from, int count, bool hasNext) {
    auto list = timeline_ui_test::plainMessages(from, count);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i % 2 == 0) list[i].imageUrls = {pictureUrl("/thumb/" + std::to_string(list[i].id))};
    }
    return pageOf(list, {}, hasNext ? 1 : 0);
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
  // shortest of them; then only real time passes while the answer comes (on
  // a loaded machine the clock had run past the time-out and the request was
  // sent again).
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
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() ? tips->labelInfo()->text() : std::string("<no tip>");
  }

  std::map<std::string, std::deque<CommandReply>> replies_;
  std::vector<std::pair<std::int32_t, std::string>> serverChannels_;
  std::vector<std::shared_ptr<pf::ui::View>> hosted_;
};

// The colour of one pixel of a rendered picture (clear outside it).
inline pf::gfx::Color pixelOf(const pf::gfx::Image& image, pf::gfx::Point p) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return pf::gfx::Color::clear();
  return pf::gfx::Color::fromPremultipliedARGB(image.pixels()[static_cast<std::size_t>(y * image.pixelWidth() + x)]);
}

}  // namespace discovery_ui_test
