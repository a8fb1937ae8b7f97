/*
 * Ties the shell to the shared music controller through three registrations: a song player, a page
 * hook and a remote-control callback. When a page is built, is about to appear or plays a song,
 * hostPage makes it the panel's host. Those calls create the controller if need be, whereas
 * rotation and teardown use existingInstance so that they never create one.
 */
#include "music_ui/MusicUiRegistration.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRMusicPanelHook.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "music/SongInfo.h"
#include "music_ui/NRMiniMusic.h"
#include "music_ui/NRMusicPageHost.h"

namespace {

// The page that hosts the panel now (kept here: the controller holds it weakly).
std::shared_ptr<NRMusicPageHost>& currentHost() {
  static auto* host = new std::shared_ptr<NRMusicPageHost>();
  return *host;
}

// Makes the page the panel's host.
std::shared_ptr<NRMusicPageHost> hostPage(NRMiniMusic& music, const std::shared_ptr<NRBaseUIViewController>& page) {
  auto& host = currentHost();
  // The same page keeps its host; another page, or a host whose page has been freed, gets a new
  // one.
  if (!host || host->page() != page) host = std::make_shared<NRMusicPageHost>(page);
  music.setDeleGate(host);
  return host;
}

// The shell's calls, passed to the shared controller.
class ShellPanelHook : public NRMusicPanelHook {
 public:
  void rootPageDidBuild(const std::shared_ptr<NRBaseUIViewController>& page) override {
    auto music = NRMiniMusic::sharedInstance();
    auto host = hostPage(*music, page);
    music->showMusicPanel(page->view());
    // showMusicPanel has put the panel on the page's own view; this moves it behind the content.
    host->sendMusicPlayerToBackWithAnimation(false);
  }
  void rootPageDidRelease() override {
    if (auto music = NRMiniMusic::existingInstance()) music->resetMiniMusic();
    currentHost().reset();
  }
  void pageWillAppear(const std::shared_ptr<NRBaseUIViewController>& page) override {
    hostPage(*NRMiniMusic::sharedInstance(), page);
  }
  void pageWillRotate(int orientation, double duration) override {
    if (auto music = NRMiniMusic::existingInstance()) music->willRotateToInterfaceOrientation(orientation, duration);
  }
  void sendPanelToBack(const std::shared_ptr<NRBaseUIViewController>& page, bool animated) override {
    if (!NRMiniMusic::existingInstance()) return;
    // The temporary host may go at once, because the animation's blocks hold the panel and the
    // first controller, not the host.
    NRMusicPageHost(page).sendMusicPlayerToBackWithAnimation(animated);
  }
  void pageDidGo() override {
    auto& host = currentHost();
    // A host whose page still lives is kept.
    if (!host || host->page()) return;
    if (auto music = NRMiniMusic::existingInstance(); music && music->deleGate() == host) music->setDeleGate(nullptr);
    host.reset();
  }
};

void playSong(const NRPageFactory::Song& tapped) {
  auto page = tapped.page.lock();
  if (!page) return;
  auto music = NRMiniMusic::sharedInstance();
  auto host = hostPage(*music, page);
  auto song = std::make_shared<SongInfo>();
  song->url = tapped.url;
  song->songName = tapped.songName;
  song->singerName = tapped.singerName;
  music->playMusic(song, tapped.msgRecord);
  // With a detail page or picture open, the panel goes in front so that it isn't covered.
  if (host->isSubView())
    host->bringMusicPlayerToFront();
  else
    host->sendMusicPlayerToBackWithAnimation(false);
}

}  // namespace

void registerMusicPanel() {
  NRPageFactory::registerAudioPlayer(playSong);
  NRMusicPanelHook::setHook(std::make_shared<ShellPanelHook>());
  // Remote control (the delegate passes on pause and toggle only).
  PelToAppDelegate::Hooks hooks = PelToAppDelegate::hooks();
  hooks.musicPlayOrPause = [] { NRMiniMusic::sharedInstance()->playorPauseMusic(); };
  PelToAppDelegate::setHooks(std::move(hooks));
}
