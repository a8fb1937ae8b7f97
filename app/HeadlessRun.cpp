#include "HeadlessRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppOptions.h"
#include "HomePage.h"
#include "StartupTiming.h"
#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell/NRNavigationButton.h"
#include "app_shell_ui/NRNaviBar.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimeLineRootViewController.h"
#include "timeline_ui/NRTimelineView.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageRecords.h"
#include "foundation/MsgTypeParam.h"
#include "foundation/NRConfig.h"
#include "logic/NRDraftManager.h"
#include "logic/NRMessageEngineDelegate.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Object.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TextField.h"
#include "pf/ui/Window.h"
#include "protocol/NRErrorCenter.h"

namespace {

constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

using startup_timing::monotonicSeconds;

// Set from a signal handler: lock-free, nothing else touched there.
std::atomic<bool> headlessStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

int pageType(const std::string& name) {
  if (name == "profile") return kNRPageTypeOwnProfile;
  if (name == "home") return kNRPageTypeHome;
  if (name == "mentions") return kNRPageTypeMentions;
  if (name == "messages") return kNRPageTypePrivateMessages;
  if (name == "search") return kNRPageTypeSearch;
  return kNRPageTypeDiscoveryHall;
}

// Opens a page as the user does. The own profile has no tab: it is opened
// by the head button of the left bar, which selects that button (a page
// switched to by its type alone leaves the previous tab lit).
void showPage(NRMajorViewController& major, int type) {
  auto left = major.leftSideView();
  auto bar = left ? left->navigationBar() : nullptr;
  if (type == kNRPageTypeOwnProfile && bar && bar->tabBtns()[0]) {
    if (bar->currentSelect() != 0) bar->tabBtns()[0]->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    return;
  }
  major.switchToPage(type, 0);
}

}  // namespace

struct HeadlessRun::Impl {
  const AppOptions& options;
  std::shared_ptr<PelToAppDelegate> delegate;
  double startSeconds;
  std::optional<std::int64_t> postStatus;
  std::thread asideWriter;  // writes a picture drawn earlier (writeAside)

  ~Impl() { finishWriting(); }

  // Turns the main loop until `done` or `seconds` of real time have passed.
  bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const double until = monotonicSeconds() + seconds;
    for (;;) {
      if (HeadlessRun::stopRequested()) return false;
      if (done()) return true;
      if (monotonicSeconds() >= until) return false;
      pf::core::RunLoop::main()->runFor(0.02);
    }
  }
  void pumpFor(double seconds) { pumpUntil([] { return false; }, seconds); }

  std::shared_ptr<pf::ui::Window> window() const { return delegate->window(); }

  // Waits until the window's picture has stayed the same for 0.75 s (network
  // answers and pictures arrived, animations ended), at most options.settle.
  void settle(double atLeast = 0.3) {
    pumpFor(atLeast);
    const double until = monotonicSeconds() + options.settle;
    std::shared_ptr<pf::gfx::Image> last;
    int same = 0;
    while (monotonicSeconds() < until && !HeadlessRun::stopRequested()) {
      auto now = pf::ui::Renderer::renderView(*window());
      if (last && now && now->pixels() == last->pixels()) {
        if (++same >= 3) return;
      } else {
        same = 0;
      }
      last = std::move(now);
      pumpFor(0.25);
    }
  }

  std::string pngPath(const std::string& name, int orientation) const {
    return (std::filesystem::path(options.outFolder) /
            (name + (orientation == kPortrait ? "_portrait.png" : "_landscape.png")))
        .string();
  }

  bool write(const std::string& name, int orientation) {
    const std::string path = pngPath(name, orientation);
    if (pf::ui::Renderer::writePNG(*window(), path) != 0) {
      std::cerr << "microblog_pad: cannot write " << path << "\n";
      return false;
    }
    std::cout << "wrote " << path << std::endl;
    return true;
  }

  // Draws the window now and writes the picture on a thread of its own, so
  // that the run goes on meanwhile (the login's round trip); one at a time,
  // finished before the run ends.
  void writeAside(const std::string& name, int orientation) {
    auto picture = pf::ui::Renderer::renderView(*window());
    const std::string path = pngPath(name, orientation);
    finishWriting();
    asideWriter = std::thread([picture, path] {
      bool written = false;
      if (auto bytes = picture ? pf::gfx::encodePNG(*picture) : std::nullopt) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        out.close();
        written = static_cast<bool>(out);
      }
      if (written)
        std::cout << ("wrote " + path + "\n") << std::flush;
      else
        std::cerr << ("microblog_pad: cannot write " + path + "\n");
    });
  }

  void finishWriting() {
    if (asideWriter.joinable()) asideWriter.join();
  }

  // The pictures a run writes; those of an earlier run into the same folder
  // go first, so that the folder shows this run only. Nothing else in the
  // folder is touched.
  bool removeEarlierPictures() {
    std::vector<std::string> names = AppOptions::knownPages();
    names.push_back("login");
    for (const auto& name : names)
      for (int orientation : {kPortrait, kLandscape}) {
        const std::string path = pngPath(name, orientation);
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::exists(status)) continue;
        if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) continue;
        if (!std::filesystem::remove(path, ec) || ec) {
          std::cerr << "microblog_pad: cannot remove " << path << " of an earlier run: " << ec.message() << "\n";
          return false;
        }
      }
    return true;
  }

  void rotate(int orientation) {
    auto& app = pf::ui::Application::sharedApplication();
    if (app.statusBarOrientation() == orientation) return;
    if (!pf::ui::ViewController::rotateToInterfaceOrientation(orientation, 0)) app.setStatusBarOrientation(orientation);
    pumpFor(0.2);
  }

  static std::string alertText() {
    auto alert = pf::ui::AlertView::visibleAlert();
    if (!alert) return {};
    return alert->title().empty() ? alert->message() : alert->title() + ": " + alert->message();
  }

  // Logs in; false (with a message) when it did not finish.
  bool login() {
    auto login = delegate->loginViewController();
    // A stored account logs in by itself; otherwise the form slides in.
    const bool ready = pumpUntil(
        [&] {
          return delegate->loginFinishCount() > 0 ||
                 (delegate->loginViewController() && delegate->loginViewController()->loginView());
        },
        30);
    if (HeadlessRun::stopRequested()) return false;
    if (!ready) {
      std::cerr << "microblog_pad: neither the login form nor an automatic login appeared\n";
      return false;
    }
    if (delegate->loginFinishCount() > 0) {
      startup_timing::mark("logged-in");
      std::cout << "logged in automatically as " << NRConfig::unOfCurrentUser().value_or("?") << std::endl;
      return true;
    }
    startup_timing::mark("login-form");
    login = delegate->loginViewController();
    if (!options.account || !options.password) {
      std::cerr << "microblog_pad: no account stored; give --account and the password (NR_PASSWORD or "
                   "--password-file)\n";
      return false;
    }
    pumpFor(NRLoginViewController::kFormSlideDuration + 0.2);
    writeAside("login", pf::ui::Application::sharedApplication().statusBarOrientation());
    startup_timing::mark("login-sent");
    login->accountField()->setText(*options.account);
    login->passwordField()->setText(*options.password);
    login->actionlogin();
    std::string failure;
    const bool finished = pumpUntil(
        [&] {
          failure = alertText();
          return delegate->loginFinishCount() > 0 || !failure.empty();
        },
        60);
    if (delegate->loginFinishCount() > 0) {
      startup_timing::mark("logged-in");
      std::cout << "logged in as " << *options.account << std::endl;
      return true;
    }
    if (HeadlessRun::stopRequested()) return false;
    std::cerr << "microblog_pad: the login of " << *options.account << " failed"
              << (finished ? ": " + failure : std::string(" (no answer)")) << "\n";
    return false;
  }

  // Posts the text as a new message through the draft manager.
  bool post(const std::string& text) {
    auto& center = pf::core::NotificationCenter::defaultCenter();
    const void* owner = this;
    center.addObserver(owner, kNotificationOfStatusBarMsg, [this](const pf::core::Notification& n) {
      if (!n.userInfo.isNull()) postStatus = n.userInfo.toInt64();
    });
    auto draft = std::make_shared<NRDraftType>();
    draft->setIdx(NRConfig::sharedInstance()->serialNumber());
    draft->setContent(text);
    draft->setIsTriggerSend(1);
    draft->setSaveDateDouble(static_cast<double>(std::time(nullptr)));
    bool ok = NRLogicService::shareService()->draftmanagerSaveDraft(draft, true);
    ok = ok && pumpUntil([&] { return postStatus.has_value(); }, 60);
    center.removeObserver(owner);
    if (HeadlessRun::stopRequested()) return false;
    if (!ok || *postStatus != kNRDraftStatusSuccess) {
      std::cerr << "microblog_pad: the post was not sent\n";
      return false;
    }
    std::cout << "posted " << text << std::endl;
    return true;
  }

  std::vector<std::shared_ptr<NRDataMsgRecord>> homeList() const { return home_page::messages(); }

  std::shared_ptr<NRTimelineView> homeView() const { return home_page::timelineView(*delegate); }

  // The message of the first home row whose top edge is in sight, as the
  // home picture shows it.
  std::optional<std::int64_t> firstShownHomeMessage() const {
    auto list = homeView();
    if (!list) return std::nullopt;
    const auto& table = list->pageView()->timelineView();
    const auto records = homeList();
    const double top = table->contentOffset().y;
    const long rows = std::min<long>(table->numberOfRowsInSection(0), static_cast<long>(records.size()));
    for (long row = 0; row < rows; ++row) {
      const auto r = table->rectForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(row, 0));
      if (r.size.height > 0 && r.minY() >= top - 0.5) return records[static_cast<std::size_t>(row)]->msgId();
    }
    return std::nullopt;
  }

  // The run's status: a stop request ends it early, with status 0.
  int run() {
    const int status = runSteps();
    finishWriting();
    if (!HeadlessRun::stopRequested()) return status;
    std::cout << "stopped" << std::endl;
    return 0;
  }

  int runSteps() {
    if (HeadlessRun::stopRequested()) return 0;
    std::error_code ec;
    std::filesystem::create_directories(options.outFolder, ec);
    if (ec) {
      std::cerr << "microblog_pad: cannot make " << options.outFolder << ": " << ec.message() << "\n";
      return 1;
    }
    if (!removeEarlierPictures()) return 1;
    if (!login()) return 1;
    // The first run of a version shows the guide over everything (presented
    // as the login finishes, before the wait above ends): close it. What the
    // login's end left due runs first; nothing here waits for time to pass.
    pf::core::RunLoop::main()->runFor(0);
    if (auto nav = delegate->winRootViewController(); nav && nav->presentedViewController())
      nav->dismissViewControllerAnimated(false);
    rotate(kPortrait);

    auto major = delegate->majorViewController();
    major->switchHomePage();
    // The home page shows its stored page when there is one and asks the
    // server only when there is none; a run always shows the newest, so it
    // refreshes a stored page as a pull would, and waits for the answer.
    pumpUntil([&] { return homeView() != nullptr; }, 30);
    startup_timing::mark("home-page");
    if (auto list = homeView(); list && !list->pageView()->isRefresh() && !list->pageView()->isFirstRefrshFinished())
      list->startRefresh();
    pumpUntil([&] { return home_page::rowsLoaded(*delegate); }, 30);
    startup_timing::mark("home-rows");
    // Where the list stands with its newest message on top.
    const pf::gfx::Point homeTop = homeView() ? homeView()->pageView()->getContentOffset() : pf::gfx::Point{};
    pf::ui::Renderer::renderView(*window());
    startup_timing::mark("first-home-drawn");
    if (options.timing) {
      std::printf("first-home-drawn %.3f s (%zu messages)\n", monotonicSeconds() - startSeconds, homeList().size());
      startup_timing::print();
    }

    if (HeadlessRun::stopRequested()) return 0;
    if (options.post && !post(*options.post)) return 1;

    for (int orientation : {kPortrait, kLandscape}) {
      rotate(orientation);
      for (const auto& page : options.pages) {
        showPage(*major, pageType(page));
        settle();
        if (HeadlessRun::stopRequested()) return 0;
        // A list keeps the rows in sight when newer ones come in above them
        // (a post of this run among them): the home picture shows the
        // newest on top.
        if (page == "home") {
          if (auto list = homeView(); list && list->pageView()->getContentOffset().y != homeTop.y) {
            list->pageView()->setContentOffset(homeTop, false);
            settle();
          }
        }
        if (!write(page, orientation)) return 1;
        if (page == "home" && options.debug) {
          const auto shown = firstShownHomeMessage();
          std::cout << "home-shown " << (orientation == kPortrait ? "portrait " : "landscape ")
                    << (shown ? std::to_string(*shown) : std::string("none")) << std::endl;
        }
      }
    }
    rotate(kPortrait);
    if (options.debug) {
      if (const auto list = homeList(); !list.empty())
        std::cout << "home-top " << list.front()->msgId() << " " << list.front()->content().value_or("") << std::endl;
      else
        std::cout << "home-top none" << std::endl;
    }
    std::cout << "pages in " << std::filesystem::absolute(options.outFolder).string() << std::endl;
    return 0;
  }
};

HeadlessRun::HeadlessRun(const AppOptions& options, std::shared_ptr<PelToAppDelegate> delegate, double startSeconds)
    : impl_(new Impl{options, std::move(delegate), startSeconds, std::nullopt, {}}) {}

HeadlessRun::~HeadlessRun() = default;

int HeadlessRun::run() { return impl_->run(); }

void HeadlessRun::requestStop() { headlessStopRequested.store(true); }

bool HeadlessRun::stopRequested() { return headlessStopRequested.load(); }
