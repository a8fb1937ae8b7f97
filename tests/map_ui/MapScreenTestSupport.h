/*
 * Sets up the map page with its servers, managers and clock, and takes it all down again in a
 * fixed order. A test queues answers built by usersAround, messagesAround or tripAnswer, calls
 * open to show the page, then waits and touches. Two kinds of time run side by side: network
 * replies arrive in real time on the main loop, while timers and animations follow the virtual
 * clock. waitFor moves both, waitReal and settle just the first, and advance just the second, so
 * the choice of wait decides what can happen meanwhile.
 */
#pragma once
// The map page against the loopback command and location servers with the
// real location, nearby and trip managers, faces and photos from a loopback
// picture server, on the virtual clock: a landscape or portrait window whose
// navigation controller pushes the page; helpers for the data the servers
// send, waiting, touches and PNG artefacts.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../logic/ListsTestSupport.h"
#include "app_shell/NRTipsView.h"
#include "pf/ui/Label.h"
#include "foundation/MessageAttachments.h"
#include "http_server.h"
#include "location_sdk/ZLBSService.h"
#include "location_server.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRLocationManager.h"
#include "map/NRMapHotSpotController.h"
#include "map_ui/NRMapAnimationToolkit.h"
#include "map_ui/NRMapAroundTweetAdapter.h"
#include "map_ui/NRMapAroundUserAdapter.h"
#include "map_ui/NRiPadMapViewController.h"
#include "pf/core/Clock.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/geo/PositionSource.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "run_loop_wait.h"
#include "storage/NRImagesManagerV2.h"
#include "wire/MessageStructs.h"

namespace map_screen_test {

using lists_test::ListsTest;
using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::gfx::Point;
using pf::gfx::Rect;
using Events = std::vector<std::string>;

// The location server and the manager's settings are both built from this pair, so the two sides
// agree.
constexpr const char* kLbsUser = "nr-map-screen";
constexpr const char* kLbsPassword = "pw4-screen";
// Tiananmen area, where the location server's offset position lies.
constexpr double kLat = 39.915;
constexpr double kLon = 116.404;

// The path ends in kind and number, which the handler in SetUp reads back: "face" and 3 give
// "/face/3".
inline std::string picUrl(const std::string& kind, int n) {
  return "http://pic.example.invalid/" + kind + "/" + std::to_string(n);
}

// A head picture or a photo.
inline std::string picturePng(bool face, int n) {
  using pf::gfx::Color;
  // Sizes differ by kind, 100 by 100 for a face and 240 by 180 for a photo. The photo's size is
  // repeated in messagesAround and has to be changed there too.
  auto c = pf::gfx::BitmapContext::create(face ? 100 : 240, face ? 100 : 180);
  if (face) {
    const Color backs[] = {Color::rgb255(90, 140, 200), Color::rgb255(220, 120, 90), Color::rgb255(110, 170, 120),
                           Color::rgb255(170, 110, 180)};
    // Colours depend on n alone, so a picture looks the same on every run: faces repeat after four
    // numbers, skies after three.
    c->setFillColor(backs[n % 4]);
    c->fillRect({0, 0, 100, 100});
    c->setFillColor(Color::rgb255(250, 226, 200));
    c->fillEllipseInRect({32, 18, 36, 40});
    c->setFillColor(Color::rgb255(245, 245, 240));
    c->fillEllipseInRect({14, 62, 72, 60});
  } else {
    c->drawLinearGradient({0, 0}, {0, 120}, Color::rgb255(80 + 20 * (n % 3), 150, 230), Color::rgb255(250, 200, 150),
                          true, true);
    c->setFillColor(Color::rgb255(70, 120, 80));
    c->fillRect({0, 130, 240, 50});
  }
  auto png = pf::gfx::encodePNG(*c->snapshot());
  return std::string(png->begin(), png->end());
}

// Makes the account numbered i at a position given in degrees. Names repeat after eight accounts
// and the gender runs 0, 1, 2, so a handful of users covers the different values.
inline brisel::SimpleAccount wireUser(int i, double lat, double lon) {
  static const char* names[] = {"小雨", "阿杰", "Lily", "王小二", "陈晨", "大熊", "木子", "青青"};
  brisel::SimpleAccount a = handler_test::wireAccount("u" + std::to_string(i), names[i % 8]);
  a.gender = static_cast<std::int8_t>(i % 3);
  a.faceUrl = picUrl("face", i);
  // Degrees become millionths. The cast cuts the fraction instead of rounding, so a value may come
  // out one millionth short.
  a.lastLocatedLatitude = static_cast<std::int64_t>(lat * 1e6);
  a.lastLocatedLongitude = static_cast<std::int64_t>(lon * 1e6);
  return a;
}

// Scatters n users around a point by sine and cosine, without chance, so that a run can be
// repeated. The default spread keeps them within 0.004 degrees of latitude and 0.0052 of
// longitude; user 0 lies at the given latitude, 0.0052 to the east. A spread of 0 puts them all on
// one point.
inline AnswerPacket usersAround(int n, double lat = kLat, double lon = kLon, double spread = 0.004) {
  AnswerPacket answer;
  std::vector<brisel::SimpleAccount> users;
  for (int i = 0; i < n; ++i)
    users.push_back(wireUser(i, lat + spread * std::sin(i * 1.7), lon + spread * 1.3 * std::cos(i * 2.3)));
  handler_test::putList(answer, "surroundingUserList", users);
  // The cast makes the value one byte wide; a bare 0 would be an int.
  answer.body().set("hasMore", static_cast<std::int8_t>(0));
  return answer;
}

// Makes n messages by one author, each a minute older than the one before. Without the pictures
// flag just the odd ones carry a photo: of four messages, the second and the fourth.
inline AnswerPacket messagesAround(int n, bool pictures, double lat = kLat, double lon = kLon) {
  static const char* texts[] = {"王府井的糖葫芦还是小时候的味道", "下班路上看到好美的晚霞", "求推荐附近安静的咖啡馆",
                                "东单体育场有人打球吗？三缺一", "故宫今天人好少", "新开的面馆，十八块一大碗"};
  AnswerPacket answer;
  std::vector<brisel::Msg> msgs;
  for (int i = 0; i < n; ++i) {
    auto m = handler_test::wireMsg(100 + i, "bob", texts[i % 6], 1'700'000'000 - i * 60);
    brisel::GpsInf g;
    g.latitude = static_cast<std::int64_t>((lat + 0.005 * std::sin(i * 1.3)) * 1e6);
    g.longitude = static_cast<std::int64_t>((lon + 0.007 * std::cos(i * 1.9)) * 1e6);
    m.gpsInfo = g;
    if (pictures || i % 2 == 1) {
      // The photo's address goes both into the plain list and into the picture record, which adds
      // the size that picturePng draws.
      m.imageUrls = std::vector<std::string>{picUrl("photo", i)};
      brisel::PicInf p;
      p.picUrl = picUrl("photo", i);
      p.picWidth = 240;
      p.picHeight = 180;
      m.picInfList = std::vector<brisel::PicInf>{p};
    }
    msgs.push_back(m);
  }
  handler_test::putList(answer, "msgList", msgs);
  // The messages name their author by "bob", so his account travels once beside them.
  handler_test::putList(answer, "refAccountList",
                        std::vector<brisel::SimpleAccount>{handler_test::wireAccount("bob", "Bob")});
  answer.body().set("hasNext", static_cast<std::int8_t>(0));
  return answer;
}

// Takes millionths of a degree, unlike usersAround and messagesAround, which take degrees.
inline AnswerPacket tripAnswer(std::int64_t lat, std::int64_t lon) {
  AnswerPacket answer;
  brisel::GpsInf g;
  g.latitude = lat;
  g.longitude = lon;
  g.mchtName = "西湖断桥";
  handler_test::putList(answer, "gpsInfoList", std::vector<brisel::GpsInf>{g});
  return answer;
}

class MapScreenTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // Commands (selector 1), pictures (2) and head pictures (64) on loopback.
    pf::core::Bytes ips{3};
    // Appends one entry of eleven bytes, numbers with the high byte first: selector 64 becomes 0,
    // 64 and port 8080 ends the entry as 31, 144. The 3 that starts the list matches the three
    // calls below.
    auto add = [&](std::uint16_t selector, std::uint16_t port) {
      const pf::core::Bytes e{static_cast<std::uint8_t>(selector >> 8), static_cast<std::uint8_t>(selector), 1, 127, 0,
                              0, 1, 0, 0, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port)};
      ips.insert(ips.end(), e.begin(), e.end());
    };
    add(1, server_.port());
    add(2, pictures_.port());
    add(64, pictures_.port());
    config_->setIpList(ips);
    // For "/face/3" the second slash is at index 5 and the number after it is 3. A path without a
    // second slash gives 0, and whatever does not start with "/face/" gets a photo.
    pictures_.setHandler([](const nrtest::HttpRequestRecord& r) {
      const std::string path = r.path();
      const auto second = path.find('/', 1);
      const int n = second == std::string::npos ? 0 : std::atoi(path.c_str() + second + 1);
      return nrtest::HttpReply::ok(picturePng(path.find("/face/") == 0, n));
    });
    sdk_ = ZLBSService::create();
    manager_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    // The instance that was shared before is kept, so that TearDown can put it back.
    previous_ = NRLocationManager::setSharedInstance(manager_);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    NRMapHotSpotController::setSharedInstance(nullptr);
    // Wall time from the real clock: the location server checks the fix's time.
    clock_ = std::make_shared<pf::core::VirtualClock>(pf::core::Date{
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()});
    // From here until TearDown resets it, time stands still unless a test moves it.
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
  }
  // The page is cleaned and released before the window that showed it. map_ is empty when a test
  // opened no page.
  void TearDown() override {
    if (map_) map_->cleanBeforePopViewController();
    map_.reset();
    touches_.reset();
    nav_.reset();
    window_.reset();
    // Work still waiting on the virtual clock runs out here, while that clock is in force; the
    // real one returns a few lines below.
    clock_->advance(30);
    pf::ui::Application::resetShared();
    NRTipsView::releaseSharedInstance();
    scoped_.reset();
    NRMapAroundTweetAdapter::freeInstance();
    NRMapAroundUserAdapter::freeInstance();
    service()->cancelTravel();
    NRLocationManager::setSharedInstance(previous_);
    NRGetSurroundingUserListManager::setSharedMapManager(nullptr);
    NRAroundMsgManager::setSharedMapInstance(nullptr);
    NRMapHotSpotController::setSharedInstance(nullptr);
    ListsTest::TearDown();
  }

  // A window of the orientation whose navigation controller shows the page.
  void open(const std::shared_ptr<NRiPadMapViewController>& map, int orientation = 3) {
    // A fresh application comes first, so that no orientation is left from an earlier open.
    pf::ui::Application::resetShared();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    // Orientations 1 and 2 are portrait and give a window of 768 by 1024; 3 and 4 are landscape.
    const bool portrait = orientation <= 2;
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, portrait ? 768 : 1024, portrait ? 1024 : 768));
    window_->makeKeyAndVisible();
    root_ = NRBaseUIViewController::create<NRBaseUIViewController>();
    nav_ = pf::ui::NavigationController::create(root_);
    nav_->setNavigationBarHidden(true);
    pf::ui::ViewController::setRootViewController(window_, nav_);
    map_ = map;
    nav_->pushViewController(map, false);
    map->view();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
    advance(0.01);
  }
  void advance(double s) { clock_->advance(s); }
  // Pumps the main loop (real time only) until the predicate holds.
  bool waitReal(const std::function<bool()>& pred) {
    return protocol_test::pumpMainUntil([&] { return pred(); });
  }
  // Pumps the main loop, moving the virtual clock on as real time passes
  // (the location service waits on it), until the predicate holds.
  bool waitFor(const std::function<bool()>& pred) {
    // The steady clock is not the virtual one. A turn that comes 5 ms after the last moves the
    // virtual clock by 0.005 s.
    auto last = std::chrono::steady_clock::now();
    return nrtest::spinUntil(
        [&] {
          if (pred()) return true;
          // The virtual clock keeps pace with real time while waiting.
          const auto now = std::chrono::steady_clock::now();
          advance(std::chrono::duration<double>(now - last).count());
          last = now;
          return false;
        });
  }
  // The predicate never holds, so the loop is pumped for the whole 60 ms and the result is of no
  // interest. The virtual clock does not move.
  void settle() { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(60)); }
  // The text of the tip on screen.
  std::string tip() {
    // A tip may still be on its way through the main loop, hence the settling before the text is
    // read.
    settle();
    return NRTipsView::shareInstance()->labelInfo()->text();
  }
  // Waits for the page's query to end (the radar goes away).
  bool waitQueryEnd() {
    // Also true at once when no query is running, so the query has to be started first.
    return waitFor([&] { return !map_->radarView(); });
  }
  std::size_t annotationsOf(const std::function<bool(const std::shared_ptr<pf::map::Annotation>&)>& pred) const {
    std::size_t n = 0;
    for (const auto& a : map_->mapView()->annotations())
      if (pred(a)) ++n;
    return n;
  }
  // Pictures settle, then the window is drawn.
  void writeWindow(const std::string& name) {
    // Twenty rounds make about 1.2 s of real time for pictures to load and 2 s of virtual time for
    // animations to finish. The two alternate because an animation may start once its picture has
    // arrived.
    for (int i = 0; i < 20; ++i) {
      settle();
      advance(0.1);
    }
    std::filesystem::create_directories("artefacts");
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, (std::filesystem::path("artefacts") / name).string()), 0);
  }
  std::shared_ptr<pf::gfx::Image> snapshot() { return pf::ui::Renderer::renderView(*window_); }

  nrtest::HttpServer pictures_;
  // The raw fix lies about 0.009 degrees south and 0.013 west of kLat and kLon, so a test can tell
  // the raw position from the offset one.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> manager_, previous_;
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRBaseUIViewController> root_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::shared_ptr<NRiPadMapViewController> map_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

}  // namespace map_screen_test
