#pragma once
// The view stack of the right slide-in panel: detail pages (YLView) pushed
// with a short bounce from the right, popped by sliding out to the right,
// and dragged back by a pan: far enough (more than 240 points, or 120 in the
// panel's mid position) or fast enough (more than 588.2353 points a second)
// pops the top page, anything else puts it back. A stack keeps at most six
// pages: pushing a seventh drops the bottom one, the root included. A drag
// that is cancelled puts the page back.
//
// The stack asks its parent view (the panel, through
// YLNavigationCtrViewParent) whether the panel sits in its mid position and
// tells it to move; it tells its delegate before a push and when the user
// goes back from the root page. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/View.h"

namespace pf::ui {
class GestureRecognizer;
class PanGestureRecognizer;
}  // namespace pf::ui
class NRRightSideActionDelegate;
class YLNavigationCtrView;
class YLView;

// Posted (no object, no user info) when a drag of the top page begins.
inline constexpr const char* kNotificationRightSideViewWillMove = "kNotificationRightSideViewWillMove";

class YLNavigationCtrViewDelegate {
 public:
  virtual ~YLNavigationCtrViewDelegate();
  virtual void navigationCtrViewWillPushView(YLNavigationCtrView& stack, const std::shared_ptr<YLView>& page) = 0;
  // The user went back from the root page.
  virtual void navigationCtrViewNeedPopRootView(YLNavigationCtrView& stack) = 0;
};

// What the stack asks of the view that holds it (the right panel).
class YLNavigationCtrViewParent {
 public:
  virtual ~YLNavigationCtrViewParent();
  // Whether the panel sits in its partly hidden mid position.
  virtual bool isMoveToMid() const = 0;
  // YES: move into the mid position; NO: back to the full position.
  virtual void resetMidFrame(bool toMid) = 0;
};

class YLNavigationCtrView : public pf::ui::View {
 public:
  static constexpr std::size_t kMaxPages = 6;
  static constexpr double kPushDuration = 0.5;
  static constexpr double kPopDuration = 0.3;
  static constexpr double kResetDuration = 0.1;
  static constexpr double kFlickSpeed = 588.2353;    // points per second
  static constexpr double kPopDistance = 240;        // outside the mid position
  static constexpr double kMidPopDistance = 120;     // in the mid position
  static constexpr double kMidLeftLimit = 240;       // how far left a page goes in the mid position
  static constexpr double kMidReleaseDistance = -60; // further left brings the panel fully in

  // An empty stack with its content view and its pan recogniser.
  static std::shared_ptr<YLNavigationCtrView> initWithFrame(const pf::gfx::Rect& frame);
  explicit YLNavigationCtrView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~YLNavigationCtrView() override;

  void setRootView(const std::shared_ptr<YLView>& page);
  void pushView(const std::shared_ptr<YLView>& page, bool animated);
  void popViewWithAnimation(bool animated);
  // Drops every page but the top one from the stack; they stay in the view
  // tree beneath the top page.
  void removeNonTop();
  // Rotation: the stack takes the rectangle; the top page and the bottom
  // page are laid out for the orientation and centred.
  void resetFrameToInterfaceOrientation(const pf::gfx::Rect& frame, int orientation);
  // After a rotation: the top page hears layoutFromInterfaceOrientation.
  void resetFrameFromInterfaceOrientation(const pf::gfx::Rect& frame, int fromOrientation);

  std::shared_ptr<YLView> topView() const { return topView_.lock(); }
  const std::vector<std::shared_ptr<YLView>>& viewStack() const { return viewStack_; }
  const std::shared_ptr<pf::ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<pf::ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }

  std::shared_ptr<YLNavigationCtrViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<YLNavigationCtrViewDelegate>& d) { delegate_ = d; }
  std::shared_ptr<NRRightSideActionDelegate> actionDelegate() const { return actionDelegate_.lock(); }
  void setActionDelegate(const std::shared_ptr<NRRightSideActionDelegate>& d) { actionDelegate_ = d; }

  // The application's status-bar orientation.
  static int currentInterfaceOrientation();
  // In portrait with a parent that sits in its mid position.
  bool isMidPos() const;
  // A rectangle of the size centred in the content view.
  pf::gfx::Rect transFrameOriginToCenter(const pf::gfx::Rect& frame) const;
  pf::gfx::Rect frameIn(const pf::gfx::Rect& frame) const { return transFrameOriginToCenter(frame); }
  // Centred, with x at the content view's width (just off the right edge).
  pf::gfx::Rect frameBegin(const pf::gfx::Rect& frame) const;

  // When the current drag began (monotonic seconds of the installed clock;
  // none outside a drag), and where the top page's centre was then.
  const std::optional<double>& originTimestamp() const { return originTimestamp_; }
  pf::gfx::Point originPos() const { return originPos_; }

  // The pan recogniser's action.
  void panPiece(pf::ui::GestureRecognizer& recognizer);
  // The push animation ended.
  void animationDidStop(const std::string& keyPath, bool finished);

 private:
  void buildStack();
  void adjustAnchorPointForGestureRecognizer(pf::ui::GestureRecognizer& recognizer);
  void resetTopView(bool animated);
  void clipPages();

  std::vector<std::shared_ptr<YLView>> viewStack_;
  std::shared_ptr<pf::ui::View> contentView_;
  std::shared_ptr<pf::ui::PanGestureRecognizer> pan_;
  std::weak_ptr<YLView> topView_;
  std::weak_ptr<YLNavigationCtrViewDelegate> delegate_;
  std::weak_ptr<NRRightSideActionDelegate> actionDelegate_;
  pf::gfx::Point originPos_;
  std::optional<double> originTimestamp_;
};
