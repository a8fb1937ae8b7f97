#pragma once
// What another user's profile page hears from its head and its brief.

namespace pf::ui {
class Control;
}

class NRPageHeadProtocol {
 public:
  virtual ~NRPageHeadProtocol() = default;
  virtual void onFollowClicked(pf::ui::Control& sender) {}
  virtual void onHeadButtonClicked() {}
  virtual void onPageHeadCloseClicked(pf::ui::Control& sender) {}
  virtual void onPageHeadMoreClicked(pf::ui::Control& sender) {}
  virtual void onPageHeadTalkClicked(pf::ui::Control& sender) {}
  virtual void onPageHeadPrivateMsgClicked(pf::ui::Control& sender) {}
};

class NRGuestBriefProtocol {
 public:
  virtual ~NRGuestBriefProtocol() = default;
  // The brief has its final height (at once, or once its web view loaded).
  virtual void onSummaryUpdateCompleted() {}
};
