#pragma once
// The layer animations of the map's paper-aircraft trip, in three shared
// roles: Alpha turns the map's layer into a round porthole that shrinks into
// the lower right corner and back (and opens the map again after a trip,
// "Delta"); Bravo flies the plane (take-off, circles until asked to land,
// a spiral landing); Charlie scrolls the ground behind the plane in steps of
// one tile. Each finished animation is reported to the delegate and moves
// the step machine on (see Step); animations that are removed or replaced
// report nothing. Main thread only.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

class NRMapAnimationToolkitDelegate;
namespace pf::ui {
class Animation;
class AnimationDelegate;
class KeyframeAnimation;
class AnimationGroup;
class Layer;
class View;
}  // namespace pf::ui

class NRMapAnimationToolkit : public pf::core::Object {
 public:
  enum Step : int {
    kAlphaMain = 0,
    kAlphaReverseMain = 1,
    kAlphaPre = 2,
    kAlphaReversePre = 3,
    kBravoTakeOff = 4,
    kBravoCruise = 5,
    kBravoLanding = 6,
    kCharlieScroll = 7,
    kDelta = 8,
    kAlphaUndone = 9,
  };
  static constexpr double kPortholeSize = 2048;
  static constexpr double kCruiseRadius = 300;
  // The ground moves one sky picture's width in this time.
  static constexpr double kScrollStepDuration = 1.5;

  static std::shared_ptr<NRMapAnimationToolkit> sharedInstanceAlpha();
  static std::shared_ptr<NRMapAnimationToolkit> sharedInstanceBravo();
  static std::shared_ptr<NRMapAnimationToolkit> sharedInstanceCharlie();
  static void cleanInstanceAlpha();
  static void cleanInstanceBravo();
  static void cleanInstanceCharlie();

  NRMapAnimationToolkit();
  ~NRMapAnimationToolkit() override;

  std::shared_ptr<NRMapAnimationToolkitDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRMapAnimationToolkitDelegate> d) { delegate_ = std::move(d); }
  int animType() const { return animType_; }
  std::shared_ptr<pf::ui::Layer> animLayer() const { return animLayer_.lock(); }
  std::shared_ptr<pf::ui::Layer> baseLayer() const { return baseLayer_.lock(); }
  const std::shared_ptr<pf::ui::Layer>& oddLayer() const { return oddLayer_; }
  const std::shared_ptr<pf::ui::Layer>& evenLayer() const { return evenLayer_; }
  std::uint32_t scrollSeqNum() const { return scrollSeqNum_; }
  bool isLandingRequested() const { return startLanding_; }
  pf::gfx::Point aircraftPosition() const { return aircraftPos_; }

  // Alpha and Delta (the map view's layer).
  void animationAlphaPre(const std::shared_ptr<pf::ui::Layer>& layer);
  void animationAlpha(const std::shared_ptr<pf::ui::Layer>& layer);
  void reverseAnimatioinAlpha();
  void reverseAnimationAlphaMain();
  void reverseAnimationAlphaPre();
  void animationDelta(const std::shared_ptr<pf::ui::Layer>& layer);
  void changeLayerProperty();
  void restoreLayerProperty();

  // Bravo (the plane and the page's root view).
  void animationBravo(const std::shared_ptr<pf::ui::View>& aircraft, const std::shared_ptr<pf::ui::View>& superView);
  void bringAnimationBravoToEnding() { startLanding_ = true; }
  static std::shared_ptr<pf::ui::KeyframeAnimation> aircraftTakeOffAnim(pf::gfx::Point from, pf::gfx::Point to,
                                                                        pf::gfx::Point ref);
  static std::shared_ptr<pf::ui::KeyframeAnimation> aircraftCruiseAnim(pf::gfx::Point center, double radius);
  static std::shared_ptr<pf::ui::AnimationGroup> aircraftLandingAnim(pf::gfx::Point start, pf::gfx::Point center);

  // Charlie (the scrolling layer).
  void animationCharlieSetupLayer(const std::shared_ptr<pf::ui::Layer>& layer);
  void startAnimationCharlie();
  void stopAnimationCharlie() { charlieWillStop_ = true; }
  void animationCharlieClean();
  void keepOnScroll();
  void prepareSubLayer();

  // Stops everything without reports and forgets the layers.
  void dismissAnimation();

  // The animations' stop reports.
  void animationDidStop(pf::ui::Animation& animation, bool finished);

 private:
  std::shared_ptr<pf::ui::AnimationDelegate> stopReporter();
  void add(const std::shared_ptr<pf::ui::Layer>& layer, const std::shared_ptr<pf::ui::Animation>& animation,
           const char* key);

  std::weak_ptr<NRMapAnimationToolkitDelegate> delegate_;
  int animType_ = kAlphaMain;
  std::weak_ptr<pf::ui::Layer> animLayer_;
  double startTime_ = 0;
  std::shared_ptr<pf::ui::KeyframeAnimation> cruiseAnim_;
  std::shared_ptr<pf::ui::AnimationGroup> landingAnim_;
  bool startLanding_ = false;
  pf::gfx::Point aircraftPos_;
  std::weak_ptr<pf::ui::Layer> baseLayer_;
  std::shared_ptr<pf::ui::Layer> oddLayer_, evenLayer_;
  std::uint32_t scrollSeqNum_ = 0;
  double skyPictureWidth_ = 0;
  bool charlieWillStop_ = false;
};
