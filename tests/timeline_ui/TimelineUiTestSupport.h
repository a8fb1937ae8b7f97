#pragma once
// Shared set-up of the timeline screen tests: the signed-in account with its
// real page caches and a loopback command server (TimelineTestSupport), a
// picture server on loopback, a virtual clock, a fresh application with a key
// window in the asked orientation, fresh banner, unread and group managers,
// and messages of every kind as the server writes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../logic/TimelineTestSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "foundation/NRConfig.h"
#include "http_server.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRGroupManager.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "run_loop_wait.h"
#include "richtext/NRClickItem.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimeLineRootViewController.h"
#include "timeline_ui/NRTimelineView.h"
#include "pf/ui/TableView.h"
#include "wire/DiscoveryStructs.h"

namespace timeline_ui_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;

// The unread counters (UnreadSupport.cpp: the controller's header and the
// shell's cannot meet in one file).
void installFreshUnreadController();
void restoreUnreadController();
void setUnreadCounts(int home, int atme);
int unreadHomeCount();
int unreadAtmeCount();

// A picture of one colour with a darker band, as PNG bytes.
inline std::string pngBytes(int w, int h, pf::gfx::Color colour) {
  auto c = pf::gfx::BitmapContext::create(w, h);
  c->setFillColor(colour);
  c->fillRect({0, 0, static_cast<double>(w), static_cast<double>(h)});
  c->setFillColor(pf::gfx::Color::rgba(0, 0, 0, 0.25));
  c->fillRect({0, h * 0.7, static_cast<double>(w), h * 0.3});
  auto bytes = pf::gfx::encodePNG(*c->snapshot());
  return std::string(bytes->begin(), bytes->end());
}

// One message as the server writes it.
struct WireMessage {
  std::int64_t id = 0;
  std::string author = "alice";
  std::string content;
  std::int8_t type = 1;
  std::int64_t rootId = 0;
  std::vector<std::string> imageUrls;
  std::vector<brisel::Video> videos;
  std::vector<brisel::Audio> audios;
  std::optional<brisel::GpsInf> gps;
  std::optional<brisel::ShareInfo> share;
  std::int32_t subCntType = 0;
  std::int32_t forwardTimes = 0;
};

inline std::int32_t timeOf(std::int64_t id) { return 1'700'000'000 + static_cast<std::int32_t>(id); }

inline brisel::Msg toWire(const WireMessage& m) {
  brisel::Msg w = handler_test::wireMsg(m.id, m.author, m.content, timeOf(m.id));
  w.type = m.type;
  w.rootId = m.rootId;
  w.parentId = m.rootId;
  w.imageUrls = m.imageUrls;
  if (!m.videos.empty()) {
    w.videoArray = m.videos;
    w.videoUrls = {m.videos[0].realUrl};
  }
  if (!m.audios.empty()) w.audioArray = m.audios;
  if (m.gps) w.gpsInfo = *m.gps;
  if (m.share) w.shareInfo = *m.share;
  w.subCntType = m.subCntType;
  w.forwardTimes = m.forwardTimes;
  return w;
}

// The page controller that hosts a left-side page: records the tap
// payloads and the requests to close the right panel.
class RecordingPagesDelegate : public pf::core::Object, public NRContainerViewDelegate {
 public:
  void OnItemClick(const std::shared_ptr<NRClickItem>& item) override { items.push_back(item); }
  void CloseRight() override { ++closes; }
  bool itemCanSelect() override { return canSelect; }
  std::vector<std::shared_ptr<NRClickItem>> items;
  int closes = 0;
  bool canSelect = true;
};

// Plain messages `from` down to `from - count + 1`.
inline std::vector<WireMessage> plainMessages(std::int64_t from, int count) {
  std::vector<WireMessage> list;
  for (int i = 0; i < count; ++i) {
    WireMessage m;
    m.id = from - i;
    m.author = i % 2 ? "bob" : "carol";
    m.content = "第" + std::to_string(m.id) + "条微博：今天也要开心";
    list.push_back(m);
  }
  return list;
}

class TimelineUiFixture : public timeline_test::LogicCacheTest {
 protected:
  void SetUp() override {
    // Every test starts without stored lists (the work folder outlives runs).
    for (const auto& entry : std::filesystem::directory_iterator(pf::core::Paths::documents(), ec_)) {
      if (entry.path().filename().string().rfind("alice_new.sqlite", 0) == 0) std::filesystem::remove(entry.path(), ec_);
    }
    LogicCacheTest::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    NRPageFactory::reset();
    installFreshUnreadController();
    previousBanners_ = NRBannerSetManager::setSharedInstance(std::make_shared<NRBannerSetManager>());
    previousGroups_ = NRGroupManager::setSharedManager(NRGroupManager::make());
    pictures_.setHandler([this](const nrtest::HttpRequestRecord& r) { return picture(r); });
    server_.setHandler([this](const CommandRecord& c) { return answer(c); });
  }

  void TearDown() override {
    clock_->advance(30);  // lets whatever still animates end
    NRTipsView::releaseSharedInstance();
    touches_.reset();
    if (home_) home_->removeFromSuperview();
    home_.reset();
    if (major_) major_->releaseMembers();
    if (window_) {
      pf::ui::ViewController::setRootViewController(window_, nullptr);
      for (auto& v : std::vector<std::shared_ptr<pf::ui::View>>(window_->subviews())) v->removeFromSuperview();
    }
    major_.reset();
    nav_.reset();
    window_.reset();
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    pumpFor(50);
    NRPageFactory::reset();
    clock_->advance(1);
    NRGroupManager::setSharedManager(previousGroups_);
    NRBannerSetManager::setSharedInstance(previousBanners_);
    restoreUnreadController();
    pf::ui::Application::resetShared();
    scoped_.reset();
    // Fixtures built on this one go before the servers, which are members
    // here: nothing of theirs is answered from now on.
    server_.clearHandlers();
    pictures_.setHandler(nullptr);
    LogicCacheTest::TearDown();
  }

  // ---- Window ----
  void start(int orientation) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    window_->setBackgroundColor(pf::gfx::Color::white());
    window_->makeKeyAndVisible();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  // The root page with its members and the home page plugged in; the home
  // page is the left side's first page.
  void startRoot(int orientation) {
    NRTimeLineRootViewController::registerWithPageFactory();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    nav_ = pf::ui::NavigationController::create(major_);
    nav_->setNavigationBarHidden(true);
    pf::ui::ViewController::setRootViewController(window_, nav_);
    window_->makeKeyAndVisible();
    major_->initMembers();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  // The home page alone, where the left side puts it, with a recording host.
  std::shared_ptr<NRTimeLineRootViewController> startHome(int orientation) {
    start(orientation);
    pages_ = std::make_shared<RecordingPagesDelegate>();
    const pf::gfx::Rect screen = pf::ui::Application::screenBounds(orientation);
    home_ = NRTimeLineRootViewController::initWithFrame(pf::gfx::Rect(68, 20, 480, screen.size.height - 20), 2, pages_);
    home_->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.95));
    window_->addSubview(home_);
    settle();
    return home_;
  }
  // Waits until the list shows `n` rows.
  bool waitRows(const std::shared_ptr<NRTimelineView>& list, long n) {
    return pumpUntil([&] { return list->pageView()->timelineView()->numberOfRowsInSection(0) == n; });
  }
  // Waits until the list shows `n` rows and its page has heard the end of
  // its load: the rows show (a reload takes them from the shared list)
  // before the page's own report, whose end slides the list back over its
  // pull header; a tap on a list still sliding only stops it.
  bool waitLoaded(const std::shared_ptr<NRTimelineView>& list, long n) {
    return waitRows(list, n) &&
           pumpUntil([&] { return !list->pageView()->isRefresh() && !list->pageView()->isGetMore(); });
  }
  // Waits until the server received `n` list requests in all.
  bool waitListRequests(std::size_t n) {
    return pumpUntil([&] { return listRequests().size() >= n; });
  }
  std::shared_ptr<NRTimeLineRootViewController> home() const {
    if (home_) return home_;
    if (!major_ || !major_->leftSideView()) return nullptr;
    return std::dynamic_pointer_cast<NRTimeLineRootViewController>(major_->leftSideView()->msgView(2));
  }
  void advance(double seconds) { clock_->advance(seconds); }
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  bool pumpUntil(const std::function<bool()>& pred) { return nrtest::spinUntil(pred); }
  void pumpFor(int ms) {
    nrtest::spinUntil([] { return false; }, std::chrono::milliseconds(ms));
  }
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  void writeWindow(const std::string& name) {
    settle();
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact(name)));
  }

  // ---- Server ----
  // The messages a list answers, by its key as the server decodes it.
  struct ListKey {
    int msgType = 0, contentType = 0, subType = 0;
    std::int64_t group = 0;
    bool operator<(const ListKey& o) const {
      return std::tie(msgType, contentType, subType, group) < std::tie(o.msgType, o.contentType, o.subType, o.group);
    }
  };
  static ListKey keyOf(const CommandRecord& c) {
    ListKey k;
    if (!c.body) return k;
    k.msgType = c.body->int8("msgType").value_or(-1);
    k.contentType = c.body->int8("contentType").value_or(0);
    k.subType = c.body->int8("subType").value_or(0);
    k.group = c.body->int64("groupid").value_or(0);
    return k;
  }

  // A "getMsgList" page of `messages` plus the messages they refer to.
  AnswerPacket pageOf(const std::vector<WireMessage>& messages, const std::vector<WireMessage>& refs = {},
                      std::int8_t hasNext = 1) {
    AnswerPacket answer;
    answer.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", hasNext);
    std::vector<brisel::Msg> list, refList;
    for (const auto& m : messages) list.push_back(toWire(m));
    for (const auto& m : refs) refList.push_back(toWire(m));
    if (!list.empty()) handler_test::putList(answer, "msgList", list);
    if (!refList.empty()) handler_test::putList(answer, "refMsgList", refList);
    handler_test::putList(answer, "refAccountList", accounts());
    return answer;
  }
  std::vector<brisel::SimpleAccount> accounts() {
    std::vector<brisel::SimpleAccount> list;
    const std::pair<const char*, const char*> people[] = {
        {"alice", "爱丽丝"}, {"bob", "鲍勃"}, {"carol", "卡萝尔"}, {"dave", "大卫"}};
    for (const auto& [id, nick] : people) {
      brisel::SimpleAccount a = handler_test::wireAccount(id, nick);
      a.faceUrl = pictureUrl(std::string("/face/") + id);
      a.isVIP = std::string(id) == "bob" ? 1 : 0;
      list.push_back(a);
    }
    return list;
  }

  // Answers every command: "getMsgList" from the script of its list key
  // (an empty page when none is left), anything else an empty answer.
  CommandReply answer(const CommandRecord& c) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (c.functionName == "getMsgList") {
      auto& queue = script_[keyOf(c)];
      if (!queue.empty()) {
        CommandReply reply = queue.front();
        queue.erase(queue.begin());
        return reply;
      }
      return CommandReply::answer(pageOf({}, {}, 0));
    }
    if (c.functionName == "getGroupList" && groups_) return CommandReply::answer(*groups_);
    if (c.functionName == "getBannerSetInfoById" && banners_) return CommandReply::answer(*banners_);
    return CommandReply::answer(AnswerPacket());
  }
  void script(ListKey key, CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    script_[key].push_back(std::move(reply));
  }
  std::vector<CommandRecord> listRequests() const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands()) {
      if (c.functionName == "getMsgList") out.push_back(c);
    }
    return out;
  }

  // Pictures: faces are orange, thumbnails blue, video shots green; a path
  // with "gif" answers a two-frame GIF (red, then blue).
  nrtest::HttpReply picture(const nrtest::HttpRequestRecord& r) {
    // The first path part is the run's own (so that no cache of an earlier
    // run or test answers for the server).
    std::string path = r.path();
    const auto second = path.find('/', 1);
    path = second == std::string::npos ? path : path.substr(second);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      pictureRequests_.push_back(path);
    }
    if (path.rfind("/held/", 0) == 0) {
      nrtest::HttpReply reply = nrtest::HttpReply::ok(path.find("face") != std::string::npos ? face_ : thumb_);
      reply.holdBeforeHead = nrtest::HttpHold::forSeconds(5);
      return reply;
    }
    if (path.find("gif") != std::string::npos) return nrtest::HttpReply::ok(gif_);
    if (path.rfind("/face/", 0) == 0) return nrtest::HttpReply::ok(face_);
    if (path.rfind("/video/", 0) == 0) return nrtest::HttpReply::ok(video_);
    return nrtest::HttpReply::ok(thumb_);
  }

 public:
  // A picture address of this run.
  std::string pictureUrl(const std::string& path) const { return pictures_.url("/" + runTag_ + path); }

 protected:
  // Turns the loop until the picture server has recorded a request whose
  // path holds `part`, whatever handler answers it: a release() lets go only
  // of the held requests the server had recorded by then.
  bool waitForPictureRequest(const std::string& part) {
    return pumpUntil([&] {
      for (const auto& r : pictures_.requests())
        if (r.path().find(part) != std::string::npos) return true;
      return false;
    });
  }
  std::size_t pictureRequestCount(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    std::size_t n = 0;
    for (auto& p : pictureRequests_) n += p.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<NRTimeLineRootViewController> home_;
  std::shared_ptr<RecordingPagesDelegate> pages_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::mutex scriptMutex_;
  std::map<ListKey, std::vector<CommandReply>> script_;
  std::optional<AnswerPacket> groups_;
  std::optional<AnswerPacket> banners_;
  std::vector<std::string> pictureRequests_;
  std::error_code ec_;
  std::string runTag_ = "run" + std::to_string(pf::core::Clock::real()->now().secondsSince1970 * 1000) + "_" +
                        std::to_string(reinterpret_cast<std::uintptr_t>(this));
  std::string face_ = pngBytes(100, 100, pf::gfx::Color::rgba(0.95, 0.55, 0.15, 1));
  std::string thumb_ = pngBytes(300, 220, pf::gfx::Color::rgba(0.2, 0.45, 0.85, 1));
  std::string video_ = pngBytes(320, 240, pf::gfx::Color::rgba(0.2, 0.7, 0.35, 1));
  std::string gif_;
  std::shared_ptr<NRBannerSetManager> previousBanners_;
  std::shared_ptr<NRGroupManager> previousGroups_;
  // Last, so that it goes first: its thread answers through the members above.
  nrtest::HttpServer pictures_;
};

// The colour of one pixel of a rendered picture; a point outside it fails the test.
inline pf::gfx::Color pixelOf(const pf::gfx::Image& image, pf::gfx::Point p) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) {
    ADD_FAILURE() << "outside the picture: " << x << "," << y;
    return pf::gfx::Color::rgba(0, 0, 0, 0);
  }
  return pf::gfx::Color::fromPremultipliedARGB(image.pixels()[static_cast<std::size_t>(y * image.pixelWidth() + x)]);
}

}  // namespace timeline_ui_test
