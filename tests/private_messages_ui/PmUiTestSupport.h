/*
 * Gives screen tests a controlled world: virtual time, fresh shared objects and scripted server
 * answers. SetUp installs the clock and clears state left by earlier tests, then the test calls
 * start() for a window and a touch injector, which the tap and picture helpers need. Time has two
 * sides: advance() and settle() drive the virtual clock and the run loop, while pumpUntil() and
 * pumpFor() wait for work such as server replies. TearDown takes it all apart while the objects
 * that late callbacks may use still exist.
 */
#pragma once
// Shared set-up of the private-message screen tests: the signed-in account
// "alice" with its real caches and store, commands answered by a loopback
// command server (conversation lists and pages as the server writes them,
// the fans list for the receiver picker), a virtual clock, a fresh
// application with a key window in the asked orientation, and PNG artefacts.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../private_messages/PrivateMessageTestSupport.h"
#include "app_shell/NRContainerView.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRelationDataCacher.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"
#include "richtext/NRClickItem.h"
#include "run_loop_wait.h"
#include "storage/NRPersonSimpleInfo.h"

namespace pmui_test {

using namespace pm_test;

// The page controller that hosts a left-side page: records the tap payloads.
class RecordingPagesDelegate : public pf::core::Object, public NRContainerViewDelegate {
 public:
  // Holding the items by shared pointer lets a test inspect them after the view that sent them is
  // gone.
  void OnItemClick(const std::shared_ptr<NRClickItem>& item) override { items.push_back(item); }
  void CloseRight() override { ++closes; }
  std::vector<std::shared_ptr<NRClickItem>> items;
  int closes = 0;
};

// A conversation partner as the list shows it.
struct Partner {
  // Links the three lists of the answer: author or receiver of the message, user entry and account
  // entry all use this id.
  std::string id;
  std::string nick;
  std::string text;
  std::int8_t box = 1;        // 1 received, 2 sent by alice
  std::int32_t unread = 0;
};

class PmUiFixture : public PrivateMessageTest {
 protected:
  void SetUp() override {
    // The base comes first because caches_ and server_, used below, belong to it.
    PrivateMessageTest::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    // Installed before the application and any view is made, so that their timers run on virtual
    // time.
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    NRPageFactory::reset();
    // Removes the shared manager so that no relations loaded earlier are seen; the old one is kept
    // for TearDown to put back.
    previousRelations_ = NRRelationChainManager::setSharedManager(nullptr);
    caches_->saveAllFans({});
    // Words an earlier test left in dave's input are not this test's.
    caches_->savePrivateMsgSessionMode("dave", NRDataPrivateMsgSessionMode());
    if (auto recent = caches_->loadRecentFans())
      for (const auto& p : *recent) caches_->deleteRecentFan(*p);
    // The handler captures this, so the fixture must outlive the last request the server answers.
    server_.setCommandHandler("getUserList", [this](const CommandRecord& r) { return fansAnswer(r); });
  }

  void TearDown() override {
    // Lets pending delays and animations run out while the window and its views still exist.
    clock_->advance(30);
    NRTipsView::releaseSharedInstance();
    touches_.reset();
    if (window_) {
      // Iterates over a copy, since removeFromSuperview changes the list being walked.
      for (auto& v : std::vector<std::shared_ptr<pf::ui::View>>(window_->subviews())) v->removeFromSuperview();
    }
    window_.reset();
    NRPageFactory::reset();
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    // Gives callbacks already under way time to arrive before the shared manager is swapped and
    // the clock removed.
    pumpFor(50);
    NRRelationChainManager::setSharedManager(previousRelations_);
    pf::ui::Application::resetShared();
    scoped_.reset();
    PrivateMessageTest::TearDown();
  }

  // ---- Window ----
  void start(int orientation) {
    // The orientation is set before the window is made, so the application and the window agree on
    // the screen's shape.
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    window_->setBackgroundColor(pf::gfx::Color::rgb255(226, 230, 236));
    window_->makeKeyAndVisible();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  void advance(double seconds) { clock_->advance(seconds); }
  // Runs what is already due without moving the clock; anything scheduled for later needs
  // advance().
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  bool pumpUntil(const std::function<bool()>& pred) { return nrtest::spinUntil(pred); }
  void pumpFor(int ms) {
    // The predicate is never true, so the wait always lasts its full time.
    nrtest::spinUntil([] { return false; }, std::chrono::milliseconds(ms));
  }
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  void writeWindow(const std::string& name) {
    settle();
    // A failed ASSERT ends only this helper; the calling test goes on unless it checks for fatal
    // failures.
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact(name)));
  }
  // A null target view means window coordinates, which the touch injector expects.
  pf::gfx::Point inWindow(pf::ui::View& view, pf::gfx::Point p) { return view.convertPointToView(p, nullptr); }
  void tapView(const std::shared_ptr<pf::ui::View>& view) {
    const auto b = view->bounds();
    // Aims at the centre, so a view of 44 by 30 is tapped at (22, 15) of its own bounds. The view
    // must lie in window_ and be uncovered at that point.
    touches_->tap(inWindow(*view, {b.size.width / 2, b.size.height / 2}));
    advance(0.1);
  }
  // The colour of one window pixel as last rendered.
  pf::gfx::Color pixel(double x, double y) {
    // Each call renders the whole window again without settling first, so call settle() if layout
    // is pending. Coordinates are truncated, so 10.9 reads column 10, and a failed render gives
    // the clear colour.
    auto picture = pf::ui::Renderer::renderView(*window_);
    return picture ? picture->pixelColor(static_cast<int>(x), static_cast<int>(y)) : pf::gfx::Color::clear();
  }

  // ---- Server ----
  // The conversation list page as the server writes it.
  static AnswerPacket conversations(const std::vector<Partner>& partners, std::int32_t newestTime = 1'700'000'000) {
    AnswerPacket answer;
    std::vector<brisel::PrivateMsg> msgs;
    std::vector<brisel::PrivateUser> users;
    std::vector<brisel::SimpleAccount> accounts;
    for (std::size_t i = 0; i < partners.size(); ++i) {
      const auto& p = partners[i];
      brisel::PrivateMsg m;
      // Ids and times fall together, an hour per row: the second partner gets id 899 and, by
      // default, time 1,699,996,400.
      m.message = wireMsg(std::int64_t(900 - i), p.box == 2 ? "alice" : p.id, p.text,
                          newestTime - static_cast<std::int32_t>(i) * 3600);
      m.msgBox = p.box;
      if (p.box == 2) m.message.parentAuthor = p.id;  // a sent message names its receiver
      msgs.push_back(m);
      auto user = wirePrivateUser(p.id, p.nick);
      user.targetUnreadCount = p.unread;
      users.push_back(user);
      accounts.push_back(wireAccount(p.id, p.nick));
    }
    putList(answer, "privateMsgList", msgs);
    putList(answer, "privateUserList", users);
    putList(answer, "refAccountList", accounts);
    // The whole list fits one page, so no further page is announced.
    answer.body().set("hasNext", static_cast<std::int8_t>(0));
    return answer;
  }

  CommandReply fansAnswer(const CommandRecord& r) {
    // Guards fans_, as the server may call this off the test's thread; a test that changes fans_
    // while requests can arrive should lock mutex_ too.
    std::lock_guard<std::mutex> g(mutex_);
    AnswerPacket packet;
    std::vector<brisel::SimpleAccount> accounts;
    // Only the first page of user type 2 has entries. A missing userType becomes -1 and gets an
    // empty list, while a missing pageNo counts as page 1.
    if (r.body->int8("userType").value_or(-1) == 2 && r.body->int32("pageNo").value_or(1) == 1)
      for (auto& [id, nick] : fans_) accounts.push_back(wireAccount(id, nick));
    packet.body().set("total", static_cast<std::int32_t>(accounts.size()));
    putList(packet, "accountList", accounts);
    return CommandReply::answer(packet);
  }
  // Loads the fans list from the server into the relation cache.
  void loadFans() {
    auto relations = NRRelationChainManager::shareInstance();
    relations->fansManagerClearAndReload();
    auto fans = relations->dataCacherForFollowEachOther();
    // The end flag alone is not enough: the cache must also hold as many people as fans_, eight by
    // default.
    ASSERT_TRUE(pumpUntil([&] { return fans->isLoadingEnd() && fans->relationData().size() == fans_.size(); }));
  }
  void addRecentFan(const std::string& id, const std::string& nick) {
    auto p = std::make_shared<NRPersonSimpleInfo>();
    p->setAccountId(id);
    p->setNickName(nick);
    NRRelationChainManager::shareInstance()->fansManagerAddRecentContact(p);
  }

  // Includes requests for the list of partners as well as for a single conversation; callers tell
  // them apart by msgType.
  std::vector<CommandRecord> listRequests() const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "getPrivateMsgList") out.push_back(c);
    return out;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
  std::shared_ptr<NRRelationChainManager> previousRelations_;
  std::mutex mutex_;
  // Served in this order, which is deliberately not sorted here. The nicknames mix Chinese, Latin
  // letters and one leading digit, and some ids share their first letters.
  std::vector<std::pair<std::string, std::string>> fans_{
      {"zhangsan", "张三"}, {"lisi", "李四"}, {"wangwu", "王五"}, {"bob", "Bob"},
      {"bella", "bella"},   {"seven", "7up"}, {"zhaoliu", "赵六"}, {"anna", "安娜"}};
};

}  // namespace pmui_test
