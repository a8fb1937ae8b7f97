#pragma once
// Hosts the music panel on a shell page (NRBaseUIViewController): answers
// the panel controller's host questions from the page's right panel and
// middle-size viewer, opens a message's detail page in the right panel, and
// moves the panel in front of or behind the page's content.

#include <memory>

#include "music_ui/NRMiniMusicDeleGate.h"

class NRBaseUIViewController;

class NRMusicPageHost : public NRMiniMusicDeleGate {
 public:
  static constexpr double kSendBackDuration = 0.5;

  explicit NRMusicPageHost(std::weak_ptr<NRBaseUIViewController> page) : page_(std::move(page)) {}

  bool isSubView() override;
  void showSubView(const std::shared_ptr<NRDataMsgRecord>& msgRecord) override;
  void hideMusicPanelDelay() override { sendMusicPlayerToBackWithAnimation(true); }

  // Adds the panel to the page's own view, in front.
  void bringMusicPlayerToFront();
  // Into the first controller of the page's navigation stack, at index 1.
  void sendMusicPlayerToBackWithAnimation(bool animated);

  std::shared_ptr<NRBaseUIViewController> page() const { return page_.lock(); }

 private:
  std::weak_ptr<NRBaseUIViewController> page_;
};
