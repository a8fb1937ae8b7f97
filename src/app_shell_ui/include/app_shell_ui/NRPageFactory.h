#pragma once
// Where the screens of other subsystems plug into the shell. The shell's
// screens never name another subsystem's page class: they ask this registry
// for the left side's content page of a page type, the right panel's detail
// page of a kind, a full-screen screen, the web panel, the middle-size
// picture viewer, the operation area and the audio player. Each screen issue
// registers its maker at start-up; until then a placeholder object of the
// same interface stands in (NRPlaceholderPage, NRPlaceholderDetailView,
// NRPlaceholderViewController, NRPlaceholderWebPanel,
// NRPlaceholderMidImageViewer), so the shell works today.
//
// Registrations are process-wide and made on the main thread; reset() puts
// the placeholders back (tests). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

namespace pf::ui {
class View;
class ViewController;
}  // namespace pf::ui
class NRBaseUIViewController;
class NRContainerView;
class NRContainerViewDelegate;
class NRDataMsgRecord;
class NRMidImageViewer;
class NRWebPanel;
class YLView;
struct NRDetailRequest;
struct NRScreenRequest;

class NRPageFactory {
 public:
  // A song asked to play from a message's audio item.
  struct Song {
    std::string url;
    std::optional<std::string> songName;
    std::optional<std::string> singerName;
    std::shared_ptr<NRDataMsgRecord> msgRecord;
    // The page tapped; it hosts the music panel.
    std::weak_ptr<NRBaseUIViewController> page;
  };

  using ContentPageMaker = std::function<std::shared_ptr<NRContainerView>(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate,
      int tabIndex)>;
  using DetailPageMaker = std::function<std::shared_ptr<YLView>(const NRDetailRequest& request, const pf::gfx::Rect& frame)>;
  using ScreenMaker = std::function<std::shared_ptr<pf::ui::ViewController>(const NRScreenRequest& request)>;
  using WebPanelMaker = std::function<std::shared_ptr<NRWebPanel>(const std::string& url, bool fullScreen)>;
  using MidImageViewerMaker = std::function<std::shared_ptr<NRMidImageViewer>(
      const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
      const pf::core::ObjectRef& defaultImage)>;
  using ViewMaker = std::function<std::shared_ptr<pf::ui::View>(const pf::gfx::Rect& frame)>;
  using AudioPlayer = std::function<void(const Song& song)>;

  // Content pages of the left side, by page type 1 to 6. The hall (6) takes
  // the tab index; the others ignore it.
  static void registerContentPage(std::int32_t pageType, ContentPageMaker maker);
  static std::shared_ptr<NRContainerView> makeContentPage(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                          const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                          int tabIndex);
  // Detail pages of the right panel, by kind (NRDetailKind).
  static void registerDetailPage(int kind, DetailPageMaker maker);
  static std::shared_ptr<YLView> makeDetailPage(const NRDetailRequest& request, const pf::gfx::Rect& frame);
  // Full-screen screens, by kind (NRScreenKind).
  static void registerScreen(int kind, ScreenMaker maker);
  static std::shared_ptr<pf::ui::ViewController> makeScreen(const NRScreenRequest& request);
  static void registerWebPanel(WebPanelMaker maker);
  static std::shared_ptr<NRWebPanel> makeWebPanel(const std::string& url, bool fullScreen);
  static void registerMidImageViewer(MidImageViewerMaker maker);
  static std::shared_ptr<NRMidImageViewer> makeMidImageViewer(const std::optional<std::string>& url,
                                                              const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                              const pf::core::ObjectRef& defaultImage);
  // The root page's operation area (to the right of the left side).
  static void registerOperationArea(ViewMaker maker);
  static std::shared_ptr<pf::ui::View> makeOperationArea(const pf::gfx::Rect& frame);
  // The music panel's player. Without one, the song is kept as the last
  // one asked for (lastSong) and nothing plays.
  static void registerAudioPlayer(AudioPlayer player);
  static void playAudio(const Song& song);
  static const std::optional<Song>& lastSong();

  // Every maker back to its placeholder.
  static void reset();
};
