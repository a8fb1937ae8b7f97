#pragma once
// The one tip panel of the application: a dark 160-point board in the middle
// of the screen (taller where its text needs more than three lines) with a short text under a busy indicator (busy tip), a
// success icon (finished tip) or a failure icon (failed tip). Show and hide
// may be called from any thread; the view work runs on the main thread and
// the automatic hide is scheduled on the main run loop. While the on-screen
// keyboard is up the panel lives in the keyboard's window, above the keys;
// otherwise in the application delegate's main window. The panel covers its
// whole host window, so a modal tip swallows every touch and a non-modal one
// lets touches through.

#include <atomic>
#include <memory>
#include <string>

#include "pf/core/Value.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class Window;
}  // namespace pf::ui

class NRTipsView : public pf::ui::View {
 public:
  static constexpr double kBoardSide = 160;
  static constexpr double kBoardCornerRadius = 15;
  static constexpr double kBoardAlpha = 0.5;
  static constexpr double kLabelFontSize = 14;
  static constexpr int kLabelLines = 3;
  // The least space above and below the board's content when a long text
  // makes the board taller than it is wide.
  static constexpr double kBoardMargin = 10;
  // Seconds a timed tip stays when its duration is not greater than 0.
  static constexpr double kDefaultDuration = 2.0;
  // A result tip whose time ran out under an alert looks this often whether
  // the alert went; then it stays its whole time again.
  static constexpr double kAlertLookInterval = 0.25;
  static constexpr const char* kSuccessIconName = "TipsSucIcon.png";
  static constexpr const char* kFailedIconName = "TipsFailedIcon.png";
  // Keys of the argument dictionary handed to the main thread.
  static constexpr const char* kInfoKey = "info";
  static constexpr const char* kDurationKey = "duration";
  static constexpr const char* kModalKey = "isModel";

  // The one panel, made on first use (any thread).
  static std::shared_ptr<NRTipsView> shareInstance();
  // Takes the panel down and empties the shared slot, so that the next
  // shareInstance makes a new one (a restarted host, tests). Main thread.
  static void releaseSharedInstance();

  NRTipsView();  // use shareInstance
  ~NRTipsView() override;

  // Busy tip that stays until hide or the next show.
  void showTips(const std::string& text, bool modal);
  // Busy tip that hides itself after the duration (2 seconds when <= 0).
  void showTips(const std::string& text, double duration, bool modal);
  void showFinishTips(const std::string& text, double duration, bool modal);
  void showFailedTips(const std::string& text, double duration, bool modal);
  // A list that could not be loaded says so for a second, taking down a busy
  // tip, but a result still up (a write that was not kept, a send that
  // failed) stays: the user reads that one first.
  void showLoadFailedTips(const std::string& text);
  void hide();

  // Shown while the panel has a parent.
  bool isShown() const { return superview() != nullptr; }
  bool isModal() const { return isUserInteractionEnabled(); }
  // Whether the last tip asked for (from any thread) is a finished or failed
  // one that is still up or about to be put up: no later show or hide came,
  // and its own time has not run out.
  bool showsResult() const {
    const unsigned result = resultGeneration_.load();
    return result != 0 && result == generation_.load();
  }

  const std::shared_ptr<pf::ui::ImageView>& boardView() const { return boardView_; }
  const std::shared_ptr<pf::ui::Label>& labelInfo() const { return labelInfo_; }
  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activityView_; }

  // Main-thread steps (public for the host and for tests).
  void updateSelfViewFrame(int orientation);
  void layoutBoardView();

 private:
  double labelHeight() const;
  double headHeight() const;
  double boardHeight() const;
  void placeBoard(double height);
  void initNRtips();
  // Every show: argument dictionary, void the earlier automatic hide, post
  // the kind's main-thread step.
  void hideAfter(double seconds, bool result);
  void waitForAlertsToGo(double seconds);
  void postShow(void (NRTipsView::*step)(const pf::core::Dictionary&), const std::string& text,
                const double* duration, bool modal);
  void showTipsOnMainTread(const pf::core::Dictionary& args);
  void showFinishTipsOnMainThread(const pf::core::Dictionary& args);
  void showFailedTipsOnMainTread(const pf::core::Dictionary& args);
  void showResultOnMainThread(const pf::core::Dictionary& args, const char* iconName);
  void scheduleHide(const pf::core::Dictionary& args, bool always);
  void setModal(bool modal);
  void updateSelfViewWindow();
  std::shared_ptr<pf::ui::Window> getTextEffectsWindow() const;
  std::shared_ptr<pf::ui::View> getKeyboardView(const std::shared_ptr<pf::ui::Window>& window) const;
  bool isTextEffectsWindow(const pf::ui::View* window) const;
  void appOrientation(const pf::core::Notification& n);
  void keyboardDidShown(const pf::core::Notification& n);
  void keyboardDidHidden(const pf::core::Notification& n);

  std::shared_ptr<pf::ui::ImageView> boardView_;
  std::shared_ptr<pf::ui::Label> labelInfo_;
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
  // Bumped by every show and hide on the calling thread: an automatic hide
  // or a removal that was asked for before a later show does nothing, also
  // when the later show came from another thread.
  std::atomic<unsigned> generation_{0};
  // The generation of the last finished or failed tip asked for (0: none).
  std::atomic<unsigned> resultGeneration_{0};
};
