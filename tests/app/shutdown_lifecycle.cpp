// The program's set-up and its ordered shut-down, twice in one process: the
// application launched with its delegate against a loopback command server,
// a few turns of the main loop, the way out through the background, then
// everything taken down; the second round starts from scratch. Under the
// address and leak sanitizers a manager reaching a released one, or objects
// left holding each other after the shut-down, fail the run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppShutdown.h"
#include "app_shell/NRGetCfgLatestInfoManager.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "app_shell_ui/PelToAppMain.h"
#include "command_server.h"
#include "logic/NRUnreadController.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRWQNewMsgController.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/UserDefaults.h"
#include "pf/ui/Application.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"

namespace {

TEST(AppShutdown, SetUpAndShutDownTwiceInOneProcess) {
  nrtest::CommandServer server;
  auto defaults = pf::core::UserDefaults::standardUserDefaults();
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  defaults->setObject(pf::core::Value(host), "NRCommandServerHost");
  defaults->setObject(pf::core::Value(host), "NRUploadServerHost");
  defaults->synchronize();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
    auto delegate = PelToAppLaunch();
    ASSERT_TRUE(delegate);
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(pf::ui::ViewController::rootViewController(*delegate->window()));
    auto window = delegate->window();
    std::weak_ptr<PelToAppDelegate> weakDelegate = delegate;
    // The micro-group poll and the unread counter that listens to it.
    std::weak_ptr<NRWQNewMsgController> poll = NRWQNewMsgController::shareInstance();
    std::weak_ptr<NRUnreadController> unread = NRUnreadController::shareInstance();
    // The splash configuration's manager, whose release cancels its pending
    // request on the shared request queue.
    std::weak_ptr<NRGetCfgLatestInfoManager> splash = NRGetCfgLatestInfoManager::shareManager();
    // Views laid over the root page (as the program's runs do).
    const std::vector<std::shared_ptr<pf::ui::View>> overlays{std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 100, 100)),
                                                             std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 100, 100, 100)),
                                                             std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 200, 100, 100))};
    for (const auto& v : overlays) delegate->window()->addSubview(v);
    pf::core::RunLoop::main()->runFor(0.2);

    // The program's way out.
    auto& app = pf::ui::Application::sharedApplication();
    app.enterBackground();
    NRLogicService::shareService()->saveMsgDataToLocalSync();
    app.terminate();
    delegate.reset();
    shutDownApplication();

    // Every thread the round started has ended and been joined.
    EXPECT_EQ(pf::core::Thread::runningNames(), std::vector<std::string>{});

    // The window is bare, and only this test still holds it.
    EXPECT_TRUE(window->subviews().empty());
    for (const auto& v : overlays) EXPECT_FALSE(v->superview());
    std::weak_ptr<pf::ui::Window> weakWindow = window;
    window.reset();
    EXPECT_FALSE(weakWindow.lock());
    EXPECT_FALSE(weakDelegate.lock());
    EXPECT_FALSE(poll.lock());
    EXPECT_FALSE(unread.lock());
    EXPECT_FALSE(splash.lock());
    EXPECT_FALSE(pf::ui::Application::sharedApplication().delegate());
  }
}

}  // namespace
