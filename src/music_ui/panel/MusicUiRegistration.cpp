#include "music_ui/MusicUiRegistration.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "music/SongInfo.h"
#include "music_ui/NRMiniMusic.h"
#include "music_ui/NRMusicPageHost.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Window.h"

namespace {

// The page that hosts the panel now (kept here: the controller holds it weakly).
std::shared_ptr<NRMusicPageHost>& currentHost() {
  static auto* host = new std::shared_ptr<NRMusicPageHost>();
  return *host;
}

// The navigation stack shown in the key window.
std::shared_ptr<pf::ui::NavigationController> shownStack() {
  auto window = pf::ui::Application::sharedApplication().keyWindow();
  if (!window) return nullptr;
  return std::dynamic_pointer_cast<pf::ui::NavigationController>(pf::ui::ViewController::rootViewController(*window));
}

void playSong(const NRPageFactory::Song& tapped) {
  auto stack = shownStack();
  if (!stack || stack->viewControllers().empty()) return;
  auto page = std::dynamic_pointer_cast<NRBaseUIViewController>(stack->topViewController());
  auto first = stack->viewControllers().front();
  auto music = NRMiniMusic::sharedInstance();
  // The root page places the panel, folded, when nobody has yet.
  auto panel = music->getMusicPanel();
  if (!panel->superview()) {
    music->showMusicPanel(first->view());
    panel->removeFromSuperview();
    first->view()->insertSubviewAt(panel, 1);
  }
  if (!page) return;
  auto& host = currentHost();
  if (!host || host->page() != page) host = std::make_shared<NRMusicPageHost>(page);
  auto song = std::make_shared<SongInfo>();
  song->url = tapped.url;
  song->songName = tapped.songName;
  song->singerName = tapped.singerName;
  music->setDeleGate(host);
  music->playMusic(song, tapped.msgRecord);
  if (host->isSubView())
    host->bringMusicPlayerToFront();
  else
    host->sendMusicPlayerToBackWithAnimation(false);
}

}  // namespace

void registerMusicPanel() { NRPageFactory::registerAudioPlayer(playSong); }
