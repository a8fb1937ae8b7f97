/*
 * Lets the parts of the app supply makers for pages, screens and panels, so that the shell can
 * create them without knowing their classes. The register methods store makers in one registry
 * shared by the whole process, and the make methods look them up there. Where no usable maker is
 * found, a placeholder is built instead, so registration has to come before the first request for
 * the real page. Audio has no placeholder: the song is remembered and passed on if a player is
 * set. The registry takes no lock, so calls must not overlap across threads.
 */
#include "app_shell_ui/NRPageFactory.h"

#include <map>

#include "app_shell/NRContainerView.h"
#include "app_shell/YLView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRMidImageViewer.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRPlaceholderMidImageViewer.h"
#include "app_shell_ui/NRPlaceholderPage.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRPlaceholderWebPanel.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRWebPanel.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/View.h"

namespace {

// Pages, details and screens are looked up by number; the other makers have one slot each. An
// empty function counts as not registered.
struct Registry {
  std::map<std::int32_t, NRPageFactory::ContentPageMaker> content;
  std::map<int, NRPageFactory::DetailPageMaker> detail;
  std::map<int, NRPageFactory::ScreenMaker> screens;
  NRPageFactory::WebPanelMaker webPanel;
  NRPageFactory::MidImageViewerMaker midImage;
  NRPageFactory::ViewMaker operationArea;
  NRPageFactory::AudioPlayer audio;
  std::optional<NRPageFactory::Song> lastSong;
};

Registry& registry() {
  // Created on first use, so it is ready even for a registration that runs during static
  // initialization.
  static Registry r;
  return r;
}

// The operation area's stand-in: a pale panel that names what it stands for.
class PlaceholderOperationArea : public pf::ui::View {
 public:
  using pf::ui::View::View;
};

}  // namespace

void NRPageFactory::registerContentPage(std::int32_t pageType, ContentPageMaker maker) {
  // A second registration for the same type replaces the first, and an empty maker brings the
  // placeholder back.
  registry().content[pageType] = std::move(maker);
}

std::shared_ptr<NRContainerView> NRPageFactory::makeContentPage(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                                const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                                int tabIndex) {
  auto it = registry().content.find(pageType);
  // An entry can hold an empty function, and calling that would throw, hence the second test. The
  // maker's result is returned unchecked, so callers must be ready for null. Using find keeps a
  // mere lookup from adding an entry.
  if (it != registry().content.end() && it->second) return it->second(frame, pageType, delegate, tabIndex);
  return NRPlaceholderPage::create(frame, pageType, delegate, tabIndex);
}

void NRPageFactory::registerDetailPage(int kind, DetailPageMaker maker) { registry().detail[kind] = std::move(maker); }

std::shared_ptr<YLView> NRPageFactory::makeDetailPage(const NRDetailRequest& request, const pf::gfx::Rect& frame) {
  // The kind is looked up as its integer value, so a maker must be registered under that same
  // number.
  auto it = registry().detail.find(static_cast<int>(request.kind));
  if (it != registry().detail.end() && it->second) return it->second(request, frame);
  return NRPlaceholderDetailView::make(request, frame);
}

void NRPageFactory::registerScreen(int kind, ScreenMaker maker) { registry().screens[kind] = std::move(maker); }

std::shared_ptr<pf::ui::ViewController> NRPageFactory::makeScreen(const NRScreenRequest& request) {
  auto it = registry().screens.find(static_cast<int>(request.kind));
  // The maker receives the whole request and picks the fields its screen needs; the placeholder
  // gets the same request.
  if (it != registry().screens.end() && it->second) return it->second(request);
  return std::make_shared<NRPlaceholderViewController>(request);
}

void NRPageFactory::registerWebPanel(WebPanelMaker maker) { registry().webPanel = std::move(maker); }

std::shared_ptr<NRWebPanel> NRPageFactory::makeWebPanel(const std::string& url, bool fullScreen) {
  if (registry().webPanel) return registry().webPanel(url, fullScreen);
  return NRPlaceholderWebPanel::create(url, fullScreen);
}

void NRPageFactory::registerMidImageViewer(MidImageViewerMaker maker) { registry().midImage = std::move(maker); }

std::shared_ptr<NRMidImageViewer> NRPageFactory::makeMidImageViewer(const std::optional<std::string>& url,
                                                                    const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                                    const pf::core::ObjectRef& defaultImage) {
  if (registry().midImage) return registry().midImage(url, msgRecord, defaultImage);
  // The message record reaches only a registered viewer; the placeholder works from the address
  // and the default image.
  return NRPlaceholderMidImageViewer::create(url, defaultImage);
}

void NRPageFactory::registerOperationArea(ViewMaker maker) { registry().operationArea = std::move(maker); }

std::shared_ptr<pf::ui::View> NRPageFactory::makeOperationArea(const pf::gfx::Rect& frame) {
  if (registry().operationArea) return registry().operationArea(frame);
  auto area = std::make_shared<PlaceholderOperationArea>(frame);
  area->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.2));
  // Leaves 12 points free on both sides, so a 220 wide area gets a label of 196. The flexible
  // width set below keeps these margins when the area is resized on rotation.
  auto label = std::make_shared<pf::ui::Label>(pf::gfx::Rect(12, 12, frame.size.width - 24, 22));
  label->setFont(pf::gfx::Font::systemFont(14));
  label->setTextColor(pf::gfx::Color::rgba(1, 1, 1, 0.85));
  label->setText("NROperationAreaRootView");
  label->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  area->addSubview(label);
  return area;
}

void NRPageFactory::registerAudioPlayer(AudioPlayer player) { registry().audio = std::move(player); }

void NRPageFactory::playAudio(const Song& song) {
  // Stored before the player runs, so lastSong() is already right inside the player, and also when
  // no player is registered.
  registry().lastSong = song;
  if (registry().audio) registry().audio(song);
}

// Empty until the first playAudio. The reference points into the registry and changes with the
// next song or a reset, so copy the value to keep it.
const std::optional<NRPageFactory::Song>& NRPageFactory::lastSong() { return registry().lastSong; }

// Drops all makers, the player and the last song at once, after which the make methods return
// placeholders. It must not be called from inside a running maker, because that would destroy the
// function being executed.
void NRPageFactory::reset() { registry() = Registry{}; }
