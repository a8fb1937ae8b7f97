#pragma once
// The container of an operation web widget at the right edge of the root
// page: content type 0 the tall panel, 1 the tip widget. It slides in,
// can be pushed half aside in portrait (tall panel; a message list drag or a
// rightward swipe), follows the screen's turns and slides out when closed,
// then tells its delegate. Main thread only.

#include <memory>
#include <string>

#include "discovery_ui/NROlympicView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class GestureRecognizer;
class SwipeGestureRecognizer;
}  // namespace pf::ui
class NROlympicTipView;
class NROlympicWeiGuanView;

class NROperationContainerViewDelegate {
 public:
  virtual ~NROperationContainerViewDelegate();
  virtual void closeOperationContainerView() = 0;
};

class NROperationContainerView : public pf::ui::View, public NROlympicViewDelegate {
 public:
  static constexpr int kTallPanel = 0;
  static constexpr int kTipWidget = 1;
  static constexpr double kSlideSeconds = 0.3;

  static std::shared_ptr<NROperationContainerView> initWithFrame(const pf::gfx::Rect& frame, const std::string& url,
                                                                 int contentType);
  explicit NROperationContainerView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NROperationContainerView() override;

  void setDelegate(const std::shared_ptr<NROperationContainerViewDelegate>& d) { delegate_ = d; }
  int currentContentType() const { return currentContentType_; }
  bool isMoveToMid() const { return isMoveToMid_; }
  const std::shared_ptr<NROlympicTipView>& olympicTipWebView() const { return olympicTipWebView_; }
  const std::shared_ptr<NROlympicWeiGuanView>& olympicWeiGuanWebView() const { return olympicWeiGuanWebView_; }

  void showInSuperView(const std::shared_ptr<pf::ui::View>& superview, const std::shared_ptr<pf::ui::View>& sibling);
  void layoutSubviewsToOrientation(int orientation);
  void olympicViewWillDisappear(NROlympicView* view) override;
  void olympicViewDidDisappear() override;

  // The frames: where the container starts sliding in and where it rests.
  static pf::gfx::Size screenSize(int orientation);
  pf::gfx::Rect startFrame(int orientation) const;
  pf::gfx::Rect restFrame(int orientation) const;

 private:
  void build(const std::string& url, int contentType);
  std::shared_ptr<NROlympicView> widget() const;
  void operationContainerViewToHalfScreen();
  void swipeTriggered(pf::ui::GestureRecognizer& g);
  void slideToX(double x);
  static int orientationNow();
  std::shared_ptr<pf::ui::View> self();

  std::weak_ptr<NROperationContainerViewDelegate> delegate_;
  int currentContentType_ = -1;
  bool isMoveToMid_ = false;
  bool isClosing_ = false;
  std::shared_ptr<NROlympicWeiGuanView> olympicWeiGuanWebView_;
  std::shared_ptr<NROlympicTipView> olympicTipWebView_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> leftSwipeGesture_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> rightSwipeGesture_;
};
