#pragma once
// A layer: the geometry, appearance and animations behind every view, also
// usable on its own inside a view's layer. Changing an animatable property
// asks for an action: a view's own layer animates only inside a view
// animation block; a layer of its own animates implicitly (0.25 seconds)
// unless the current transaction disables actions. The model value changes at
// once; presentation() gives what is on screen at the clock's current time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"
#include "pf/ui/LayerValue.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class Animation;
class Transition;
class View;

class Layer : public pf::core::Object {
 public:
  static std::shared_ptr<Layer> create();
  Layer();
  ~Layer() override;

  // Tree.
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void insertSublayerAt(const std::shared_ptr<Layer>& layer, std::size_t index);
  void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
  void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
  void removeFromSuperlayer();
  // The view whose layer this is (null for a layer of its own).
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isViewBacked() const { return viewBacked_; }

  // Model properties.
  const LayerProperties& model() const { return model_; }
  pf::gfx::Rect bounds() const { return model_.bounds; }
  void setBounds(const pf::gfx::Rect& r) { set("bounds", r); }
  pf::gfx::Point position() const { return model_.position; }
  void setPosition(pf::gfx::Point p) { set("position", p); }
  pf::gfx::Point anchorPoint() const { return model_.anchorPoint; }
  void setAnchorPoint(pf::gfx::Point p) { set("anchorPoint", p); }
  double zPosition() const { return model_.zPosition; }
  void setZPosition(double z) { set("zPosition", z); }
  pf::gfx::AffineTransform transform() const { return model_.transform; }
  void setTransform(const pf::gfx::AffineTransform& t) { set("transform", t); }
  double opacity() const { return model_.opacity; }
  void setOpacity(double o) { set("opacity", o); }
  std::optional<pf::gfx::Color> backgroundColor() const { return model_.backgroundColor; }
  void setBackgroundColor(std::optional<pf::gfx::Color> c);
  double cornerRadius() const { return model_.cornerRadius; }
  void setCornerRadius(double r) { set("cornerRadius", r); }
  double borderWidth() const { return model_.borderWidth; }
  void setBorderWidth(double w) { set("borderWidth", w); }
  pf::gfx::Color borderColor() const { return model_.borderColor; }
  void setBorderColor(pf::gfx::Color c) { set("borderColor", c); }
  pf::gfx::Color shadowColor() const { return model_.shadowColor; }
  void setShadowColor(pf::gfx::Color c) { set("shadowColor", c); }
  double shadowOpacity() const { return model_.shadowOpacity; }
  void setShadowOpacity(double o) { set("shadowOpacity", o); }
  pf::gfx::Size shadowOffset() const { return model_.shadowOffset; }
  void setShadowOffset(pf::gfx::Size s) { set("shadowOffset", s); }
  double shadowRadius() const { return model_.shadowRadius; }
  void setShadowRadius(double r) { set("shadowRadius", r); }
  bool isHidden() const { return model_.hidden; }
  void setHidden(bool h);
  bool masksToBounds() const { return model_.masksToBounds; }
  void setMasksToBounds(bool m);
  const std::shared_ptr<const pf::gfx::Image>& contents() const { return model_.contents; }
  void setContents(std::shared_ptr<const pf::gfx::Image> image);
  // A picture repeated over the background (null: none).
  const std::shared_ptr<const pf::gfx::Image>& backgroundPattern() const { return model_.backgroundPattern; }
  void setBackgroundPattern(std::shared_ptr<const pf::gfx::Image> image);
  pf::gfx::Rect frame() const { return model_.frame(); }
  void setFrame(const pf::gfx::Rect& frame);

  // By key path; false for an unknown path or a value of the wrong kind.
  LayerValue valueForKeyPath(std::string_view keyPath) const { return readKeyPath(model_, keyPath); }
  bool setValueForKeyPath(std::string_view keyPath, const LayerValue& value) { return set(keyPath, value); }

  // Drawing requests (the renderer draws every layer each time; the flag
  // tells whether new content was asked for since the last rendering). A
  // view whose drawRect draws something else from now on asks for it.
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  void clearNeedsDisplay() const { needsDisplay_ = false; }

  // Animations, applied in the order added. A key already in use replaces
  // the animation under it (which stops unfinished); an empty key gets a
  // unique one. The layer keeps a copy and fixes a begin time of 0 to now.
  void addAnimation(const std::shared_ptr<Animation>& animation, std::string key = {});
  void removeAnimationForKey(std::string_view key);
  void removeAllAnimations();
  std::shared_ptr<Animation> animationForKey(std::string_view key) const;
  std::vector<std::string> animationKeys() const;
  bool hasAnimations() const { return !running_.empty(); }

  // The properties as shown now (model with the running animations applied).
  LayerProperties presentation() const;
  LayerValue presentationValueForKeyPath(std::string_view keyPath) const;

  // The transition in flight now, with its progress (0 to 1) and the picture
  // taken when it was added (for the renderer).
  struct TransitionState {
    std::shared_ptr<const Transition> transition;
    double progress = 0;
    std::shared_ptr<const pf::gfx::Image> before;
  };
  std::optional<TransitionState> activeTransition() const;

  // A number that changes whenever what any layer tree draws may have
  // changed: a property, the tree, contents, a drawing request, an animation
  // added, started or ended, and on every call while an animation runs (its
  // values move with the clock). The same number twice means the same
  // picture, for a window whose windows and size stayed the same.
  static std::uint64_t drawingGeneration();
  // Counts a change made outside the layers' own setters (the view keeps its
  // subviews' layers in its own order).
  static void noteDrawingChange();

  // For the animation engine.
  struct Running;
  struct Access;

 private:
  friend struct Access;
  friend class View;
  bool set(std::string_view keyPath, const LayerValue& value);
  void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);
  void stopRunning(std::size_t index, bool finished);

  std::weak_ptr<Layer> superlayer_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<View> view_;
  bool viewBacked_ = false;
  LayerProperties model_;
  mutable bool needsDisplay_ = true;
  std::vector<std::shared_ptr<Running>> running_;
  unsigned nextKey_ = 0;
};

}  // namespace pf::ui
