/*
 * Runs the map's layer animations as chains of steps: a map shrinking into a porthole and back, an
 * aircraft taking off, cruising and landing, and a sky that scrolls without end. Each start method
 * sets animType_ and adds an animation whose stop comes back to animationDidStop, which picks the
 * next step from animType_. The layers' real values are mostly set to the end state at once, while
 * the animation shows the way there. Three shared instances keep the state of animations that run
 * side by side apart, and the Charlie layers must be set up before scrolling starts.
 */
#include "map_ui/NRMapAnimationToolkit.h"

#include <algorithm>
#include <cmath>

#include "app_shell/SmoothArc.h"
#include "map_ui/NRMapAnimationToolkitDelegate.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/Transaction.h"
#include "pf/ui/View.h"

NRMapAnimationToolkitDelegate::~NRMapAnimationToolkitDelegate() = default;

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::ui::LayerValue;

// Animations keep their delegate: this one holds the toolkit weakly.
class StopReporter : public pf::ui::AnimationDelegate {
 public:
  explicit StopReporter(std::weak_ptr<NRMapAnimationToolkit> toolkit) : toolkit_(std::move(toolkit)) {}
  void animationDidStop(pf::ui::Animation& animation, bool finished) override {
    if (auto t = toolkit_.lock()) t->animationDidStop(animation, finished);
  }

 private:
  std::weak_ptr<NRMapAnimationToolkit> toolkit_;
};

// Roles 0, 1 and 2 are Alpha, Bravo and Charlie. The slot is returned by reference so that shared
// can fill it and clean can empty it.
std::shared_ptr<NRMapAnimationToolkit>& slot(int role) {
  static std::shared_ptr<NRMapAnimationToolkit> slots[3];
  return slots[role];
}

std::shared_ptr<NRMapAnimationToolkit> shared(int role) {
  auto& s = slot(role);
  if (!s) s = std::make_shared<NRMapAnimationToolkit>();
  return s;
}

void clean(int role) {
  auto& s = slot(role);
  if (!s) return;
  // The slot is emptied before the animations are dismissed, so a request for this role in the
  // meantime gets a fresh toolkit and not the one being shut down.
  auto old = std::move(s);
  s.reset();
  old->dismissAnimation();
}

std::shared_ptr<pf::ui::MediaTimingFunction> timing(const char* name) {
  return pf::ui::MediaTimingFunction::functionWithName(name);
}

std::shared_ptr<pf::ui::BasicAnimation> basic(const char* keyPath, LayerValue from, LayerValue to, double duration,
                                              const char* curve) {
  auto a = pf::ui::BasicAnimation::animationWithKeyPath(keyPath);
  a->setFromValue(std::move(from));
  a->setToValue(std::move(to));
  a->setDuration(duration);
  a->setTimingFunction(timing(curve));
  return a;
}

std::shared_ptr<pf::ui::AnimationGroup> group(std::vector<std::shared_ptr<pf::ui::Animation>> parts, double duration,
                                              const char* curve) {
  auto g = pf::ui::AnimationGroup::animation();
  g->setAnimations(std::move(parts));
  g->setDuration(duration);
  g->setTimingFunction(timing(curve));
  return g;
}

// Layer changes that must not animate by themselves.
template <typename F>
void withoutActions(F&& f) {
  pf::ui::Transaction::begin();
  pf::ui::Transaction::setDisableActions(true);
  f();
  pf::ui::Transaction::commit();
}

// The point lies 75 left of the superlayer's right edge and 160 above its bottom: bounds of 1024
// by 768 from the origin give (949, 608). Without a superlayer the empty rectangle gives (-75,
// -160).
Point cornerTarget(const pf::ui::Layer& layer) {
  const auto super = layer.superlayer();
  const Rect b = super ? super->bounds() : Rect();
  return {b.maxX() - 75, b.maxY() - 160};
}

bool isPortrait() {
  const int o = pf::ui::Application::shared()->statusBarOrientation();
  return o == 1 || o == 2;
}

}  // namespace

std::shared_ptr<NRMapAnimationToolkit> NRMapAnimationToolkit::sharedInstanceAlpha() { return shared(0); }
std::shared_ptr<NRMapAnimationToolkit> NRMapAnimationToolkit::sharedInstanceBravo() { return shared(1); }
std::shared_ptr<NRMapAnimationToolkit> NRMapAnimationToolkit::sharedInstanceCharlie() { return shared(2); }
void NRMapAnimationToolkit::cleanInstanceAlpha() { clean(0); }
void NRMapAnimationToolkit::cleanInstanceBravo() { clean(1); }
void NRMapAnimationToolkit::cleanInstanceCharlie() { clean(2); }

NRMapAnimationToolkit::NRMapAnimationToolkit() = default;
NRMapAnimationToolkit::~NRMapAnimationToolkit() = default;

std::shared_ptr<pf::ui::AnimationDelegate> NRMapAnimationToolkit::stopReporter() {
  return std::make_shared<StopReporter>(std::static_pointer_cast<NRMapAnimationToolkit>(shared_from_this()));
}

void NRMapAnimationToolkit::add(const std::shared_ptr<pf::ui::Layer>& layer,
                                const std::shared_ptr<pf::ui::Animation>& animation, const char* key) {
  if (!layer || !animation) return;
  // The stop report is what drives the chains on, so animations have to be added through here; one
  // added directly to a layer would end without a next step.
  animation->setDelegate(stopReporter());
  layer->addAnimation(animation, key);
}

// --- Alpha ---

void NRMapAnimationToolkit::changeLayerProperty() {
  auto layer = animLayer();
  if (!layer) return;
  // These are the values the layer keeps once an animation is over. Half the side as corner radius
  // makes the square porthole a circle.
  withoutActions([&] {
    layer->setBounds({0, 0, kPortholeSize, kPortholeSize});
    layer->setPosition({kPortholeSize / 2, kPortholeSize / 2});
    layer->setCornerRadius(kPortholeSize / 2);
    layer->setMasksToBounds(true);
    layer->setBorderWidth(10);
    layer->setBorderColor(pf::gfx::Color::rgba(0.5, 0.5, 0.5, 0.5));
  });
}

// Takes back the porthole look and fills the superlayer again. A layer without a superlayer keeps
// its bounds and position.
void NRMapAnimationToolkit::restoreLayerProperty() {
  auto layer = animLayer();
  if (!layer) return;
  withoutActions([&] {
    layer->setCornerRadius(0);
    layer->setMasksToBounds(false);
    layer->setBorderWidth(0);
    layer->setBorderColor(pf::gfx::Color::clear());
    if (auto super = layer->superlayer()) {
      layer->setBounds(super->bounds());
      layer->setPosition(super->position());
    }
  });
}

void NRMapAnimationToolkit::animationAlphaPre(const std::shared_ptr<pf::ui::Layer>& layer) {
  // The layer is stored first because changeLayerProperty works on the stored layer, not on the
  // argument.
  animLayer_ = layer;
  animType_ = kAlphaPre;
  changeLayerProperty();
  // The real values already hold the porthole, so the layer doesn't jump back when this group
  // ends. Its end leads animationDidStop to animationAlpha.
  add(layer,
      group({basic("cornerRadius", 0.0, kPortholeSize / 2, 0.2, pf::ui::kTimingFunctionEaseIn),
             basic("borderWidth", 0.0, 10.0, 0.2, pf::ui::kTimingFunctionEaseIn)},
            0.2, pf::ui::kTimingFunctionEaseIn),
      "animAlphaPre");
}

void NRMapAnimationToolkit::animationAlpha(const std::shared_ptr<pf::ui::Layer>& layer) {
  animLayer_ = layer;
  animType_ = kAlphaMain;
  if (!layer) return;
  auto position = basic("position", layer->position(), cornerTarget(*layer), 1.0 / 3, pf::ui::kTimingFunctionEaseOut);
  // The move waits 1/6 s and takes 1/3 s, so it ends with the group at 0.5 s: the porthole shrinks
  // a little before it sets off for the corner.
  position->setBeginTime(1.0 / 6);
  add(layer,
      group({basic("bounds", Rect(0, 0, kPortholeSize, kPortholeSize), Rect(0, 0, 100, 100), 0.5,
                   pf::ui::kTimingFunctionEaseOut),
             basic("cornerRadius", kPortholeSize / 2, 50.0, 0.5, pf::ui::kTimingFunctionEaseOut), position},
            0.5, pf::ui::kTimingFunctionEaseOut),
      "animAlpha");
  // The map stays invisible once the group is over.
  withoutActions([&] {
    layer->setBounds({0, 0, 0, 0});
    layer->setCornerRadius(0);
  });
  // The reverse needs this time to tell whether the group is still running.
  startTime_ = pf::ui::mediaTime();
}

// Shrinking can be reversed in either of its two steps; in other states the call does nothing.
void NRMapAnimationToolkit::reverseAnimatioinAlpha() {
  if (animType_ == kAlphaMain)
    reverseAnimationAlphaMain();
  else if (animType_ == kAlphaPre)
    reverseAnimationAlphaPre();
}

void NRMapAnimationToolkit::reverseAnimationAlphaMain() {
  animType_ = kAlphaReverseMain;
  auto layer = animLayer();
  if (!layer) return;
  // What is on screen has to be read before the animation is removed below: the real bounds are
  // already empty, so the reverse would otherwise start from nothing.
  const auto shown = layer->presentation();
  const auto own = layer->position();
  std::vector<std::shared_ptr<pf::ui::Animation>> parts{
      basic("cornerRadius", shown.cornerRadius, kPortholeSize / 2, 0.5, pf::ui::kTimingFunctionEaseIn),
      basic("bounds", shown.bounds, Rect(0, 0, kPortholeSize, kPortholeSize), 0.5, pf::ui::kTimingFunctionEaseIn)};
  const double elapsed = pf::ui::mediaTime() - startTime_;
  // Doubling compares the elapsed time with the group's 0.5 s. At 0.6 s the group is over and the
  // shown position is the layer's own again, so the way back starts at the corner. At 0.3 s it
  // starts from where the layer is shown, and at 0.1 s the move hasn't begun, so no position part
  // is needed.
  if (std::fabs(elapsed * 2) >= 1)
    parts.push_back(basic("position", cornerTarget(*layer), own, 1.0 / 3, pf::ui::kTimingFunctionEaseIn));
  else if (shown.position != own)
    parts.push_back(basic("position", shown.position, own, 1.0 / 3, pf::ui::kTimingFunctionEaseIn));
  layer->removeAnimationForKey("animAlpha");
  add(layer, group(std::move(parts), 0.5, pf::ui::kTimingFunctionEaseIn), "animReverseAlpha");
  // The porthole becomes the real state, from which reverseAnimationAlphaPre goes on when this
  // group ends.
  changeLayerProperty();
}

void NRMapAnimationToolkit::reverseAnimationAlphaPre() {
  animType_ = kAlphaReversePre;
  auto layer = animLayer();
  if (!layer) return;
  // Read before the animations are removed, so that a half-grown border and corner shrink from
  // their present size.
  const auto shown = layer->presentation();
  auto g = group({basic("cornerRadius", shown.cornerRadius, 0.0, 0.2, pf::ui::kTimingFunctionEaseOut),
                  basic("borderWidth", shown.borderWidth, 0.0, 0.2, pf::ui::kTimingFunctionEaseOut)},
                 0.2, pf::ui::kTimingFunctionEaseOut);
  layer->removeAllAnimations();
  add(layer, g, "animReverseAlphaPre");
  // Just the two animated values are cleared here; clipping, border color and bounds follow in
  // restoreLayerProperty once the group has ended.
  withoutActions([&] {
    layer->setCornerRadius(0);
    layer->setBorderWidth(0);
  });
}

void NRMapAnimationToolkit::animationDelta(const std::shared_ptr<pf::ui::Layer>& layer) {
  if (!layer) return;
  withoutActions([&] {
    // The real bounds fill the superlayer from the start, so the layer covers it when the growing
    // circle is gone.
    if (auto super = layer->superlayer()) {
      layer->setPosition(super->position());
      layer->setBounds(super->bounds());
    }
    layer->setMasksToBounds(true);
    layer->setBorderWidth(10);
    layer->setBorderColor(pf::gfx::Color::rgba(0.5, 0.5, 0.5, 0.5));
  });
  animType_ = kDelta;
  animLayer_ = layer;
  // The radius runs to half the final side on the same curve as the bounds, so the shape stays a
  // circle: halfway, a side of 640 goes with a radius of 320.
  add(layer,
      group({basic("bounds", Rect(0, 0, 0, 0), Rect(0, 0, 1280, 1280), 0.5, pf::ui::kTimingFunctionEaseInEaseOut),
             basic("cornerRadius", 0.0, 640.0, 0.5, pf::ui::kTimingFunctionEaseInEaseOut)},
            0.5, pf::ui::kTimingFunctionEaseInEaseOut),
      "animDelta");
}

// --- Bravo ---

std::shared_ptr<pf::ui::KeyframeAnimation> NRMapAnimationToolkit::aircraftTakeOffAnim(Point from, Point to, Point) {
  // A straight run of half a second; animationBravo passes the start of the cruise circle as its
  // end, so the two paths join.
  auto path = std::make_shared<pf::ui::AnimationPath>();
  path->moveTo(from);
  path->lineTo(to);
  auto a = pf::ui::KeyframeAnimation::animationWithKeyPath("position");
  a->setPath(path);
  a->setDuration(0.5);
  return a;
}

// Four curves, with the corners of the surrounding square as control points, go from the bottom
// point by way of left, top and right back to the bottom. This is nearly a circle: midway through
// a curve the distance from the center is about 1.06 r. Because the path ends where it began, it
// can be repeated without a jump.
std::shared_ptr<pf::ui::KeyframeAnimation> NRMapAnimationToolkit::aircraftCruiseAnim(Point c, double r) {
  auto path = std::make_shared<pf::ui::AnimationPath>();
  path->moveTo({c.x, c.y + r});
  path->quadCurveTo({c.x - r, c.y + r}, {c.x - r, c.y});
  path->quadCurveTo({c.x - r, c.y - r}, {c.x, c.y - r});
  path->quadCurveTo({c.x + r, c.y - r}, {c.x + r, c.y});
  path->quadCurveTo({c.x + r, c.y + r}, {c.x, c.y + r});
  path->closePath();
  auto a = pf::ui::KeyframeAnimation::animationWithKeyPath("position");
  a->setPath(path);
  a->setDuration(1);
  a->setRotationMode(pf::ui::kRotateAutoReverse);
  return a;
}

std::shared_ptr<pf::ui::AnimationGroup> NRMapAnimationToolkit::aircraftLandingAnim(Point start, Point c) {
  auto path = std::make_shared<pf::ui::AnimationPath>();
  path->moveTo(start);
  // The half circles have radii 300, 225, 150 and 75 in turn, with the second of each pair around
  // a center shifted by 75, so the path winds inwards.
  for (double r : {300.0, 150.0}) {
    addSemiCircleWithCenter(*path, c, r, M_PI / 2, 3 * M_PI / 2, true);
    addSemiCircleWithCenter(*path, {c.x, c.y + 75}, r - 75, 3 * M_PI / 2, M_PI / 2, true);
  }
  auto along = pf::ui::KeyframeAnimation::animationWithKeyPath("position");
  along->setPath(path);
  along->setDuration(1);
  along->setRotationMode(pf::ui::kRotateAutoReverse);
  // The shrinking lasts as long as the path, so the aircraft is down to 0.3 of its size on
  // arrival.
  auto scale = pf::ui::BasicAnimation::animationWithKeyPath("transform.scale");
  scale->setFromValue(1.0);
  scale->setToValue(0.3);
  scale->setDuration(1);
  auto g = pf::ui::AnimationGroup::animation();
  g->setAnimations({along, scale});
  g->setDuration(1);
  return g;
}

void NRMapAnimationToolkit::animationBravo(const std::shared_ptr<pf::ui::View>& aircraft,
                                           const std::shared_ptr<pf::ui::View>& superView) {
  if (!aircraft || !superView) return;
  auto layer = aircraft->layer();
  animLayer_ = layer;
  const Point c = superView->center();
  const Point runwayEnd{c.x, c.y + kCruiseRadius};
  // All three flights are worked out now, while the view's center is still the real starting
  // place; the layer is moved away below.
  auto takeOff = aircraftTakeOffAnim(aircraft->center(), runwayEnd, c);
  cruiseAnim_ = aircraftCruiseAnim(c, kCruiseRadius);
  landingAnim_ = aircraftLandingAnim(runwayEnd, c);
  startLanding_ = false;
  animType_ = kBravoTakeOff;
  add(layer, takeOff, "takeOffAnim");
  // Remembered before the layer leaves the screen, since the end of the landing puts the aircraft
  // back here.
  aircraftPos_ = layer->position();
  // Off screen whenever no flight animation runs.
  layer->setPosition({-100, -100});
}

// --- Charlie ---

void NRMapAnimationToolkit::animationCharlieSetupLayer(const std::shared_ptr<pf::ui::Layer>& layer) {
  baseLayer_ = layer;
  if (!layer) return;
  const bool portrait = isPortrait();
  auto odd = pf::gfx::imageNamed(portrait ? "pelto_map_portrait_scroll_bg_odd" : "pelto_map_landscape_scroll_bg_odd");
  auto even =
      pf::gfx::imageNamed(portrait ? "pelto_map_portrait_scroll_bg_even" : "pelto_map_landscape_scroll_bg_even");
  const Rect b = layer->bounds();
  // A tile repeats its picture across at least the whole scrolling layer, so
  // that the sky fills the window and not one picture's width of it.
  skyPictureWidth_ = odd ? odd->size().width : 0;
  // With a layer 1024 wide and a picture of 400, 2.56 rounds up to 3 pictures and the tile is 1200
  // wide. A layer of 300 still gets one whole picture, and a missing picture gives a width of 0.
  const auto tileWidth = [&](const std::shared_ptr<pf::gfx::Image>& image) {
    const double p = image ? image->size().width : 0;
    if (p <= 0) return 0.0;
    return p * std::max(1.0, std::ceil(b.size.width / p));
  };
  auto tile = [&](const std::shared_ptr<pf::gfx::Image>& image) {
    auto t = pf::ui::Layer::create();
    withoutActions([&] {
      t->setFrame({b.origin.x, b.origin.y, tileWidth(image), b.size.height});
      t->setBackgroundPattern(image);
    });
    return t;
  };
  oddLayer_ = tile(odd);
  evenLayer_ = tile(even);
  // The even tile goes in first because scrolling starts with number 1, which brings in the odd
  // one beside it.
  layer->addSublayer(evenLayer_);
}

void NRMapAnimationToolkit::startAnimationCharlie() {
  animType_ = kCharlieScroll;
  charlieWillStop_ = false;
  scrollSeqNum_ = 1;
  keepOnScroll();
}

void NRMapAnimationToolkit::prepareSubLayer() {
  auto base = baseLayer();
  if (!base || !oddLayer_ || !evenLayer_) return;
  const bool odd = scrollSeqNum_ % 2 == 1;
  // The tiles take turns by the parity of the step number, so two are enough for an endless sky.
  const auto& moving = odd ? oddLayer_ : evenLayer_;
  const auto& other = odd ? evenLayer_ : oddLayer_;
  withoutActions([&] {
    const Rect b = base->bounds();
    const double w = moving->bounds().size.width;
    moving->removeFromSuperlayer();
    // The tile whose turn it is goes to the left edge and the other one moves right by the same
    // width. With tiles of 1200 from the origin, they cover 0 to 1200 and 1200 to 2400.
    moving->setFrame({b.origin.x, b.origin.y, w, b.size.height});
    base->addSublayer(moving);
    if (other->superlayer() == base) {
      auto p = other->position();
      other->setPosition({p.x + w, p.y});
    }
    // The bounds grow by one tile with each step, without an animation of their own.
    base->setBounds({b.origin.x, b.origin.y, b.size.width + w, b.size.height});
  });
  ++scrollSeqNum_;
}

void NRMapAnimationToolkit::keepOnScroll() {
  // The tiles must be in place before the position is read and the move is added, or the scroll
  // would run into an empty stretch.
  prepareSubLayer();
  auto base = baseLayer();
  if (!base || !oddLayer_) return;
  const double w = oddLayer_->bounds().size.width;
  const Point from = base->position();
  const Point to{from.x + w, from.y};
  // A tile of several pictures takes as many steps' time: the ground keeps
  // its speed whatever the window's width.
  const double pictures = skyPictureWidth_ > 0 ? w / skyPictureWidth_ : 1.0;
  // With tiles of 1200 and pictures of 400, the step lasts three times kScrollStepDuration.
  add(base, basic("position", from, to, kScrollStepDuration * pictures, pf::ui::kTimingFunctionLinear),
      "animCharlie");
  // The real position moves on as well, so the layer stays there when the animation ends and the
  // next step starts from it.
  withoutActions([&] { base->setPosition(to); });
}

void NRMapAnimationToolkit::animationCharlieClean() {
  if (oddLayer_) oddLayer_->removeFromSuperlayer();
  if (evenLayer_) evenLayer_->removeFromSuperlayer();
  oddLayer_.reset();
  evenLayer_.reset();
  auto base = baseLayer();
  // Forgotten before its animations are removed: without a base layer keepOnScroll does nothing,
  // so a stop report can't start the scroll again.
  baseLayer_.reset();
  if (base) base->removeAllAnimations();
}

// --- both ---

void NRMapAnimationToolkit::dismissAnimation() {
  // Delegate and layers are let go before the animations are removed, so a stop report caused by
  // the removal reaches no delegate and finds no layer to continue on.
  delegate_.reset();
  auto layer = animLayer();
  auto base = baseLayer();
  animLayer_.reset();
  baseLayer_.reset();
  if (layer) layer->removeAllAnimations();
  if (base) base->removeAllAnimations();
}

void NRMapAnimationToolkit::animationDidStop(pf::ui::Animation&, bool finished) {
  // Keeps the toolkit alive while it reports (the map screen may clean it).
  auto self = shared_from_this();
  // An interrupted animation ends its chain: no next step starts and the delegate hears nothing.
  // That is why the reverse methods can remove a running animation.
  if (!finished) {
    if (animType_ == kCharlieScroll) baseLayer_.reset();
    return;
  }
  // Kept aside because the steps below may change animType_.
  const int step = animType_;
  if (auto d = delegate()) d->animationProgress(step);
  switch (step) {
    case kAlphaReverseMain:
      reverseAnimationAlphaPre();
      break;
    case kAlphaPre:
      animationAlpha(animLayer());
      break;
    case kAlphaReversePre:
      restoreLayerProperty();
      animType_ = kAlphaUndone;
      break;
    case kBravoTakeOff:
      animType_ = kBravoCruise;
      add(animLayer(), cruiseAnim_, "cruiseAnim");
      break;
    case kBravoCruise:
      // The wish to land is looked at once per round, so landing starts up to a round of one
      // second later, at the bottom of the circle where its path begins.
      if (startLanding_) {
        animType_ = kBravoLanding;
        add(animLayer(), landingAnim_, "landingAnim");
      } else {
        add(animLayer(), cruiseAnim_, "cruiseAnim");
      }
      break;
    case kBravoLanding:
      if (auto layer = animLayer()) {
        // The layer was parked off screen during the flight, so it has to be brought back to its
        // place.
        layer->setTransform(pf::gfx::AffineTransform::identity());
        layer->setPosition(aircraftPos_);
      }
      break;
    case kCharlieScroll:
      // As with landing, a stop takes effect at the end of a step, so the sky doesn't halt midway.
      if (!charlieWillStop_)
        keepOnScroll();
      else
        baseLayer_.reset();
      break;
    case kDelta:
      restoreLayerProperty();
      break;
    default:
      break;
  }
  // This passes the state after the switch, unlike animationProgress: when take-off ends, progress
  // gets kBravoTakeOff and this call gets kBravoCruise.
  if (auto d = delegate()) d->animationFinished(animType_);
}
