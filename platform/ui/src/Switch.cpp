// Switches: a thumb that slides on the clock and a value-changed event on tap.
#include "pf/ui/Switch.h"

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
constexpr double kThumbInset = 1;
const Color kDefaultOnTint = Color::rgb255(0, 127, 234);
const Color kOffTrack = Color::rgb255(238, 238, 238);

// The round knob; it lets touches through to the switch.
class Thumb : public View {
 public:
  explicit Thumb(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
  }
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    // Half a unit of inset keeps the stroke, which is 1 wide and centred on the path, inside the
    // bounds.
    const Rect b = bounds().insetBy(0.5, 0.5);
    ctx.setFillColor(Color::white());
    ctx.beginPath();
    ctx.addRoundedRect(b, b.size.height / 2);
    ctx.fillPath();
    ctx.setStrokeColor(Color::rgb255(160, 160, 160));
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(b, b.size.height / 2);
    ctx.strokePath();
  }
};
}  // namespace

Switch::Switch() : Switch(Rect()) {}

// Keeps the origin of the frame and drops its size. The thumb is made here but not added, since no
// shared_ptr owns the switch during construction; a later layout or move to a superview attaches
// it.
Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, Size{kWidth, kHeight})) {
  setOpaque(false);
  thumb_ = std::make_shared<Thumb>(thumbFrame(false));
  setNeedsLayout();
}

void Switch::attachThumb() const {
  // Returns early if the thumb is already in place or the switch has no shared owner yet, so it
  // can be called from several places without harm.
  if (thumb_->superview().get() == this || weak_from_this().expired()) return;
  const_cast<Switch*>(this)->insertSubviewAt(thumb_, 0);
}

std::shared_ptr<View> Switch::thumbView() const {
  attachThumb();
  return thumb_;
}

void Switch::layoutSubviews() {
  attachThumb();
  Control::layoutSubviews();
}

void Switch::didMoveToSuperview() { attachThumb(); }

Switch::~Switch() = default;

Rect Switch::thumbFrame(bool on) const {
  const double side = kHeight - 2 * kThumbInset;
  // With a 50 by 30 track the side is 28, so x is 1 when off and 50 - 1 - 28 = 21 when on.
  return Rect(on ? kWidth - kThumbInset - side : kThumbInset, kThumbInset, side, side);
}

void Switch::setFrame(const Rect& frame) { Control::setFrame(Rect(frame.origin, Size{kWidth, kHeight})); }

Size Switch::sizeThatFits(Size) const { return Size{kWidth, kHeight}; }

void Switch::setOn(bool on, bool animated) {
  // Setting the present value does nothing. A real change sends no event from here;
  // endTrackingWithTouch does that after a tap.
  if (on == on_) return;
  on_ = on;
  attachThumb();
  setNeedsDisplay();
  const Rect to = thumbFrame(on);
  // The animation block holds the thumb and its target, not the switch, so it does not depend on
  // the switch staying alive.
  auto thumb = thumb_;
  if (animated && View::areAnimationsEnabled())
    View::animateWithDuration(kAnimationDuration, 0, kAnimationOptionCurveEaseInOut | kAnimationOptionBeginFromCurrentState,
                              [thumb, to] { thumb->setFrame(to); });
  else
    thumb->setFrame(to);
}

void Switch::setOnTintColor(std::optional<Color> c) {
  onTint_ = c;
  setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch* touch, const Event* event) {
  if (!touch || !touchIsInside(*touch)) return;
  // An action handler may drop the last reference to the switch, so it is held until the event has
  // been sent. Handlers already see the new value of on_.
  auto keep = shared_from_this();
  setOn(!on_, true);
  sendActionsForControlEvents(kControlEventValueChanged, event);
}

void Switch::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds().insetBy(0.5, 0.5);
  ctx.setFillColor(on_ ? onTint_.value_or(kDefaultOnTint) : kOffTrack);
  ctx.beginPath();
  ctx.addRoundedRect(b, b.size.height / 2);
  ctx.fillPath();
  ctx.setStrokeColor(Color::rgb255(170, 170, 170));
  ctx.setLineWidth(1);
  ctx.beginPath();
  ctx.addRoundedRect(b, b.size.height / 2);
  ctx.strokePath();
  if (!isEnabled()) {
    ctx.setFillColor(Color::whiteLevel(1).withAlpha(0.5));
    ctx.fillRect(bounds());
  }
}

}  // namespace pf::ui
