#pragma once
// The shell's pages tell the music panel (which lives above the shell) when
// it must follow them: the root page hosts and shows it when it builds its
// interface and resets it when it releases its members; every page becomes
// its host when it is about to be shown, passes rotations on, and sends it
// behind its content when its right panel or middle-size viewer closes. The
// music panel registers the hook at start-up; without one every call does
// nothing. Main thread only.

#include <memory>

class NRBaseUIViewController;

class NRMusicPanelHook {
 public:
  virtual ~NRMusicPanelHook() = default;

  // The root page built its interface: it hosts the panel, which is shown
  // folded in its view and then sent behind its content without animation.
  virtual void rootPageDidBuild(const std::shared_ptr<NRBaseUIViewController>& page) = 0;
  // The root page released its members (log-out, account switch).
  virtual void rootPageDidRelease() = 0;
  // A page is about to be shown: it becomes the host.
  virtual void pageWillAppear(const std::shared_ptr<NRBaseUIViewController>& page) = 0;
  // A page rotates to the orientation.
  virtual void pageWillRotate(int orientation, double duration) = 0;
  // The panel goes behind the page's content.
  virtual void sendPanelToBack(const std::shared_ptr<NRBaseUIViewController>& page, bool animated) = 0;
  // A page went away; the host is cleared when it was that page.
  virtual void pageDidGo() = 0;

  // The hook in use (null: none).
  static void setHook(std::shared_ptr<NRMusicPanelHook> hook);
  static NRMusicPanelHook* hook();
};
