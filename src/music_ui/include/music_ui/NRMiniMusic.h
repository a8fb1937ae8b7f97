#pragma once
// The application's controller of the music library: turns a message's audio
// into a one-song play list for the play engine, refreshes the music session
// first, refuses to play while the music service refuses the user's address,
// toggles play and pause, keeps a one-second progress timer, follows the
// engine's notifications and drives the music panel. One shared instance,
// main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "music_ui/NRMusicPanel.h"
#include "music_ui/NRPanelView.h"
#include "pf/core/Object.h"

namespace pf::core {
class Timer;
}
class NRDataMsgRecord;
class NRMiniMusicDeleGate;
class SongInfo;

class NRMiniMusic : public pf::core::Object,
                    public NRPanelViewDeleGate,
                    public NRMusicPanelDeleGate {
 public:
  static constexpr double kFoldBackDelay = 5.0;
  static constexpr double kProgressInterval = 1.0;
  static constexpr const char* kPlayerStatusChangedNotification = "PlayerStatusChangedNotification";
  static constexpr const char* kAlertTitle = "提示";
  // The regional-restriction text (with its final blank).
  static const char* const kForbiddenMessage;

  static std::shared_ptr<NRMiniMusic> sharedInstance();
  // Drops the shared controller (tests); the next use builds a new one.
  static void releaseSharedInstance();
  // The shared controller if one was made, without making one.
  static std::shared_ptr<NRMiniMusic> existingInstance();
  NRMiniMusic();
  ~NRMiniMusic() override;

  void setDeleGate(const std::shared_ptr<NRMiniMusicDeleGate>& host) { deleGate_ = host; }
  std::shared_ptr<NRMiniMusicDeleGate> deleGate() const { return deleGate_.lock(); }

  void playMusic(const std::shared_ptr<SongInfo>& song, const std::shared_ptr<NRDataMsgRecord>& msgRecord);
  // The play and pause buttons.
  void playOrPauseMusic();
  // Remote control: the same toggle without the refused-address check.
  void playorPauseMusic() override;
  // Remote-control events: 101 (pause) and 103 (toggle) toggle; others are ignored.
  void remoteControlReceivedWithSubtype(int subtype);
  void showMainPanel();
  void showMusicPanel(const std::shared_ptr<pf::ui::View>& view);
  void hideMusicPanel();
  void hideMusicPanelWithView() override;
  void onTouch() override;
  void ontouchesEnded() override;
  void resetMiniMusic();
  std::shared_ptr<NRMusicPanel> getMusicPanel() const { return musicPanel_; }
  std::shared_ptr<NRPanelView> panelView() const { return panelView_; }
  void setHint(const std::string& text);
  void setPlayOrPauseState(bool playing);
  static std::string getPlayInfo(const std::shared_ptr<SongInfo>& song);
  void willRotateToInterfaceOrientation(int orientation, double duration);

  // The address rules.
  static bool isMp3(const std::optional<std::string>& url);
  static std::optional<std::string> transformURL(const std::optional<std::string>& url);

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  bool isForbiddenIP() const { return isForbiddenIP_; }
  bool hasProgressTimer() const { return progressTimer_ != nullptr; }
  // The progress timer's step (also run by the timer).
  void runProgressBar();

 private:
  void build();
  void observe();
  void toggle(bool remote);
  void restartProgressTimer();
  void stopProgressTimer();
  void scheduleFoldBack(bool cancelPending);
  void cancelFoldBack();
  void setMusicPanelBack();
  void showForbiddenAlert();
  void onPlayStateChanged();
  void onForbiddenIP();
  std::shared_ptr<NRMiniMusic> self();

  std::shared_ptr<NRPanelView> panelView_;
  std::shared_ptr<NRMusicPanel> musicPanel_;
  std::weak_ptr<NRMiniMusicDeleGate> deleGate_;
  std::shared_ptr<pf::core::Timer> progressTimer_;
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  bool isForbiddenIP_ = false;
};
