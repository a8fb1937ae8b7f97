/*
 * Builds the editor's surroundings for each test and puts the process-wide instances back
 * afterwards. SetUp swaps in its own location and draft managers and keeps the previous ones for
 * TearDown. A test calls start with an orientation, opens an editor, and drives it by taps and by
 * advancing the virtual clock, while pump and pumpUntil turn the main loop for answers from the
 * servers. TearDownUi drops only the window side, so a test can call start again.
 */
#pragma once
// The editor on the real app shell: the loopback command server with the
// account's real store (through the lists tests' support), the location
// manager against the loopback location server with a set device position,
// a fresh draft manager, a key window with the root page in a navigation
// controller, the editor and emoticon keyboard registered with the page
// factory, a virtual clock and a touch injector.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../logic/ListsTestSupport.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRShellHooks.h"
#include "compose/NREditViewController.h"
#include "compose/NRFaceKeyBoardController.h"
#include "location_sdk/ZLBSService.h"
#include "location_server.h"
#include "foundation/DraftRecord.h"
#include "logic/NRDraftManager.h"
#include "logic/NRLocationManager.h"
#include "pf/core/Clock.h"
#include "pf/geo/PositionSource.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "wire/PlaceStructs.h"

namespace compose_test {

using lists_test::AnswerPacket;
using lists_test::CommandReply;

inline constexpr const char* kLbsUser = "nr-compose-test";
inline constexpr const char* kLbsPassword = "pw-compose";

// Coordinates are whole millionths of a degree: 39906217 here is the 39.906217 that position_
// reports for the device.
inline AnswerPacket poiAnswer(const std::string& name, std::int64_t poiId, std::vector<std::pair<std::int64_t, std::string>> pois,
                              const std::string& address = "东大街1号") {
  AnswerPacket answer;
  brisel::GpsInf g;
  g.latitude = 39906217;
  g.longitude = 116391275;
  g.poiId = poiId;
  g.mchtName = name;
  g.address = address;
  answer.body().set("gpsinf", g);
  std::vector<brisel::PoiInfo> list;
  for (auto& [id, n] : pois) {
    brisel::PoiInfo p;
    p.poiId = id;
    p.name = n;
    // Odd ids get an address and even ones an empty string, so one list can hold both cases: id 3
    // gives 王府井大街3号, id 4 gives nothing.
    p.address = id % 2 ? std::string("王府井大街") + std::to_string(id) + "号" : std::string();
    // Distinct ids give distinct places: id 3 lies 300 units off in both directions, at latitude
    // 39906517.
    p.lat = 39906217 + std::int32_t(id) * 100;
    p.lon = 116391275 + std::int32_t(id) * 100;
    list.push_back(p);
  }
  handler_test::putList(answer, "poiList", list);
  return answer;
}

class EditorTest : public lists_test::ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    sdk_ = ZLBSService::create();
    locations_ = std::make_shared<NRLocationManager>(sdk_, ZLBSSettings{kLbsUser, kLbsPassword, lbsServer_.url()});
    previousLocations_ = NRLocationManager::setSharedInstance(locations_);
    previousDrafts_ = NRDraftManager::setSharedManager(NRDraftManager::create());
    // The account's store outlives a run: start without drafts.
    for (const auto& draft : NRDraftManager::shareDraftManager()->allDrafts()) NRDraftManager::shareDraftManager()->deleteDraft(draft->idx());
    NRConfig::setLBSOpenningStateWhenBroadcast(false);

    // Installed before start builds the window, so the editor's animations run on virtual time.
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    NRPageFactory::reset();
    NRShellHooks::reset();
    // Registered after the factory's reset above, so that the reset can't undo it.
    NREditViewController::registerWithPageFactory();
    NRFaceKeyBoardController::registerWithPageFactory();
  }

  // Takes the window and the root page down (a test may start again).
  void TearDownUi() {
    // The editor closes first, and its animations get 30 virtual seconds while the window is still
    // there. The injector goes before the window it was built on. The null checks let this run
    // before any start and twice in a row, as happens when a test calls it and TearDown follows.
    if (auto editor = currentEditor()) editor->close();
    clock_->advance(30);
    touches_.reset();
    if (major_) major_->releaseMembers();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    clock_->advance(1);
  }

  void TearDown() override {
    // The views go first, while the clock and this test's managers are still in place; the
    // previous managers come back only once nothing on screen uses the test's own.
    TearDownUi();
    NRPageFactory::reset();
    NRShellHooks::reset();
    clock_->advance(1);
    pf::ui::Application::resetShared();
    NRLogicService::shareService()->LBSCancel();
    // The predicate never holds, so the loop turns for the whole 20 ms, which gives work left from
    // the cancel above time to end.
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    scoped_.reset();
    NRDraftManager::setSharedManager(previousDrafts_);
    NRLocationManager::setSharedInstance(previousLocations_);
    NRConfig::setLBSOpenningStateWhenBroadcast(false);
    ListsTest::TearDown();
  }

  // The tests pass 1 for portrait and 3 for landscape. The orientation is set before the window is
  // sized from it, and the injector comes last because it takes the finished window.
  void start(int orientation) {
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

  std::shared_ptr<NREditViewController> currentEditor() const {
    // Null before start, and also when the page shown for posting is not an editor.
    return major_ ? std::dynamic_pointer_cast<NREditViewController>(major_->postViewController()) : nullptr;
  }

  void advance(double seconds) { clock_->advance(seconds); }
  // Runs for zero seconds, so virtual time does not move.
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  // Turns the main loop (answers from the servers) for a while.
  void pump(int ms = 100) { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(ms)); }
  template <class P>
  bool pumpUntil(P pred) {
    return protocol_test::pumpMainUntil(pred);
  }

  // A view's point in window coordinates.
  pf::gfx::Point inWindow(const pf::ui::View& v, pf::gfx::Point p) const { return v.convertPointToView(p, nullptr); }
  void tapView(const std::shared_ptr<pf::ui::View>& v) {
    // The centre is worked out in the view's own coordinates and then converted: a 40 by 40 view
    // is tapped at its point 20, 20. Needs touches_, so start must have run.
    const auto b = v->bounds();
    touches_->tap(inWindow(*v, {b.size.width / 2, b.size.height / 2}));
  }

  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }

  std::vector<nrtest::CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<nrtest::CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }

  // This and the server below are built with the fixture object, before SetUp runs, so
  // lbsServer_.url() can be used there.
  pf::geo::PositionSource::Scoped position_{pf::geo::PositionSetting::fix(39.906217, 116.3912757, 30)};
  nrtest::LocationServer lbsServer_{kLbsUser, kLbsPassword};
  std::shared_ptr<ZLBSService> sdk_;
  std::shared_ptr<NRLocationManager> locations_;
  std::shared_ptr<NRLocationManager> previousLocations_;
  std::shared_ptr<NRDraftManager> previousDrafts_;
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

}  // namespace compose_test
