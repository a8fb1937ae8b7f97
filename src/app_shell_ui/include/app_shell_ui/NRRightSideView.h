#pragma once
// The 480-point panel at the right edge of a page controller that shows the
// detail of what was tapped (a message, a topic, another user's profile, a
// private conversation, a micro-group profile). Each detail arrives in a
// fresh view stack that flies in from beyond the right edge, overshoots by
// 20 points and settles (0.5 s), replacing the stack shown before; pages
// opened inside a detail are pushed on that stack.
//
// Frames in the host view: landscape (544, 0, 480, 748); portrait full
// (288, 0, 480, 1004); portrait mid (544, 0, 480, 1004), only its left 224
// points on screen. The panel is clear and takes no touches while empty.
// Closing fades the stack out to the right (0.5 s) and posts
// "kNotificationRightRemoved". A right swipe pops (popping the root closes
// the panel); a left swipe in the mid position brings the panel back.
// Detail pages come from NRPageFactory. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/YLNavigationCtrView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class GestureRecognizer;
class SwipeGestureRecognizer;
}  // namespace pf::ui
class NRDataMsgRecord;
class NRDataPrivateMsgRecord;
class NRDataSimpleAccount;
class NRDataTopic;
class NRRightSideActionDelegate;
struct NRDetailRequest;

inline constexpr const char* kNotificationRightRemoved = "kNotificationRightRemoved";

class NRRightSideView : public pf::ui::View, public YLNavigationCtrViewDelegate, public YLNavigationCtrViewParent {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kPushDuration = 0.5;
  static constexpr double kCloseDuration = 0.5;
  static constexpr double kMidDuration = 0.3;

  // An empty panel laid out for the status-bar orientation, added to the host.
  static std::shared_ptr<NRRightSideView> rightSideViewWithRootView(const std::shared_ptr<pf::ui::View>& host);
  NRRightSideView();  // use rightSideViewWithRootView
  ~NRRightSideView() override;

  // The panel's frame: landscape, portrait full or portrait mid.
  static pf::gfx::Rect panelFrame(int orientation, bool mid);

  std::shared_ptr<NRRightSideActionDelegate> actionDelegate() const { return actionDelegate_.lock(); }
  void setActionDelegate(const std::shared_ptr<NRRightSideActionDelegate>& d) { actionDelegate_ = d; }
  const std::shared_ptr<YLNavigationCtrView>& navigationView() const { return navigationView_; }
  const std::shared_ptr<YLNavigationCtrView>& lastNavigationView() const { return lastNavigationView_; }

  // Each shows its page as the root of a new stack (the animation flag is
  // accepted; every push slides in the same way).
  void rightSideViewPushMsgDetailView(const std::shared_ptr<NRDataMsgRecord>& record, bool animated, bool isKept);
  void rightSideViewPushMsgDetailViewByMsgId(std::int64_t msgId, bool animated, bool isKept);
  void rightSideViewPushMsgDetailView(const std::shared_ptr<NRDataMsgRecord>& record, bool animated, bool isKept,
                                      bool invokedByMicrogroup, bool isFromAtMe);
  void rightSideViewPushTopicView(const std::shared_ptr<NRDataTopic>& topic, bool animated);
  void rightSideViewPushGuestProfileView(const std::shared_ptr<NRDataSimpleAccount>& account, bool animated);
  void rightSideViewPushGuestProfileView(const std::optional<std::string>& accountId,
                                         const std::optional<std::string>& nickName, bool animated);
  void rightSideViewPushPrivateMessageView(const std::shared_ptr<NRDataPrivateMsgRecord>& record, bool animated,
                                           bool replyFlag);
  void rightSideViewPushMicroGroupProfileView(std::int64_t groupId, const std::optional<std::string>& groupName,
                                              bool animated);
  // Shows a page made elsewhere as the root of a new stack.
  void replaceCurrentNavigationView(const std::shared_ptr<YLView>& page);

  void rightSideViewClose();
  // In landscape the panel closes; in portrait it moves to the mid position.
  void rightSideViewShouldClose();
  void rightSideViewUpdateToInterfaceOrientation(int orientation, bool forceMoveMid);
  // The host's web panel is going: a mid position the panel was given only
  // because that panel was open when the host was laid out for a turn (or
  // appeared again) ends, the panel moving back to its full position with the
  // mid move's animation; a mid position the user chose stays.
  void rightSideViewHostWebPanelWillGo();
  // Whether the panel is in a mid position a turn forced on it.
  bool isMidForWebPanel() const { return midForWebPanel_; }
  void rightSideViewUpdateFromInterfaceOrientation(int fromOrientation);
  void serviceWillEnterForeground() {}

  // The view stack's delegate and parent.
  void navigationCtrViewWillPushView(YLNavigationCtrView& stack, const std::shared_ptr<YLView>& page) override;
  void navigationCtrViewNeedPopRootView(YLNavigationCtrView& stack) override;
  bool isMoveToMid() const override { return isMoveToMid_; }
  void setIsMoveToMid(bool mid) { isMoveToMid_ = mid; }
  void resetMidFrame(bool toMid) override;
  // Animated move to the mid (YES) or full (NO) position.
  void updateCurrentNavigationPosition(bool toMid);
  pf::gfx::Rect frameIn(const pf::gfx::Rect& stackRect) const;
  pf::gfx::Rect frameOut(const pf::gfx::Rect& stackRect) const;

  void handleSwipeFrom(pf::ui::GestureRecognizer& recognizer);
  const std::shared_ptr<pf::ui::SwipeGestureRecognizer>& rightSwipe() const { return rightSwipe_; }
  const std::shared_ptr<pf::ui::SwipeGestureRecognizer>& leftSwipe() const { return leftSwipe_; }

 private:
  void build();
  void pushDetail(const NRDetailRequest& request);
  static int orientation();
  std::weak_ptr<NRRightSideActionDelegate> actionDelegate_;
  std::shared_ptr<YLNavigationCtrView> navigationView_;
  std::shared_ptr<YLNavigationCtrView> lastNavigationView_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> rightSwipe_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> leftSwipe_;
  bool isMoveToMid_ = false;
  bool midForWebPanel_ = false;
};
