#include "app_shell/YLNavigationCtrView.h"

#include <cmath>
#include <limits>

#include "app_shell/YLView.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"

using pf::gfx::Point;
using pf::gfx::Rect;

YLNavigationCtrViewDelegate::~YLNavigationCtrViewDelegate() = default;
YLNavigationCtrViewParent::~YLNavigationCtrViewParent() = default;

namespace {

constexpr const char* kPushKeyPath = "position.x";
constexpr double kSettledPositionX = 240;

// Hands the end of a push animation to the stack without keeping it alive.
class PushAnimationDelegate : public pf::ui::AnimationDelegate {
 public:
  explicit PushAnimationDelegate(std::weak_ptr<YLNavigationCtrView> stack) : stack_(std::move(stack)) {}
  void animationDidStop(pf::ui::Animation& animation, bool finished) override {
    auto stack = stack_.lock();
    if (!stack) return;
    auto* property = dynamic_cast<pf::ui::PropertyAnimation*>(&animation);
    stack->animationDidStop(property ? property->keyPath() : std::string(kPushKeyPath), finished);
  }

 private:
  std::weak_ptr<YLNavigationCtrView> stack_;
};

}  // namespace

YLNavigationCtrView::YLNavigationCtrView(const Rect& frame) : pf::ui::View(frame) {
  setBackgroundColor(pf::gfx::Color::clear());
  setOpaque(false);
}

YLNavigationCtrView::~YLNavigationCtrView() = default;

std::shared_ptr<YLNavigationCtrView> YLNavigationCtrView::initWithFrame(const Rect& frame) {
  auto stack = std::make_shared<YLNavigationCtrView>(frame);
  stack->buildStack();
  return stack;
}

void YLNavigationCtrView::buildStack() {
  contentView_ = std::make_shared<pf::ui::View>(bounds());
  contentView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(contentView_);

  pan_ = std::make_shared<pf::ui::PanGestureRecognizer>();
  pan_->addTarget(std::static_pointer_cast<YLNavigationCtrView>(shared_from_this()), &YLNavigationCtrView::panPiece);
  addGestureRecognizer(pan_);
}

int YLNavigationCtrView::currentInterfaceOrientation() {
  return pf::ui::Application::sharedApplication().statusBarOrientation();
}

bool YLNavigationCtrView::isMidPos() const {
  if (!pf::ui::isPortrait(currentInterfaceOrientation())) return false;
  auto parent = std::dynamic_pointer_cast<YLNavigationCtrViewParent>(superview());
  return parent && parent->isMoveToMid();
}

Rect YLNavigationCtrView::transFrameOriginToCenter(const Rect& frame) const {
  const pf::gfx::Size content = contentView_->bounds().size;
  return {(content.width - frame.size.width) / 2, (content.height - frame.size.height) / 2, frame.size.width,
          frame.size.height};
}

Rect YLNavigationCtrView::frameBegin(const Rect& frame) const {
  Rect r = transFrameOriginToCenter(frame);
  r.origin.x = contentView_->bounds().size.width;
  return r;
}

void YLNavigationCtrView::setRootView(const std::shared_ptr<YLView>& page) { pushView(page, false); }

void YLNavigationCtrView::pushView(const std::shared_ptr<YLView>& page, bool animated) {
  if (!page) return;
  if (auto d = delegate_.lock()) d->navigationCtrViewWillPushView(*this, page);

  page->layoutToInterfaceOrientation(currentInterfaceOrientation());
  page->viewShouldLoad();

  auto self = std::static_pointer_cast<YLNavigationCtrView>(shared_from_this());
  contentView_->addSubview(page);
  page->setNavigationCtr(self);
  viewStack_.push_back(page);

  if (!animated) {
    topView_ = page;
    page->setFrame(frameIn(page->frame()));
    return;
  }

  // In from the right, a little past its place, and back.
  auto bounce = pf::ui::KeyframeAnimation::animationWithKeyPath(kPushKeyPath);
  bounce->setDuration(kPushDuration);
  bounce->setCumulative(true);
  bounce->setRepeatCount(0);
  bounce->setValues({600.0, 220.0, kSettledPositionX});
  auto ease = pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut);
  bounce->setTimingFunctions({ease, ease});
  bounce->setFillMode(pf::ui::kFillModeForwards);
  bounce->setDelegate(std::make_shared<PushAnimationDelegate>(self));
  page->layer()->addAnimation(bounce);
  topView_ = page;
}

void YLNavigationCtrView::animationDidStop(const std::string& keyPath, bool finished) {
  if (auto top = topView_.lock()) {
    top->layer()->setValueForKeyPath(keyPath, kSettledPositionX);
    top->layer()->removeAllAnimations();
  }
  if (viewStack_.size() > kMaxPages) {
    viewStack_.front()->removeFromSuperview();
    viewStack_.erase(viewStack_.begin());
  }
  clipPages();
}

void YLNavigationCtrView::clipPages() {
  for (std::size_t i = 0; i < viewStack_.size(); ++i) viewStack_[i]->showShadowView(i != 0);
}

void YLNavigationCtrView::popViewWithAnimation(bool animated) {
  if (viewStack_.empty()) return;
  if (viewStack_.size() == 1) {
    if (auto d = delegate_.lock()) d->navigationCtrViewNeedPopRootView(*this);
    return;
  }
  std::shared_ptr<YLView> old = viewStack_.back();
  old->showShadowView(false);  // its shadow shows while it leaves
  viewStack_.pop_back();
  std::shared_ptr<YLView> next = viewStack_.empty() ? nullptr : viewStack_.back();
  if (next) next->layoutToInterfaceOrientation(currentInterfaceOrientation());

  if (animated) {
    const Rect out = frameBegin(old->frame());
    std::weak_ptr<YLNavigationCtrView> weak = std::static_pointer_cast<YLNavigationCtrView>(shared_from_this());
    pf::ui::View::animateWithDuration(
        kPopDuration, 0, pf::ui::kAnimationOptionAllowAnimatedContent, [old, out] { old->setFrame(out); },
        [weak, old, next](bool) {
          old->removeFromSuperview();
          if (auto self = weak.lock()) self->topView_ = next;
        });
    return;
  }
  old->removeFromSuperview();
  topView_ = next;
  if (next) next->setFrame(frameIn(next->frame()));
}

void YLNavigationCtrView::removeNonTop() {
  if (viewStack_.size() <= 1) return;
  viewStack_.erase(viewStack_.begin(), viewStack_.end() - 1);
}

void YLNavigationCtrView::resetFrameToInterfaceOrientation(const Rect& frame, int orientation) {
  setFrame(frame);
  if (auto top = topView_.lock()) {
    top->layoutToInterfaceOrientation(orientation);
    top->setFrame(transFrameOriginToCenter(top->frame()));
  }
  if (!viewStack_.empty()) {
    const auto& bottom = viewStack_.front();
    bottom->layoutToInterfaceOrientation(orientation);
    bottom->setFrame(transFrameOriginToCenter(bottom->frame()));
  }
}

void YLNavigationCtrView::resetFrameFromInterfaceOrientation(const Rect&, int fromOrientation) {
  if (auto top = topView_.lock()) top->layoutFromInterfaceOrientation(fromOrientation);
}

void YLNavigationCtrView::panPiece(pf::ui::GestureRecognizer& recognizer) {
  auto keep = shared_from_this();
  adjustAnchorPointForGestureRecognizer(recognizer);
  auto* pan = dynamic_cast<pf::ui::PanGestureRecognizer*>(&recognizer);
  const pf::ui::GestureState state = recognizer.state();
  if (!pan || (state != pf::ui::GestureState::Began && state != pf::ui::GestureState::Changed)) return;
  auto top = topView_.lock();
  if (!top) return;

  const double t = pan->translationInView(top.get()).x;
  const Point c = top->center();
  const bool allowed = isMidPos() ? c.x + t >= originPos_.x - kMidLeftLimit : c.x + t > originPos_.x;
  if (allowed) {
    top->setCenter({c.x + t, c.y});
    top->showShadowView(false);
  }
  pan->setTranslation({0, 0}, top.get());
}

void YLNavigationCtrView::adjustAnchorPointForGestureRecognizer(pf::ui::GestureRecognizer& recognizer) {
  auto top = topView_.lock();
  if (!top) return;
  if (recognizer.state() == pf::ui::GestureState::Began) {
    originPos_ = top->center();
    originTimestamp_ = pf::core::monotonicNow();
    pf::core::NotificationCenter::defaultCenter().post(kNotificationRightSideViewWillMove);
    return;
  }
  if (recognizer.state() == pf::ui::GestureState::Cancelled) {
    // An interrupted drag neither pops nor leaves the page half way.
    originTimestamp_.reset();
    resetTopView(true);
    clipPages();
    return;
  }
  if (recognizer.state() != pf::ui::GestureState::Ended) return;

  const double dx = top->center().x - originPos_.x;
  if (originTimestamp_) {
    const double elapsed = pf::core::monotonicNow() - *originTimestamp_;
    originTimestamp_.reset();
    const double speed = elapsed > 0 ? dx / elapsed
                         : dx > 0    ? std::numeric_limits<double>::infinity()
                                     : -std::numeric_limits<double>::infinity();
    if (speed > kFlickSpeed) {
      popViewWithAnimation(true);
      return;
    }
  }
  if (isMidPos()) {
    if (auto parent = std::dynamic_pointer_cast<YLNavigationCtrViewParent>(superview()))
      parent->resetMidFrame(dx > kMidReleaseDistance);
    if (dx > kMidPopDistance) {
      popViewWithAnimation(true);
    } else {
      resetTopView(false);
      clipPages();
    }
    return;
  }
  if (dx > kPopDistance) {
    popViewWithAnimation(true);
  } else {
    resetTopView(true);
    clipPages();
  }
}

void YLNavigationCtrView::resetTopView(bool animated) {
  auto top = topView_.lock();
  if (!top) return;
  const Rect in = frameIn(top->frame());
  if (!animated) {
    top->setFrame(in);
    return;
  }
  std::weak_ptr<YLNavigationCtrView> weak = std::static_pointer_cast<YLNavigationCtrView>(shared_from_this());
  pf::ui::View::animateWithDuration(
      kResetDuration, 0, pf::ui::kAnimationOptionAllowAnimatedContent, [top, in] { top->setFrame(in); },
      [weak, top](bool) {
        auto self = weak.lock();
        if (self && self->viewStack_.size() > 1) top->showShadowView(true);
      });
}
