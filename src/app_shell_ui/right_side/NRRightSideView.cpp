/*
 * Runs the panel at the right of the screen, which shows one navigation stack at a time. Each push
 * call packs its arguments into a request, the page factory turns that into a page, and
 * replaceCurrentNavigationView puts it in a new stack in place of the old one. In portrait the
 * panel can also stand further right, in a mid position, tracked by isMoveToMid_; midForWebPanel_
 * records that the web panel and not the user caused it. The stack reports back as its delegate,
 * which turns touches on and closes the panel.
 */
#include "app_shell_ui/NRRightSideView.h"

#include <utility>

#include "app_shell/YLView.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"

using pf::gfx::Rect;

namespace {
constexpr const char* kPositionX = "position.x";
}

NRRightSideView::NRRightSideView() : pf::ui::View(Rect(0, 0, kWidth, 748)) {}

NRRightSideView::~NRRightSideView() = default;

int NRRightSideView::orientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

// Landscape has a single place and ignores mid. In portrait the mid position is 544 and the normal
// one 288, so moving aside shifts the panel by 256 points.
Rect NRRightSideView::panelFrame(int orientation, bool mid) {
  if (!pf::ui::isPortrait(orientation)) return {544, 0, kWidth, 748};
  return mid ? Rect(544, 0, kWidth, 1004) : Rect(288, 0, kWidth, 1004);
}

std::shared_ptr<NRRightSideView> NRRightSideView::rightSideViewWithRootView(const std::shared_ptr<pf::ui::View>& host) {
  auto panel = std::make_shared<NRRightSideView>();
  panel->build();
  panel->setFrame(panelFrame(orientation(), false));
  // A null host is accepted; the panel is then returned without a parent and the caller has to add
  // it.
  if (host) host->addSubview(panel);
  return panel;
}

void NRRightSideView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  // An empty panel must not catch touches meant for the views beneath it.
  // navigationCtrViewWillPushView turns them on and closing turns them off again.
  setUserInteractionEnabled(false);
  // The recognizers are given a shared pointer to the panel, so build() has to run after
  // make_shared and not in the constructor.
  auto self = std::static_pointer_cast<NRRightSideView>(shared_from_this());
  rightSwipe_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  rightSwipe_->setDirection(pf::ui::kSwipeDirectionRight);
  rightSwipe_->addTarget(self, &NRRightSideView::handleSwipeFrom);
  addGestureRecognizer(rightSwipe_);
  leftSwipe_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  leftSwipe_->setDirection(pf::ui::kSwipeDirectionLeft);
  leftSwipe_->addTarget(self, &NRRightSideView::handleSwipeFrom);
  addGestureRecognizer(leftSwipe_);
}

Rect NRRightSideView::frameIn(const Rect& r) const { return {0, r.origin.y, r.size.width, r.size.height}; }

// One panel width to the right of frameIn; the vertical place and the size stay as they are.
Rect NRRightSideView::frameOut(const Rect& r) const {
  return {bounds().size.width, r.origin.y, r.size.width, r.size.height};
}

// ---- pushes ----

void NRRightSideView::pushDetail(const NRDetailRequest& request) {
  // The push methods end here. A page the factory could not make arrives as null and leaves the
  // current stack in place.
  replaceCurrentNavigationView(NRPageFactory::makeDetailPage(request, YLView::viewBoundsOfInterfaceOrientation(orientation())));
}

// The unnamed bool is accepted and ignored, as in the other push methods: the entry animation runs
// whatever the caller passes.
void NRRightSideView::rightSideViewPushMsgDetailView(const std::shared_ptr<NRDataMsgRecord>& record, bool, bool isKept) {
  NRDetailRequest r;
  r.kind = NRDetailKind::MsgDetail;
  r.msgRecord = record;
  r.isKept = isKept;
  pushDetail(r);
}

// Fills msgId and leaves msgRecord empty, so the page has just the id to go by.
void NRRightSideView::rightSideViewPushMsgDetailViewByMsgId(std::int64_t msgId, bool, bool isKept) {
  NRDetailRequest r;
  r.kind = NRDetailKind::MsgDetail;
  r.msgId = msgId;
  r.isKept = isKept;
  pushDetail(r);
}

// Unlike the shorter overload, this one also passes on where the message was opened from; there
// those two flags keep their defaults.
void NRRightSideView::rightSideViewPushMsgDetailView(const std::shared_ptr<NRDataMsgRecord>& record, bool,
                                                     bool isKept, bool invokedByMicrogroup, bool isFromAtMe) {
  NRDetailRequest r;
  r.kind = NRDetailKind::MsgDetail;
  r.msgRecord = record;
  r.isKept = isKept;
  r.invokedByMicrogroup = invokedByMicrogroup;
  r.isFromAtMe = isFromAtMe;
  pushDetail(r);
}

void NRRightSideView::rightSideViewPushTopicView(const std::shared_ptr<NRDataTopic>& topic, bool) {
  NRDetailRequest r;
  r.kind = NRDetailKind::Topic;
  r.topic = topic;
  pushDetail(r);
}

void NRRightSideView::rightSideViewPushGuestProfileView(const std::shared_ptr<NRDataSimpleAccount>& account, bool) {
  NRDetailRequest r;
  r.kind = NRDetailKind::GuestProfile;
  r.account = account;
  pushDetail(r);
}

// For a guest known by id or name instead of an account object; account stays null in the request.
void NRRightSideView::rightSideViewPushGuestProfileView(const std::optional<std::string>& accountId,
                                                        const std::optional<std::string>& nickName, bool) {
  NRDetailRequest r;
  r.kind = NRDetailKind::GuestProfile;
  r.accountId = accountId;
  r.nickName = nickName;
  pushDetail(r);
}

void NRRightSideView::rightSideViewPushPrivateMessageView(const std::shared_ptr<NRDataPrivateMsgRecord>& record, bool,
                                                          bool replyFlag) {
  NRDetailRequest r;
  r.kind = NRDetailKind::PrivateMessage;
  r.privateMsg = record;
  r.replyFlag = replyFlag;
  pushDetail(r);
}

void NRRightSideView::rightSideViewPushMicroGroupProfileView(std::int64_t groupId,
                                                             const std::optional<std::string>& groupName, bool) {
  NRDetailRequest r;
  r.kind = NRDetailKind::MicroGroupProfile;
  r.groupId = groupId;
  r.groupName = groupName;
  pushDetail(r);
}

void NRRightSideView::replaceCurrentNavigationView(const std::shared_ptr<YLView>& page) {
  if (!page) return;
  auto self = std::static_pointer_cast<NRRightSideView>(shared_from_this());
  auto stack = YLNavigationCtrView::initWithFrame(bounds());
  // The delegate is in place before the root page goes in, so a push the stack reports from here
  // on reaches navigationCtrViewWillPushView.
  stack->setDelegate(self);
  stack->setActionDelegate(actionDelegate_.lock());
  stack->setRootView(page);
  addSubview(stack);
  stack->setFrame(frameOut(stack->frame()));

  // navigationView_ is still the old stack here. It is moved aside first and removed further down,
  // and the member is switched after that.
  if (navigationView_) navigationView_->setFrame(frameOut(navigationView_->frame()));
  // The frame is set to its final place before the animation is added. The animation plays on the
  // layer on top of that value, so the stack is already where it belongs when the bounce ends.
  stack->setFrame(frameIn(stack->frame()));
  // A new page brings the panel back from the mid position, which is why both mid flags are
  // cleared below.
  setFrame(panelFrame(orientation(), false));

  // In from beyond the right edge, 20 points too far, and back.
  auto bounce = pf::ui::KeyframeAnimation::animationWithKeyPath(kPositionX);
  bounce->setDuration(kPushDuration);
  bounce->setCumulative(true);
  bounce->setValues({600.0, 220.0, 240.0});
  auto ease = pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut);
  // Three values make two segments, 600 to 220 and 220 to 240, with one easing for each; another
  // value would need another easing.
  bounce->setTimingFunctions({ease, ease});
  bounce->setFillMode(pf::ui::kFillModeForwards);
  stack->layer()->addAnimation(bounce, "bounce");

  // The stack shown so far leaves at once, with its history.
  if (navigationView_) navigationView_->removeFromSuperview();
  navigationView_ = stack;
  isMoveToMid_ = false;
  midForWebPanel_ = false;
}

// ---- closing and positions ----

void NRRightSideView::rightSideViewClose() {
  // Closing with no stack skips the animation, but touches are still turned off and the
  // notification is still posted.
  if (navigationView_) {
    auto leaving = navigationView_;
    // If an earlier stack is still fading, it is taken out at once, so no more than one leaving
    // stack is tracked.
    if (lastNavigationView_ && lastNavigationView_ != leaving) lastNavigationView_->removeFromSuperview();
    lastNavigationView_ = leaving;
    // Cleared before the fade starts, so a push during the fade finds no current stack and does
    // not touch the leaving one.
    navigationView_.reset();
    std::weak_ptr<NRRightSideView> weak = std::static_pointer_cast<NRRightSideView>(shared_from_this());
    const Rect out = frameOut(leaving->frame());
    pf::ui::View::animateWithDuration(
        kCloseDuration, 0, pf::ui::kAnimationOptionCurveEaseInOut | pf::ui::kAnimationOptionBeginFromCurrentState,
        [leaving, out] {
          leaving->setAlpha(0);
          leaving->setFrame(out);
        },
        [weak, leaving](bool) {
          leaving->removeFromSuperview();
          // The comparison protects a newer leaving stack. If A is fading when B is closed, the
          // member points to B, and A's late completion must not clear it. The weak pointer keeps
          // the callback from extending the panel's life.
          if (auto panel = weak.lock(); panel && panel->lastNavigationView_ == leaving) panel->lastNavigationView_.reset();
        });
  }
  setUserInteractionEnabled(false);
  // Posted right away, while the fade may still be running; observers cannot take it as the end of
  // the animation.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationRightRemoved);
}

// Landscape closes at once. In portrait a request to close just moves the panel aside, and a
// further one does nothing because it is already at mid.
void NRRightSideView::rightSideViewShouldClose() {
  if (!pf::ui::isPortrait(orientation())) {
    rightSideViewClose();
  } else if (!isMoveToMid_) {
    updateCurrentNavigationPosition(true);
  }
}

void NRRightSideView::updateCurrentNavigationPosition(bool toMid) {
  isMoveToMid_ = toMid;
  // A plain move counts as the user's own. A caller moving the panel for the web panel has to set
  // this flag after the call, as the rotation code does.
  midForWebPanel_ = false;
  const Rect target = toMid ? Rect(544, 0, kWidth, 1004) : Rect(288, 0, kWidth, 1004);
  auto self = std::static_pointer_cast<NRRightSideView>(shared_from_this());
  pf::ui::View::animateWithDuration(
      kMidDuration, 0, pf::ui::kAnimationOptionCurveEaseInOut | pf::ui::kAnimationOptionBeginFromCurrentState,
      [self, target] { self->setFrame(target); });
}

// The same change of position without animation, for use while rotating; it clears midForWebPanel_
// too.
void NRRightSideView::resetMidFrame(bool toMid) {
  isMoveToMid_ = toMid;
  midForWebPanel_ = false;
  setFrame(toMid ? Rect(544, 0, kWidth, 1004) : Rect(288, 0, kWidth, 1004));
}

void NRRightSideView::rightSideViewUpdateToInterfaceOrientation(int orientation, bool forceMoveMid) {
  // A move to or from the mid position still running ends here: the frame
  // below is the panel's place in the new orientation.
  layer()->removeAllAnimations();
  if (!pf::ui::isPortrait(orientation)) {
    // Landscape has no mid position: a mid flag kept from portrait would
    // make a left swipe move the panel to the portrait frame.
    isMoveToMid_ = false;
    midForWebPanel_ = false;
    setFrame(panelFrame(orientation, false));
  } else {
    setFrame(panelFrame(orientation, false));
    if (forceMoveMid) {
      // Aside for the web panel; the user's own mid position stays theirs.
      const bool forced = !isMoveToMid_ || midForWebPanel_;
      updateCurrentNavigationPosition(true);
      midForWebPanel_ = forced;
    } else {
      // Both flags are saved because resetMidFrame clears the second, which is then put back.
      const bool mid = isMoveToMid_, forced = midForWebPanel_;
      resetMidFrame(mid);
      midForWebPanel_ = forced;
    }
  }
  // Runs after the panel's frame is set, since the stack is laid out from the panel's new bounds.
  if (!navigationView_) setUserInteractionEnabled(false);
  else navigationView_->resetFrameToInterfaceOrientation(bounds(), orientation);
}

void NRRightSideView::rightSideViewHostWebPanelWillGo() {
  // The flag is read and cleared in one step, so a second call does nothing. A mid position chosen
  // by the user has the flag false and returns here, which leaves the panel where the user put it.
  if (!std::exchange(midForWebPanel_, false)) return;
  if (isMoveToMid_ && pf::ui::isPortrait(orientation())) updateCurrentNavigationPosition(false);
}

void NRRightSideView::rightSideViewUpdateFromInterfaceOrientation(int fromOrientation) {
  if (navigationView_) navigationView_->resetFrameFromInterfaceOrientation(bounds(), fromOrientation);
}

// ---- the stack's delegate ----

void NRRightSideView::navigationCtrViewWillPushView(YLNavigationCtrView&, const std::shared_ptr<YLView>&) {
  setUserInteractionEnabled(true);
}

// When the stack wants to pop its last page, there is nothing left to show, so the whole panel
// closes.
void NRRightSideView::navigationCtrViewNeedPopRootView(YLNavigationCtrView&) { rightSideViewClose(); }

void NRRightSideView::handleSwipeFrom(pf::ui::GestureRecognizer& recognizer) {
  // The cast relies on build() registering this handler on swipe recognizers alone; adding it to
  // another kind of recognizer would break it.
  auto& swipe = static_cast<pf::ui::SwipeGestureRecognizer&>(recognizer);
  if (swipe.direction() & pf::ui::kSwipeDirectionRight) {
    if (navigationView_) navigationView_->popViewWithAnimation(true);
  } else if (swipe.direction() & pf::ui::kSwipeDirectionLeft) {
    // A left swipe brings the panel back from mid; in any other state it has no effect.
    if (isMoveToMid_) updateCurrentNavigationPosition(false);
  }
}
