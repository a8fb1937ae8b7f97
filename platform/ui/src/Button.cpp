// Buttons: per-state content, geometry and the system types' drawing.
#include "pf/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
// Keeps a button's titles, colours and images per control state and turns them into subviews,
// geometry and drawing. Content setters and state changes go through refresh(), which looks up
// what the current state shows, copies it to the label and the image view, and asks for layout and
// drawing. layoutSubviews() then places both inside the content rectangle, while drawRect() paints
// the background image or the shape of a system type. The two subviews are made on first need,
// because adding them requires a button already owned by a shared_ptr.
const Color kSystemTitleBlue = Color::rgb255(50, 79, 133);
const Color kSystemHighlight = Color::rgb255(5, 140, 245);
constexpr double kInfoSide = 18;
// Used for the picture and for the background image of a disabled button alike.
constexpr double kDisabledImageAlpha = 0.45;
}  // namespace

// An exact match for the whole state wins, then selected, highlighted and disabled are tried one
// at a time, then normal. With entries for disabled and normal only, a selected and disabled
// button gets the disabled one. Pairs are not tried for a state of three bits, and with no match
// at all the result is a default-constructed value.
template <class T>
T Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
  auto it = m.find(state);
  if (it != m.end()) return it->second;
  // Selected and highlighted together fall back to selected, then to highlighted.
  if ((state & kControlStateSelected) && (it = m.find(kControlStateSelected)) != m.end()) return it->second;
  if ((state & kControlStateHighlighted) && (it = m.find(kControlStateHighlighted)) != m.end()) return it->second;
  if ((state & kControlStateDisabled) && (it = m.find(kControlStateDisabled)) != m.end()) return it->second;
  it = m.find(kControlStateNormal);
  return it != m.end() ? it->second : T{};
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
  // The button must be in a shared_ptr before it is configured, since titleLabel() adds subviews
  // through shared_from_this().
  auto b = std::make_shared<Button>();
  b->type_ = type;
  switch (type) {
    case ButtonType::RoundedRect:
      b->setTitleColor(kSystemTitleBlue, kControlStateNormal);
      b->setTitleColor(Color::white(), kControlStateHighlighted);
      b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(15));
      break;
    case ButtonType::DetailDisclosure:
    case ButtonType::InfoLight:
    case ButtonType::InfoDark:
    case ButtonType::ContactAdd:
      b->setFrame(Rect(0, 0, kInfoSide, kInfoSide));
      b->setShowsTouchWhenHighlighted(true);
      break;
    case ButtonType::Custom:
      break;
  }
  return b;
}

Button::Button() : Button(Rect()) {}

// drawRect() can leave parts of the bounds unpainted, such as the corners of a rounded button, and
// what lies behind has to show there.
Button::Button(const Rect& frame) : Control(frame) { setOpaque(false); }

Button::~Button() = default;

// Const because getters and measuring call it too; the fields it fills are a cache. Both subviews
// are made together, so checking the label covers the image view as well.
void Button::ensureSubviews() const {
  if (titleLabel_) return;
  // Throws if no shared_ptr owns the button, so titleLabel(), imageView() and the measuring of a
  // non-empty title cannot be used before then.
  auto self = std::const_pointer_cast<Button>(std::static_pointer_cast<const Button>(shared_from_this()));
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(pf::gfx::Font::boldSystemFont(15));
  titleLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLabel_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  self->addSubview(imageView_);
  self->addSubview(titleLabel_);
}

std::shared_ptr<Label> Button::titleLabel() const {
  ensureSubviews();
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() const {
  ensureSubviews();
  return imageView_;
}

void Button::refresh() {
  // Content set on a button that no shared_ptr owns yet stays in the maps, and the subviews are
  // filled by a later refresh.
  if (weak_from_this().expired()) return;
  ensureSubviews();
  titleLabel_->setText(currentTitle().value_or(""));
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setShadowColor(titleShadowColorForState(state()));
  imageView_->setImage(currentImage());
  // A disabled button with no picture of its own for that state shows its
  // picture faded, so that it does not look as if it answered a tap.
  imageView_->setAlpha(!isEnabled() && !images_.count(kControlStateDisabled) ? kDisabledImageAlpha : 1.0);
  setNeedsLayout();
  setNeedsDisplay();
}

// Control calls this after its enabled, selected or highlighted flag changes, so the content
// follows the new state.
void Button::stateDidChange() { refresh(); }

// A missing title removes the entry, and the state falls back as in lookup(). An empty string is
// kept as an entry and shows no text instead.
void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (title)
    titles_[state] = std::move(*title);
  else
    titles_.erase(state);
  refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  if (titles_.empty()) return std::nullopt;
  auto t = lookup(titles_, state);
  // lookup() gives an empty string when nothing matches. With a title for highlighted only, asking
  // for normal therefore ends here and reports no title rather than an empty one.
  if (t.empty() && !titles_.count(kControlStateNormal) && !titles_.count(state)) return std::nullopt;
  return t;
}

void Button::setTitleColor(std::optional<Color> c, unsigned state) {
  if (c)
    titleColors_[state] = *c;
  else
    titleColors_.erase(state);
  refresh();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
  if (titleColors_.empty()) return std::nullopt;
  return lookup(titleColors_, state);
}

// White is used while no title colour is set for any state.
Color Button::currentTitleColor() const { return titleColorForState(state()).value_or(Color::white()); }

void Button::setTitleShadowColor(std::optional<Color> c, unsigned state) {
  if (c)
    shadowColors_[state] = *c;
  else
    shadowColors_.erase(state);
  refresh();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
  if (shadowColors_.empty()) return std::nullopt;
  return lookup(shadowColors_, state);
}

void Button::setImage(std::shared_ptr<const pf::gfx::Image> image, unsigned state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}

std::shared_ptr<const pf::gfx::Image> Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::shared_ptr<const pf::gfx::Image> image, unsigned state) {
  if (image)
    backgrounds_[state] = std::move(image);
  else
    backgrounds_.erase(state);
  refresh();
}

std::shared_ptr<const pf::gfx::Image> Button::backgroundImageForState(unsigned state) const {
  return lookup(backgrounds_, state);
}

void Button::setContentEdgeInsets(pf::gfx::EdgeInsets i) {
  // Insets change only where the content goes, so a layout is enough and the state's content need
  // not be looked up again.
  contentInsets_ = i;
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(pf::gfx::EdgeInsets i) {
  titleInsets_ = i;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(pf::gfx::EdgeInsets i) {
  imageInsets_ = i;
  setNeedsLayout();
}

Size Button::titleSize() const {
  auto t = currentTitle();
  if (!t || t->empty()) return {0, 0};
  // Goes through the accessor, so that a label with its font exists even when the size is asked
  // for before the first layout.
  auto label = titleLabel();
  Size s = pf::gfx::sizeWithFont(*t, *label->font());
  // Rounded up, so that the label is not a fraction narrower than its text: 41.2 becomes 42. The
  // height is one line of the font, whatever the letters in the title.
  return {std::ceil(s.width), std::ceil(label->font()->lineHeight())};
}

Size Button::imageSize() const {
  auto img = currentImage();
  return img ? img->size() : Size{0, 0};
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const {
  Rect r = pf::gfx::insetRect(bounds, contentInsets_);
  // Insets that leave no rectangle give an empty one at the origin of the bounds, so the geometry
  // below has real coordinates to work with.
  return r.isNull() ? Rect(bounds.origin, Size{0, 0}) : r;
}

// Places a box of the given size in the area. Left and top keep the area's origin, and fill also
// takes over its width or height. Centring rounds the offset: a box 41 wide in an area of 100 is
// offset by 30, not 29.5.
Rect Button::align(const Rect& area, Size size) const {
  double x = area.minX(), y = area.minY(), w = size.width, h = size.height;
  switch (contentHorizontalAlignment()) {
    case ControlContentHorizontalAlignment::Center: x = area.minX() + std::round((area.size.width - w) / 2); break;
    case ControlContentHorizontalAlignment::Right: x = area.maxX() - w; break;
    case ControlContentHorizontalAlignment::Fill: w = area.size.width; break;
    case ControlContentHorizontalAlignment::Left: break;
  }
  switch (contentVerticalAlignment()) {
    case ControlContentVerticalAlignment::Center: y = area.minY() + std::round((area.size.height - h) / 2); break;
    case ControlContentVerticalAlignment::Bottom: y = area.maxY() - h; break;
    case ControlContentVerticalAlignment::Fill: h = area.size.height; break;
    case ControlContentVerticalAlignment::Top: break;
  }
  return Rect(x, y, w, h);
}

// The image and the title form one row placed by the alignment; each keeps
// its place in the row and is then moved by its own insets.
Rect Button::imageRectForContentRect(const Rect& content) const {
  // titleRectForContentRect() builds the same row from the same sizes, so a change to the row must
  // be made in both or the picture and the title drift apart.
  const Size is = imageSize(), ts = titleSize();
  // Without a picture the result is an empty rectangle in the middle of the content.
  if (is.width <= 0 && is.height <= 0) return Rect(content.midX(), content.midY(), 0, 0);
  // A picture of 20 by 20 and a title of 42 by 18, centred in 100 by 30, form a row 62 wide at x
  // 19, y 5. The picture goes to 19, 5 and the title to 39, 6.
  Rect row = align(content, Size{is.width + ts.width, std::max(is.height, ts.height)});
  Rect r(row.minX(), row.minY() + std::round((row.size.height - is.height) / 2), is.width, is.height);
  if (contentVerticalAlignment() == ControlContentVerticalAlignment::Fill) r.size.height = row.size.height;
  // These insets move the picture without resizing it: left 5 and right 0 shift it by 5, and equal
  // values cancel out.
  return r.offsetBy(imageInsets_.left - imageInsets_.right, imageInsets_.top - imageInsets_.bottom);
}

Rect Button::titleRectForContentRect(const Rect& content) const {
  const Size is = imageSize(), ts = titleSize();
  if (ts.width <= 0) return Rect(content.midX(), content.midY(), 0, 0);
  Rect row = align(content, Size{is.width + ts.width, std::max(is.height, ts.height)});
  double w = ts.width;
  // With fill the row is as wide as the content, and the title gets all that the picture leaves.
  if (contentHorizontalAlignment() == ControlContentHorizontalAlignment::Fill) w = row.size.width - is.width;
  // The title never runs out of the content rectangle (less its insets).
  const double room = content.maxX() - (row.minX() + is.width);
  // When the picture alone takes up the content, the room is zero or less, and the width stops at
  // 0 instead of turning negative.
  w = std::max(0.0, std::min(w, room));
  Rect r(row.minX() + is.width, row.minY() + std::round((row.size.height - ts.height) / 2), w, ts.height);
  return r.offsetBy(titleInsets_.left - titleInsets_.right, titleInsets_.top - titleInsets_.bottom);
}

// The proposed size is ignored; the result comes from the content, its insets and the background
// image. Title and image insets do not count, since they only shift their parts.
Size Button::sizeThatFits(Size) const {
  const Size is = imageSize(), ts = titleSize();
  Size s{is.width + ts.width + contentInsets_.left + contentInsets_.right,
         std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom};
  if (auto bg = currentBackgroundImage()) {
    // A background image is a lower limit, so the button is never suggested smaller than its
    // picture.
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  if (type_ == ButtonType::RoundedRect) s.height = std::max(s.height, 37.0);
  // The round system types have one fixed size, whatever title, image or background they hold.
  if (type_ != ButtonType::Custom && type_ != ButtonType::RoundedRect) return {kInfoSide, kInfoSide};
  return s;
}

void Button::layoutSubviews() {
  ensureSubviews();
  // Catches up with a title set before a shared_ptr owned the button, when refresh() returned
  // early.
  if (titleLabel_->text() != currentTitle().value_or("")) refresh();
  const Rect content = contentRectForBounds(bounds());
  titleLabel_->setFrame(titleRectForContentRect(content));
  imageView_->setFrame(imageRectForContentRect(content));
  imageView_->setHighlighted(isHighlighted() && adjustsImageWhenHighlighted_);
}

// Paints one of three things: the background image, else the rounded rectangle, else the circle
// and sign of the other system types. A custom button without a background image gets none of
// them, and only the touch glow can be drawn for it.
void Button::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  const Rect bgRect = backgroundRectForBounds(b);
  if (auto bg = currentBackgroundImage()) {
    // A disabled button without a background of its own for that state shows
    // its background dimmed, so that it reads as not to be tapped.
    const bool dim = !isEnabled() && !backgrounds_.count(kControlStateDisabled);
    if (dim) {
      // The saved state confines the dimming to the background image.
      ctx.saveGState();
      ctx.setAlpha(kDisabledImageAlpha);
    }
    ctx.drawImage(*bg, bgRect);
    if (dim) ctx.restoreGState();
  } else if (type_ == ButtonType::RoundedRect) {
    ctx.setFillColor(isHighlighted() ? kSystemHighlight : Color::white());
    ctx.beginPath();
    // The half-unit inset puts the middle of the 1-wide outline half a unit inside the edge, so
    // the whole line falls within the bounds. Fill and outline use the same shape.
    ctx.addRoundedRect(bgRect.insetBy(0.5, 0.5), 9);
    ctx.fillPath();
    ctx.setStrokeColor(Color::rgb255(153, 153, 153));
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(bgRect.insetBy(0.5, 0.5), 9);
    ctx.strokePath();
  } else if (type_ != ButtonType::Custom) {
    // The circle is centred and does not grow with the button: in bounds of 44 by 44 it runs from
    // 14 to 30 each way.
    const Rect c(b.midX() - kInfoSide / 2 + 1, b.midY() - kInfoSide / 2 + 1, kInfoSide - 2, kInfoSide - 2);
    const bool dark = type_ == ButtonType::InfoDark || type_ == ButtonType::ContactAdd;
    const Color ink = dark ? Color::rgb255(60, 60, 60) : Color::white();
    // A detail disclosure has its own blue and white; the other types use their ink, thinned to
    // 0.2 for the disc.
    ctx.setFillColor(type_ == ButtonType::DetailDisclosure ? Color::rgb255(36, 112, 216) : ink.withAlpha(0.2));
    ctx.fillEllipseInRect(c);
    ctx.setStrokeColor(type_ == ButtonType::DetailDisclosure ? Color::white() : ink);
    ctx.setLineWidth(2);
    ctx.beginPath();
    if (type_ == ButtonType::ContactAdd) {
      ctx.moveTo(c.midX(), c.minY() + 4);
      ctx.lineTo(c.midX(), c.maxY() - 4);
      ctx.moveTo(c.minX() + 4, c.midY());
      ctx.lineTo(c.maxX() - 4, c.midY());
    } else if (type_ == ButtonType::DetailDisclosure) {
      ctx.moveTo(c.midX() - 2, c.minY() + 4);
      ctx.lineTo(c.midX() + 2, c.midY());
      ctx.lineTo(c.midX() - 2, c.maxY() - 4);
    } else {
      // A stem below the middle and a short dash above it form the letter i.
      ctx.moveTo(c.midX(), c.midY() - 1);
      ctx.lineTo(c.midX(), c.maxY() - 4);
      ctx.moveTo(c.midX(), c.minY() + 3);
      ctx.lineTo(c.midX(), c.minY() + 5);
    }
    ctx.strokePath();
  }
  if (showsTouch_ && isHighlighted()) {
    ctx.setFillColor(Color::white().withAlpha(0.5));
    // The glow is 40 across at any button size, so on an 18 by 18 button it extends 11 past each
    // edge.
    ctx.fillEllipseInRect(Rect(b.midX() - 20, b.midY() - 20, 40, 40));
  }
}

}  // namespace pf::ui
