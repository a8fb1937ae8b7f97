// Views: geometry on the layer, hierarchy, layout, hit testing, conversion.
#include "pf/ui/View.h"

#include <algorithm>
#include <cmath>

#include "GestureInternal.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::AffineTransform;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// Keeps a tree of views in step with a tree of layers: geometry and looks live in each layer's
// model, and the view's setters pass through to it. Insertions share one routine that moves view
// and layer together and tells the views concerned before and after. A layout request marks the
// view and queues its window once for the next turn of the main run loop. Points convert by
// climbing to the root and descending again. A view owns its subviews and refers weakly to its
// superview, and the loops that notify subviews walk a copy of the list, since handlers may change
// it.
template <class T>
std::shared_ptr<T> sharedOf(const T* p) {
  // shared_from_this() throws when no shared pointer owns the object, as during construction; the
  // check turns that case into null.
  if (!p || p->weak_from_this().expired()) return nullptr;
  return std::static_pointer_cast<T>(std::const_pointer_cast<pf::core::Object>(p->shared_from_this()));
}

void notifyWillMoveToWindow(View& v, const std::shared_ptr<Window>& w) {
  v.willMoveToWindow(w);
  for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) notifyWillMoveToWindow(*s, w);
}

void notifyDidMoveToWindow(View& v, bool inWindow) {
  // A view that leaves its window gives up focus before it hears of the move.
  if (!inWindow && v.isFirstResponder()) v.resignFirstResponder();
  v.didMoveToWindow();
  for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) notifyDidMoveToWindow(*s, inWindow);
}

// Windows with a layout pass to run on the next turn of the main run loop.
std::vector<std::weak_ptr<Window>>& pendingLayout() {
  static std::vector<std::weak_ptr<Window>> windows;
  return windows;
}

void runPendingLayout() {
  // The list is taken out before the pass, so a request made during layout starts a new list and
  // timer instead of changing the one being walked.
  auto windows = std::move(pendingLayout());
  // A moved-from vector has no promised content, and scheduleLayout() sets a timer only when it
  // finds the list empty.
  pendingLayout().clear();
  for (auto& w : windows)
    if (auto win = w.lock()) win->layoutIfNeeded();
}

}  // namespace

View::View() : View(Rect()) {}

View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
  layer_->viewBacked_ = true;
  // A negative width or height is turned into a positive one with a matching origin, and a null
  // rectangle becomes an empty one at zero.
  Rect f = frame.standardized();
  if (f.isNull()) f = Rect();
  layer_->model_.bounds = Rect(0, 0, f.size.width, f.size.height);
  // The position is the centre of the frame: a frame at (10, 20) of 100 by 40 gives bounds of 100
  // by 40 at zero and the position (60, 40).
  layer_->model_.position = Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
}

View::~View() = default;

void View::adoptLayer() const {
  // The constructor cannot do this, as no shared pointer to the view exists yet; the link is made
  // at the first layer() call or insertion that finds one.
  if (layer_->view_.expired() && !weak_from_this().expired()) layer_->view_ = sharedOf(this);
}

const std::shared_ptr<Layer>& View::layer() const {
  adoptLayer();
  return layer_;
}

// --- Geometry ---

Rect View::frame() const { return layer_->model_.frame(); }

void View::setFrame(const Rect& frame) {
  Size old = layer_->model_.bounds.size;
  layer_->setFrame(frame);
  // Only a new size reaches the subviews; a mere move needs no layout from here.
  if (!(layer_->model_.bounds.size == old)) sizeChanged(old);
}

Rect View::bounds() const { return layer_->model_.bounds; }

void View::setBounds(const Rect& bounds) {
  Size old = layer_->model_.bounds.size;
  layer_->setBounds(bounds.standardized());
  if (!(layer_->model_.bounds.size == old)) sizeChanged(old);
}

Point View::center() const { return layer_->model_.position; }
void View::setCenter(Point c) { layer_->setPosition(c); }
AffineTransform View::transform() const { return layer_->model_.transform; }
void View::setTransform(const AffineTransform& t) { layer_->setTransform(t); }
double View::alpha() const { return layer_->model_.opacity; }
void View::setAlpha(double a) { layer_->setOpacity(a); }
bool View::isHidden() const { return layer_->model_.hidden; }
void View::setHidden(bool h) { layer_->setHidden(h); }
bool View::clipsToBounds() const { return layer_->model_.masksToBounds; }
void View::setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
std::optional<pf::gfx::Color> View::backgroundColor() const { return layer_->model_.backgroundColor; }
void View::setBackgroundColor(std::optional<pf::gfx::Color> c) {
  layer_->setBackgroundColor(c);
  setNeedsDisplay();
}

void View::sizeChanged(Size oldSize) {
  Size newSize = layer_->model_.bounds.size;
  // Subviews are resized by their masks first, then layout is requested, and the subclass hook
  // runs last.
  if (autoresizesSubviews_)
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->autoresize(oldSize, newSize);
  setNeedsLayout();
  setNeedsDisplay();
  boundsSizeDidChange(oldSize);
}

namespace {
// Shares a change of the superview's length among the flexible parts of one
// axis (leading margin, length, trailing margin) in proportion to their sizes.
void resizeAxis(double pos, double len, double oldTotal, double newTotal, bool flexLead, bool flexLen,
                bool flexTrail, double& outPos, double& outLen) {
  outPos = pos;
  outLen = len;
  // With lead 20, length 20 and trail 60 in a total of 100 that grows to 180, and length and trail
  // flexible, the parts add up to 80 and so does the change: the length gains 80 * 20 / 80 = 20
  // and the trail takes the other 60.
  const double delta = newTotal - oldTotal;
  const int count = int(flexLead) + int(flexLen) + int(flexTrail);
  if (delta == 0 || count == 0) return;
  const double lead = pos, trail = oldTotal - pos - len;
  const double parts = (flexLead ? lead : 0) + (flexLen ? len : 0) + (flexTrail ? trail : 0);
  double dLead, dLen;
  // Proportions need a positive sum and no negative flexible part. Otherwise the change is split
  // evenly: a view that fills its superview with both margins flexible has parts of 0, and a
  // growth of 20 moves it by 10.
  if (parts > 0 && (!flexLead || lead >= 0) && (!flexTrail || trail >= 0) && (!flexLen || len >= 0)) {
    dLead = flexLead ? delta * lead / parts : 0;
    dLen = flexLen ? delta * len / parts : 0;
  } else {
    dLead = flexLead ? delta / count : 0;
    dLen = flexLen ? delta / count : 0;
  }
  outPos = pos + dLead;
  // Shrinking stops at zero, so the frame never gets a negative length.
  outLen = std::max(0.0, len + dLen);
}
}  // namespace

void View::autoresize(Size oldSuper, Size newSuper) {
  const unsigned m = autoresizingMask_;
  if (m == kAutoresizingNone) return;
  Rect f = frame();
  double x, w, y, h;
  resizeAxis(f.origin.x, f.size.width, oldSuper.width, newSuper.width, m & kAutoresizingFlexibleLeftMargin,
             m & kAutoresizingFlexibleWidth, m & kAutoresizingFlexibleRightMargin, x, w);
  resizeAxis(f.origin.y, f.size.height, oldSuper.height, newSuper.height, m & kAutoresizingFlexibleTopMargin,
             m & kAutoresizingFlexibleHeight, m & kAutoresizingFlexibleBottomMargin, y, h);
  Rect nf(x, y, w, h);
  // Skips the setter when nothing moved, for example when only the other axis of the superview
  // changed.
  if (!(nf == f)) setFrame(nf);
}

// --- Tags ---

std::shared_ptr<View> View::viewWithTag(long tag) {
  // The view itself comes first, then each subview with its whole subtree, so the first match in
  // that order wins when a tag is used twice.
  if (tag_ == tag) return sharedOf(this);
  for (auto& s : subviews_)
    if (auto v = s->viewWithTag(tag)) return v;
  return nullptr;
}

// --- Hierarchy ---

std::shared_ptr<Window> View::window() const {
  // The walk starts at the view itself, so a window is its own window.
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    if (auto w = dynamic_cast<const Window*>(v)) return sharedOf(w);
  }
  return nullptr;
}

bool View::isDescendantOfView(const View* view) const {
  // A view counts as its own descendant.
  for (const View* v = this; v; v = v->superview_.lock().get())
    if (v == view) return true;
  return false;
}

bool View::prepareInsert(const std::shared_ptr<View>& view) {
  // Inserting an ancestor would close a loop, and the walks up the superviews would never end.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return false;
  if (weak_from_this().expired()) return false;  // only a shared view holds subviews
  adoptLayer();
  view->adoptLayer();
  return true;
}

void View::placeLayer(const std::shared_ptr<View>& view, std::size_t index) {
  // The view must already stand at this index in the list. Its layer is placed next to a
  // neighbour's layer instead of by number, because the layer may hold sublayers that belong to no
  // view, which would shift the count.
  if (index + 1 < subviews_.size())
    layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_.get());
  else if (index > 0)
    layer_->insertSublayerAbove(view->layer_, subviews_[index - 1]->layer_.get());
  else
    layer_->addSublayer(view->layer_);
}

namespace {
std::size_t indexOf(const std::vector<std::shared_ptr<View>>& v, const View* view) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == view) return i;
  // The size of the list stands for "not found"; callers compare with it before they erase.
  return v.size();
}
}  // namespace

struct ViewAccess {
  // Inserts `view` at the index `where` gives once the view is out of this
  // view's list (when it was in it).
  static bool insert(View& self, const std::shared_ptr<View>& view, const std::function<std::size_t()>& where) {
    if (!self.prepareInsert(view)) return false;
    auto me = sharedOf(&self);
    auto oldSuper = view->superview();
    // Moving within the same superview is only a change of order, so no move callbacks are sent
    // and no layout is requested.
    if (oldSuper.get() == &self) {
      self.subviews_.erase(self.subviews_.begin() + static_cast<std::ptrdiff_t>(indexOf(self.subviews_, view.get())));
      // Asked only after the removal, when the indexes are final: to put A above C in A, B, C the
      // list is B, C by now, C is at 1, and A goes in at 2.
      std::size_t i = std::min(where(), self.subviews_.size());
      self.subviews_.insert(self.subviews_.begin() + static_cast<std::ptrdiff_t>(i), view);
      self.placeLayer(view, i);
      return true;
    }
    auto oldWindow = view->window();
    auto newWindow = self.window();
    // The "will" callbacks run while the view is still in its old place, so handlers can look at
    // the old superview and window.
    view->willMoveToSuperview(me);
    if (oldWindow != newWindow) notifyWillMoveToWindow(*view, newWindow);
    // The view is taken out here directly, not through removeFromSuperview(), so it hears of one
    // move and not of a stop without a superview in between.
    if (oldSuper) {
      oldSuper->willRemoveSubview(view);
      auto& v = oldSuper->subviews_;
      std::size_t i = indexOf(v, view.get());
      if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      view->layer_->removeFromSuperlayer();
    }
    // Worked out after the callbacks, which may have changed the list; an index past the end means
    // the top.
    std::size_t i = std::min(where(), self.subviews_.size());
    self.subviews_.insert(self.subviews_.begin() + static_cast<std::ptrdiff_t>(i), view);
    self.placeLayer(view, i);
    // Must be set before the "did" callbacks, since window() finds its way by this link.
    view->superview_ = me;
    if (oldWindow != newWindow) notifyDidMoveToWindow(*view, newWindow != nullptr);
    view->didMoveToSuperview();
    self.didAddSubview(view);
    view->setNeedsLayout();
    self.setNeedsLayout();
    return true;
  }
};

bool View::addSubview(const std::shared_ptr<View>& view) {
  return ViewAccess::insert(*this, view, [this] { return subviews_.size(); });
}

bool View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
  return ViewAccess::insert(*this, view, [index] { return index; });
}

bool View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  // Without a usable sibling in this view, the new view simply goes on top.
  if (!sibling || sibling == view || sibling->superview().get() != this) return addSubview(view);
  return ViewAccess::insert(*this, view, [this, s = sibling.get()] { return indexOf(subviews_, s) + 1; });
}

bool View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  // The fallback is the top here too, not the bottom.
  if (!sibling || sibling == view || sibling->superview().get() != this) return addSubview(view);
  return ViewAccess::insert(*this, view, [this, s = sibling.get()] { return indexOf(subviews_, s); });
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  // Only a direct subview is moved; without this check the insertion below would take the view
  // from another superview.
  if (!view || view->superview().get() != this) return;
  // The index is one too high once the view is taken out, and the insertion limits it to the new
  // end.
  insertSubviewAt(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (!view || view->superview().get() != this) return;
  insertSubviewAt(view, 0);
}

void View::exchangeSubviewAt(std::size_t i, std::size_t j) {
  if (i >= subviews_.size() || j >= subviews_.size() || i == j) return;
  auto& layers = layer_->sublayers_;
  auto li = std::find(layers.begin(), layers.end(), subviews_[i]->layer_);
  auto lj = std::find(layers.begin(), layers.end(), subviews_[j]->layer_);
  // The two layers trade places directly, so sublayers that belong to no view keep theirs. No
  // layer method is involved, which is why the change is reported by hand on the next line.
  if (li != layers.end() && lj != layers.end()) std::iter_swap(li, lj);
  Layer::noteDrawingChange();
  std::swap(subviews_[i], subviews_[j]);
}

void View::removeFromSuperview() {
  auto sup = superview();
  if (!sup) return;
  // The superview's list may hold the last reference to this view; without this one, erasing the
  // entry could destroy it before the callbacks below.
  auto me = sharedOf(this);
  // Read before the link to the superview is cut, as it cannot be found afterwards.
  auto oldWindow = window();
  sup->willRemoveSubview(me);
  willMoveToSuperview(nullptr);
  if (oldWindow) notifyWillMoveToWindow(*this, nullptr);
  auto& v = sup->subviews_;
  std::size_t i = indexOf(v, this);
  if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
  layer_->removeFromSuperlayer();
  // Cleared before the callbacks, so handlers already see the view without superview or window.
  superview_.reset();
  if (oldWindow) notifyDidMoveToWindow(*this, false);
  didMoveToSuperview();
  sup->setNeedsLayout();
}

// --- Layout and drawing ---

void View::setNeedsLayout() {
  needsLayout_ = true;
  scheduleLayout();
}

void View::scheduleLayout() {
  auto w = window();
  // Outside a window only the mark stays; inserting the view into one asks for layout again.
  if (!w) return;
  auto& pending = pendingLayout();
  // Windows gone since they asked hold back no pass of the others: their
  // timer may never come when the clock it was set on has been replaced.
  std::erase_if(pending, [](const std::weak_ptr<Window>& p) { return p.expired(); });
  for (auto& p : pending)
    if (p.lock() == w) return;
  // One timer serves the whole list, so only the request that finds it empty sets one.
  const bool first = pending.empty();
  pending.push_back(w);
  if (first) {
    auto timer = pf::core::Timer::create(0, false, [](pf::core::Timer&) { runPendingLayout(); });
    pf::core::RunLoop::main()->addTimer(timer);
  }
}

void View::layoutIfNeeded() {
  auto keep = sharedOf(this);
  if (needsLayout_) {
    // Cleared before the call, so a request made inside layoutSubviews() is kept for a later pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews are visited even when this view needed nothing, since a mark deeper down is not
  // passed up to its superviews.
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->layoutIfNeeded();
}

void View::setNeedsDisplay() { layer_->setNeedsDisplay(); }
// The rectangle is ignored and the whole layer is redrawn.
void View::setNeedsDisplayInRect(const Rect&) { layer_->setNeedsDisplay(); }

// By default the current size fits, so sizeToFit() changes nothing unless a subclass overrides
// this.
Size View::sizeThatFits(Size) const { return bounds().size; }

void View::sizeToFit() {
  Rect f = frame();
  f.size = sizeThatFits(bounds().size);
  setFrame(f);
}

// --- Hit testing ---

bool View::pointInside(Point p, const Event*) const { return bounds().contains(p); }

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
  // A hidden, nearly transparent or non-interactive view takes its whole subtree out of hit
  // testing.
  if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
  // Subviews that stick out of these bounds get no touches there, even where they are drawn.
  if (!pointInside(p, event)) return nullptr;
  // Later subviews lie on top, so the search runs from the end and the topmost hit wins.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto sub = *it;
    if (auto hit = sub->hitTest(sub->fromSuperview(p), event)) return hit;
  }
  return sharedOf(this);
}

// --- Conversion ---

Point View::toSuperview(Point p) const {
  const auto& m = layer_->model_;
  // Measures the point from the anchor, since the transform turns and scales about it. With bounds
  // of 100 by 100 at (0, 50), the anchor in the middle, no transform and the position (60, 60),
  // the point (10, 70) becomes (-40, -30) and then (20, 30).
  Point q{p.x - m.bounds.origin.x - m.anchorPoint.x * m.bounds.size.width,
          p.y - m.bounds.origin.y - m.anchorPoint.y * m.bounds.size.height};
  q = m.transform.apply(q);
  return {m.position.x + q.x, m.position.y + q.y};
}

Point View::fromSuperview(Point p) const {
  const auto& m = layer_->model_;
  // The steps of toSuperview() in reverse order; the inverse is computed only when there is a
  // transform to undo.
  Point q{p.x - m.position.x, p.y - m.position.y};
  if (!m.transform.isIdentity()) q = m.transform.inverted().apply(q);
  return {q.x + m.bounds.origin.x + m.anchorPoint.x * m.bounds.size.width,
          q.y + m.bounds.origin.y + m.anchorPoint.y * m.bounds.size.height};
}

const View* View::root() const {
  const View* v = this;
  while (auto s = v->superview_.lock()) v = s.get();
  return v;
}

Point View::toRoot(Point p) const {
  const View* v = this;
  // Stops in the root's own coordinates; the root's position and transform are not applied.
  while (auto s = v->superview_.lock()) {
    p = v->toSuperview(p);
    v = s.get();
  }
  return p;
}

Point View::fromRoot(Point p) const {
  std::vector<const View*> chain;
  for (const View* v = this; v->superview_.lock(); v = v->superview_.lock().get()) chain.push_back(v);
  // The chain was collected from the view upwards, so it is walked backwards to start just below
  // the root.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
  return p;
}

Point View::convertPointToView(Point p, const View* view) const {
  Point r = toRoot(p);
  // A null view stands for the root of this view's own tree.
  if (!view) return r;
  const View* mine = root();
  const View* theirs = view->root();
  // Views of different trees meet in screen coordinates.
  if (mine != theirs) r = theirs->fromSuperview(mine->toSuperview(r));
  return view->fromRoot(r);
}

Point View::convertPointFromView(Point p, const View* view) const {
  if (!view) return fromRoot(p);
  return view->convertPointToView(p, this);
}

namespace {
template <class F>
Rect convertCorners(const Rect& r, F&& f) {
  Rect s = r.standardized();
  // All four corners are converted because a rotation can make any of them the outermost. The
  // result is the upright box around them: 40 by 20 turned by a quarter becomes 20 by 40.
  Point c[4] = {f(Point{s.minX(), s.minY()}), f(Point{s.maxX(), s.minY()}), f(Point{s.minX(), s.maxY()}),
                f(Point{s.maxX(), s.maxY()})};
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

Rect View::convertRectToView(const Rect& r, const View* view) const {
  return convertCorners(r, [&](Point p) { return convertPointToView(p, view); });
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
  return convertCorners(r, [&](Point p) { return convertPointFromView(p, view); });
}

// --- Gestures and responders ---

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer belongs to one view at a time, so it leaves its former view first; adding it
  // twice to the same view does nothing.
  if (auto old = recognizer->view()) {
    if (old.get() == this) return;
    old->removeGestureRecognizer(recognizer);
  }
  recognizers_.push_back(recognizer);
  GestureInternal::setView(*recognizer, sharedOf(this));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) return;
  recognizers_.erase(it);
  GestureInternal::setView(*recognizer, nullptr);
}

std::shared_ptr<Responder> View::nextResponder() const {
  // A view with a controller passes events to it first; other views pass them straight to the
  // superview.
  if (auto c = controller_.lock()) return c;
  return superview();
}

bool View::becomeFirstResponder() {
  // A view outside a window is refused focus, which matches giving it up when it leaves one.
  if (!window()) return false;
  return Responder::becomeFirstResponder();
}

// --- Presentation ---

Rect View::presentationFrame() const { return layer_->presentation().frame(); }
// The presentation getters read the layer's presentation state, whereas bounds() and its kind read
// the model.
Rect View::presentationBounds() const { return layer_->presentation().bounds; }
Point View::presentationCenter() const { return layer_->presentation().position; }
double View::presentationAlpha() const { return layer_->presentation().opacity; }
AffineTransform View::presentationTransform() const { return layer_->presentation().transform; }
std::optional<pf::gfx::Color> View::presentationBackgroundColor() const {
  return layer_->presentation().backgroundColor;
}

}  // namespace pf::ui
