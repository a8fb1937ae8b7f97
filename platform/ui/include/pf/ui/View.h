#pragma once
// A view: a rectangle of the screen backed by a layer, with subviews, layout,
// drawing, hit testing and touch handling. Held by std::shared_ptr: a view
// retains its subviews, a subview knows its superview weakly. Subclasses
// override the hooks (layoutSubviews, drawRect, sizeThatFits, the touch and
// move hooks, hitTest, pointInside). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Value.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/Responder.h"
#include "pf/ui/UiTypes.h"

namespace pf::gfx {
class BitmapContext;
}

namespace pf::ui {

class GestureRecognizer;
class Layer;
class Window;

class View : public Responder {
 public:
  View();
  explicit View(const pf::gfx::Rect& frame);
  ~View() override;

  const std::shared_ptr<Layer>& layer() const;

  // Geometry (model values; see the presentation readers below).
  pf::gfx::Rect frame() const;
  virtual void setFrame(const pf::gfx::Rect& frame);
  pf::gfx::Rect bounds() const;
  virtual void setBounds(const pf::gfx::Rect& bounds);
  pf::gfx::Point center() const;
  void setCenter(pf::gfx::Point center);
  pf::gfx::AffineTransform transform() const;
  void setTransform(const pf::gfx::AffineTransform& transform);

  // Appearance.
  double alpha() const;
  void setAlpha(double alpha);
  bool isHidden() const;
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const;
  void setClipsToBounds(bool clips);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  // Absent: nothing is filled (not the same as a clear colour).
  std::optional<pf::gfx::Color> backgroundColor() const;
  virtual void setBackgroundColor(std::optional<pf::gfx::Color> color);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }

  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouch_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  // This view or the first descendant (depth first) with the tag.
  std::shared_ptr<View> viewWithTag(long tag);

  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }

  // Hierarchy. Adding a view that has another superview moves it; adding a
  // view to itself or to one of its descendants is refused (false).
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<Window> window() const;
  bool addSubview(const std::shared_ptr<View>& view);
  // An index past the end appends.
  bool insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
  // The sibling must be a subview of this view (otherwise the view is added on top).
  bool insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  bool insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  // Out-of-range indices are ignored.
  void exchangeSubviewAt(std::size_t index1, std::size_t index2);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;

  // Hooks around hierarchy changes (the defaults do nothing).
  virtual void didAddSubview(const std::shared_ptr<View>& subview) {}
  virtual void willRemoveSubview(const std::shared_ptr<View>& subview) {}
  virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow) {}
  virtual void didMoveToWindow() {}

  // Layout: a size change of the bounds marks the view; a pass runs
  // layoutSubviews on every marked view of a tree, top down. Passes run on
  // the main run loop soon after a view in a window is marked, and before rendering.
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();

  // Drawing: drawRect draws the view's own content into the context in the
  // view's bounds coordinates (after the background, below the subviews).
  virtual void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) {}
  void setNeedsDisplay();
  void setNeedsDisplayInRect(const pf::gfx::Rect& rect);

  // Size.
  virtual pf::gfx::Size sizeThatFits(pf::gfx::Size size) const;  // default: the current size
  void sizeToFit();

  // Hit testing, on model values. pointInside uses the bounds; hitTest skips
  // hidden views, views with alpha below 0.01 and views that take no
  // interaction, and never reaches into a view the point lies outside of.
  virtual bool pointInside(pf::gfx::Point point, const Event* event) const;
  virtual std::shared_ptr<View> hitTest(pf::gfx::Point point, const Event* event);

  // Conversion between the coordinates of two views, transforms included.
  // A null view means the window (or the root of this view's tree).
  pf::gfx::Point convertPointToView(pf::gfx::Point point, const View* view) const;
  pf::gfx::Point convertPointFromView(pf::gfx::Point point, const View* view) const;
  pf::gfx::Rect convertRectToView(const pf::gfx::Rect& rect, const View* view) const;
  pf::gfx::Rect convertRectFromView(const pf::gfx::Rect& rect, const View* view) const;

  // Gesture recognisers attached to this view.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // Responder chain: the view's controller when it has one (the controller
  // answers the superview next), else the superview.
  std::shared_ptr<Responder> nextResponder() const override;
  void setViewController(std::weak_ptr<Responder> controller) { controller_ = std::move(controller); }
  std::shared_ptr<Responder> viewController() const { return controller_.lock(); }
  // Only a view in a window becomes first responder.
  bool becomeFirstResponder() override;

  // Presentation values: what is on screen now, running animations applied.
  pf::gfx::Rect presentationFrame() const;
  pf::gfx::Rect presentationBounds() const;
  pf::gfx::Point presentationCenter() const;
  double presentationAlpha() const;
  pf::gfx::AffineTransform presentationTransform() const;
  std::optional<pf::gfx::Color> presentationBackgroundColor() const;

  // Block-style view animations. Changes to frame, bounds, centre, alpha,
  // transform and background colour made inside `animations` take effect in
  // the model at once and are animated on screen; the completion receives
  // whether every animation ran to its end.
  using Completion = std::function<void(bool finished)>;
  static void animateWithDuration(double duration, const std::function<void()>& animations,
                                  Completion completion = nullptr);
  static void animateWithDuration(double duration, double delay, unsigned options,
                                  const std::function<void()>& animations, Completion completion = nullptr);

  // Begin/commit style. The did-stop callback receives the animation id,
  // the finished flag and the context; it is called only while the animation
  // delegate (when one was given) is alive.
  using DidStopCallback = std::function<void(const std::string& animationID, bool finished,
                                             const pf::core::Value& context)>;
  static void beginAnimations(std::string animationID = {}, pf::core::Value context = {});
  static void commitAnimations();
  static void setAnimationDuration(double seconds);
  static void setAnimationDelay(double seconds);
  static void setAnimationCurve(AnimationCurve curve);
  static void setAnimationRepeatCount(float count);
  static void setAnimationRepeatAutoreverses(bool autoreverses);
  static void setAnimationBeginsFromCurrentState(bool fromCurrent);
  static void setAnimationDelegate(std::weak_ptr<const void> delegate);
  static void setAnimationDidStopCallback(DidStopCallback callback);
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();

 protected:
  // Called when the bounds size changed (after autoresizing the subviews).
  virtual void boundsSizeDidChange(pf::gfx::Size oldSize) {}

 private:
  friend struct ViewAccess;
  void adoptLayer() const;
  void sizeChanged(pf::gfx::Size oldSize);
  void autoresize(pf::gfx::Size oldSuperSize, pf::gfx::Size newSuperSize);
  bool prepareInsert(const std::shared_ptr<View>& view);
  void finishInsert(const std::shared_ptr<View>& view, const std::shared_ptr<Window>& oldWindow);
  void placeLayer(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview();
  void scheduleLayout();
  // Point in this view -> point in the superview (and back).
  pf::gfx::Point toSuperview(pf::gfx::Point p) const;
  pf::gfx::Point fromSuperview(pf::gfx::Point p) const;
  pf::gfx::Point toRoot(pf::gfx::Point p) const;
  pf::gfx::Point fromRoot(pf::gfx::Point p) const;
  const View* root() const;

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<Responder> controller_;
  long tag_ = 0;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool userInteraction_ = true;
  bool multipleTouch_ = false;
  bool exclusiveTouch_ = false;
  bool opaque_ = true;
  bool needsLayout_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace pf::ui
