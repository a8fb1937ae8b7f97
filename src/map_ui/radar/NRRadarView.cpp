#include "map_ui/NRRadarView.h"

#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

namespace {

// The turn's delegate: animations keep their delegate, so it holds the view weakly.
class TurnDelegate : public pf::ui::AnimationDelegate {
 public:
  explicit TurnDelegate(std::weak_ptr<NRRadarView> view) : view_(std::move(view)) {}
  void animationDidStop(pf::ui::Animation&, bool finished) override {
    if (auto v = view_.lock()) v->animationDidStop(finished);
  }

 private:
  std::weak_ptr<NRRadarView> view_;
};

}  // namespace

std::shared_ptr<NRRadarView> NRRadarView::initWithFrame(const pf::gfx::Rect& frame) {
  return std::make_shared<NRRadarView>(frame);
}

NRRadarView::NRRadarView(const pf::gfx::Rect& frame)
    : pf::ui::View(frame),
      strokeColor_(pf::gfx::Color::rgb255(59, 139, 232)),
      fillColor_(pf::gfx::Color::rgba(0, 1, 0, 1)) {
  setBackgroundColor(std::nullopt);
  // Not opaque: the map must show around the wedge (an opaque view is
  // composited without its transparent parts).
  setOpaque(false);
}

NRRadarView::~NRRadarView() = default;

void NRRadarView::drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect&) { drawInContext(context); }

void NRRadarView::drawInContext(pf::gfx::BitmapContext& c) {
  const double w = bounds().size.width, h = bounds().size.height;
  // No clearing: the view draws over what is below it, and outside the
  // wedge it leaves that untouched.
  c.saveGState();
  const double r = radius_ > 0 ? radius_ : h;
  const double wedge = angle_ > 0 ? angle_ : M_PI / 6;
  // The wedge between the line straight up from the corner and the line
  // 30 degrees to its left (angles grow clockwise on screen).
  c.beginPath();
  c.moveTo(w, h);
  c.addArc(w, h, r, angleOfMiddleLine_ - wedge, angleOfMiddleLine_, true);
  c.lineTo(w, h);
  c.closePath();
  c.clip();
  c.drawLinearGradient({w, h}, {w - h / 2, h}, pf::gfx::Color::rgba(59 / 255.0, 139 / 255.0, 232 / 255.0, 0.6),
                       pf::gfx::Color::rgba(1, 1, 1, 0), false, false);
  c.setLineWidth(4);
  c.setStrokeColor(strokeColor_);
  c.beginPath();
  c.moveTo(w, h);
  c.lineTo(frame().size.width, 0);
  c.closePath();
  c.strokePath();
  c.restoreGState();
}

void NRRadarView::addTurn() {
  auto turn = pf::ui::BasicAnimation::animationWithKeyPath("transform.rotation.z");
  turn->setFromValue(pf::ui::LayerValue(0.0));
  turn->setToValue(pf::ui::LayerValue(6.283185307179586));
  turn->setRemovedOnCompletion(true);
  turn->setDuration(duration_);
  turn->setDelegate(std::make_shared<TurnDelegate>(std::static_pointer_cast<NRRadarView>(shared_from_this())));
  layer()->addAnimation(turn, kAnimationKey);
}

void NRRadarView::startAnimation() {
  if (isAnimating_) return;
  setNeedsDisplay();
  // The view turns around its bottom-right corner, which stays where the centre was.
  layer()->setAnchorPoint({1, 1});
  addTurn();
  isAnimating_ = true;
}

void NRRadarView::animationDidStop(bool finished) {
  if (finished && isRepeat_ && isAnimating_) {
    addTurn();
    return;
  }
  isAnimating_ = false;
}

void NRRadarView::stopAnimation() {
  isAnimating_ = false;
  layer()->removeAllAnimations();
  removeFromSuperview();
}
