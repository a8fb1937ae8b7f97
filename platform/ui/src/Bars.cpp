// Navigation bars and toolbars.
#include <algorithm>
#include <cmath>

#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationBar.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

// Builds, lays out and draws navigation bars and toolbars from their items. makeBarItemView()
// turns an item into a button whose tap calls perform(), and records that button in the item so
// that syncView() can update it in place. A navigation bar keeps a stack of items: setting,
// pushing or popping ends in refresh(), which rebuilds the views from the top item and the one
// below it. A toolbar builds its views in setItems() and keeps them index for index with its
// items. Both position their views in layoutSubviews() and share drawBar() for the background.
NavigationBarDelegate::~NavigationBarDelegate() = default;

namespace {
constexpr double kDisabledBarItemAlpha = 0.5;
const Color kBarTop = Color::rgb255(176, 188, 205);
const Color kBarBottom = Color::rgb255(109, 132, 162);

// A tint wins over the style; without one, any style other than Default is black.
Color barColor(BarStyle style, const std::optional<Color>& tint) {
  if (tint) return *tint;
  return style == BarStyle::Default ? kBarBottom : Color::black();
}

void drawBar(pf::gfx::BitmapContext& ctx, const Rect& b, BarStyle style, const std::optional<Color>& tint) {
  const Color base = barColor(style, tint);
  // The gradient starts lighter than it ends. With a tint, each channel is raised by 0.25 and
  // capped at 1, so 0.5 becomes 0.75 and 0.9 becomes 1.
  const Color top = tint ? Color::rgba(std::min(1.0, base.r + 0.25), std::min(1.0, base.g + 0.25),
                                       std::min(1.0, base.b + 0.25))
                         : (style == BarStyle::Default ? kBarTop : Color::rgb255(60, 60, 60));
  ctx.saveGState();
  ctx.clipToRect(b);
  ctx.drawLinearGradient(pf::gfx::Point{0, b.minY()}, pf::gfx::Point{0, b.maxY()}, top, base, true, true);
  ctx.restoreGState();
  ctx.setFillColor(Color::rgb255(45, 55, 70));
  // The dark line takes the last unit of height inside the bar, over the gradient's end.
  ctx.fillRect(Rect(b.minX(), b.maxY() - 1, b.size.width, 1));
}
}  // namespace

// Gives null for a null item. A custom view is returned as it is, without the styling, size or tap
// action that a built button gets.
std::shared_ptr<View> makeBarItemView(const std::shared_ptr<BarButtonItem>& item, bool dark, bool framePlain) {
  if (!item) return nullptr;
  if (item->customView()) {
    item->setView(item->customView());
    return item->customView();
  }
  auto b = std::make_shared<Button>(Rect(0, 0, 0, 30));
  if (item->title()) b->setTitle(*item->title(), kControlStateNormal);
  if (item->image()) b->setImage(item->image(), kControlStateNormal);
  b->setTitleColor(Color::white(), kControlStateNormal);
  b->setTitleColor(Color::white().withAlpha(0.5), kControlStateDisabled);
  b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(12));
  b->setContentEdgeInsets({0, 10, 0, 10});
  // Plain items normally have no fill or border; the navigation bar passes framePlain as true so
  // that its own do.
  if (item->style() != BarButtonItemStyle::Plain || framePlain) {
    b->setBackgroundColor(item->style() == BarButtonItemStyle::Done ? Color::rgb255(38, 92, 196)
                                                                    : (dark ? Color::rgb255(40, 40, 40)
                                                                            : Color::rgb255(91, 114, 148)));
    b->layer()->setCornerRadius(5);
    b->layer()->setBorderWidth(1);
    b->layer()->setBorderColor(Color::rgb255(50, 60, 80));
  }
  b->setEnabled(item->isEnabled());
  // A disabled item is drawn faded, its frame and fill as well as its title.
  b->setAlpha(item->isEnabled() ? 1.0 : kDisabledBarItemAlpha);
  // Measured only now, because the result depends on the title, image, font and insets set above.
  Size s = b->sizeThatFits(Size{});
  // A width set on the item wins. Otherwise the button is at least 30 wide: a title 5 wide plus
  // insets of 10 on each side makes 25 and is raised to 30, while a title of 42 gives 62.
  double w = item->width() > 0 ? item->width() : std::max(s.width, 30.0);
  b->setFrame(Rect(0, 0, w, 30));
  // The button does not keep its item alive, so whoever shows the button must hold the item, or
  // taps do nothing.
  std::weak_ptr<BarButtonItem> weak = item;
  b->addAction([weak](Control&, const Event*) {
    if (auto i = weak.lock()) i->perform();
  }, kControlEventTouchUpInside);
  item->setView(b);
  return b;
}

void BarButtonItem::setTitle(std::optional<std::string> t) {
  title_ = std::move(t);
  syncView();
}

void BarButtonItem::setEnabled(bool e) {
  enabled_ = e;
  syncView();
}

// Brings the button last built for this item up to date without rebuilding the bar. It does
// nothing for a custom view, or when no living button was recorded.
void BarButtonItem::syncView() {
  if (customView_) return;
  auto b = std::dynamic_pointer_cast<Button>(view_.lock());
  if (!b) return;
  b->setTitle(title_, kControlStateNormal);
  b->setEnabled(enabled_);
  b->setAlpha(enabled_ ? 1.0 : kDisabledBarItemAlpha);
  const Size s = b->sizeThatFits(Size{});
  const double w = width_ > 0 ? width_ : std::max(s.width, 30.0);
  Rect f = b->frame();
  // A button at x 100 that grows from 40 to 60 wide moves to x 80, so its right edge stays at 140.
  if (f.size.width != w) {
    // Keeps its right edge (the bar lays it out again anyway).
    f.origin.x += f.size.width - w;
    f.size.width = w;
    b->setFrame(f);
    if (auto bar = b->superview()) bar->setNeedsLayout();
  }
}

// --- Navigation bar ---

NavigationBar::NavigationBar() : NavigationBar(Rect(0, 0, 768, kHeight)) {}
NavigationBar::NavigationBar(const Rect& frame) : View(frame) {}
NavigationBar::~NavigationBar() = default;

void NavigationBar::setBarStyle(BarStyle s) {
  barStyle_ = s;
  setNeedsDisplay();
}
void NavigationBar::setTintColor(std::optional<Color> c) {
  tint_ = c;
  setNeedsDisplay();
}

// Replaces the whole stack without asking or telling the delegate, unlike push and pop.
void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) {
  items_ = std::move(items);
  refresh();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool) {
  if (!item) return;
  // The delegate's calls may release the last outside reference to the bar, which is still used
  // after them.
  auto keep = shared_from_this();
  // A refusal leaves the stack and the views untouched. Without a delegate the push goes ahead.
  if (auto d = delegate(); d && !d->shouldPushItem(*this, *item)) return;
  items_.push_back(item);
  refresh();
  // The delegate is fetched again, since it may have been replaced or destroyed since the first
  // call.
  if (auto d = delegate()) d->didPushItem(*this, *item);
}

// Gives null both for an empty stack and when the delegate refuses, so a caller cannot tell the
// two apart from the result.
std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool) {
  if (items_.empty()) return nullptr;
  auto keep = shared_from_this();
  auto item = items_.back();
  if (auto d = delegate(); d && !d->shouldPopItem(*this, *item)) return nullptr;
  items_.pop_back();
  refresh();
  if (auto d = delegate()) d->didPopItem(*this, *item);
  return item;
}

// A back handler replaces the pop entirely: when one is set, the stack changes only if the handler
// does it.
void NavigationBar::backTapped() {
  if (backHandler_) {
    // Runs a copy, so that the handler may replace backHandler_ while it executes.
    auto handler = backHandler_;
    handler();
  } else {
    popNavigationItemAnimated(true);
  }
}

void NavigationBar::refresh() {
  for (auto* v : {&backButton_, &leftView_, &rightView_, &titleView_}) {
    if (*v) (*v)->removeFromSuperview();
    v->reset();
  }
  auto top = topItem();
  // With no top item the bar stays empty. A bar not yet owned by a shared_ptr cannot hand out the
  // weak reference needed below, so only its old views are cleared.
  if (!top || weak_from_this().expired()) return;
  // The items shown tell the bar when they change.
  const std::weak_ptr<View> me = std::static_pointer_cast<View>(shared_from_this());
  top->addShowingBar(me);
  // The item below is registered too, because its title or back item can name the back button.
  if (auto below = backItem()) below->addShowingBar(me);
  const bool dark = barStyle_ != BarStyle::Default;
  // A left item takes the place of the back button, even when there is an item to go back to.
  if (top->leftBarButtonItem()) {
    leftView_ = makeBarItemView(top->leftBarButtonItem(), dark, true);
  } else if (auto back = backItem(); back && !top->hidesBackButton()) {
    // The back item's title comes first, then the title of the item below, then the toolkit's
    // word. An item below titled "Inbox" with no back item gives "Inbox".
    auto item = back->backBarButtonItem();
    // An untitled item below gets the toolkit's own word, from the program's
    // string table as every toolkit word.
    std::string title = item && item->title() ? *item->title()
                        : back->title().empty() ? pf::core::Bundle::mainBundle()->localizedStringForKey("Back", "Back")
                                                : back->title();
    // A fresh item is made because the tap has to reach backTapped(); only the title is taken from
    // the item below.
    auto backItemButton = std::make_shared<BarButtonItem>(title, BarButtonItemStyle::Bordered);
    // A strong reference would form a cycle: the bar holds this item, the item its action, and the
    // action the bar.
    std::weak_ptr<NavigationBar> weak = std::static_pointer_cast<NavigationBar>(shared_from_this());
    backItemButton->setAction([weak](BarButtonItem&) {
      if (auto bar = weak.lock()) bar->backTapped();
    });
    backButton_ = makeBarItemView(backItemButton, dark, true);
    // Without this the item would die at the end of the block, and the button, which refers to it
    // weakly, would ignore taps.
    keepBackItem_ = backItemButton;
  }
  if (top->rightBarButtonItem()) rightView_ = makeBarItemView(top->rightBarButtonItem(), dark, true);
  if (top->titleView()) {
    titleView_ = top->titleView();
  } else {
    auto label = std::make_shared<Label>();
    label->setText(top->title());
    label->setFont(pf::gfx::Font::boldSystemFont(20));
    label->setTextColor(Color::white());
    label->setShadowColor(Color::rgb255(60, 60, 60));
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    titleView_ = label;
  }
  for (auto& v : {backButton_, leftView_, rightView_, titleView_})
    if (v) addSubview(v);
  setNeedsLayout();
  setNeedsDisplay();
}

Size NavigationBar::sizeThatFits(Size size) const { return {size.width, kHeight}; }

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  // The free span shrinks from both ends as items are placed. In a bar 768 wide it starts as 5 to
  // 763, and a left button 60 wide moves its start to 70.
  double left = b.minX() + 5, right = b.maxX() - 5;
  if (auto l = leftView_ ? leftView_ : backButton_) {
    Size s = l->frame().size;
    l->setFrame(Rect(left, std::round(b.midY() - s.height / 2), s.width, s.height));
    left += s.width + 5;
  }
  if (rightView_) {
    Size s = rightView_->frame().size;
    rightView_->setFrame(Rect(right - s.width, std::round(b.midY() - s.height / 2), s.width, s.height));
    right -= s.width + 5;
  }
  if (titleView_) {
    Size s = titleView_->sizeThatFits(Size{right - left, b.size.height});
    // Only a label is measured for the room available; any other title view keeps the size it came
    // with.
    if (!std::dynamic_pointer_cast<Label>(titleView_)) s = titleView_->frame().size;
    // Centred on the bar when there is room, else in the room between the items.
    const double room = std::max(0.0, right - left);
    // In a bar 320 wide with a left item of 100, the span runs from 110 to 315. A title 150 wide
    // would start at 85 if centred, so it is moved to 110.
    const double w = std::min(s.width, room);
    double x = std::clamp(b.midX() - w / 2, left, right - w);
    titleView_->setFrame(Rect(std::round(x), std::round(b.midY() - s.height / 2), w, s.height));
  }
}

void NavigationBar::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) { drawBar(ctx, bounds(), barStyle_, tint_); }

// --- Toolbar ---

Toolbar::Toolbar() : Toolbar(Rect(0, 0, 768, kHeight)) {}
Toolbar::Toolbar(const Rect& frame) : View(frame) {}
Toolbar::~Toolbar() = default;

void Toolbar::setBarStyle(BarStyle s) {
  barStyle_ = s;
  setNeedsDisplay();
}
void Toolbar::setTintColor(std::optional<Color> c) {
  tint_ = c;
  setNeedsDisplay();
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
  for (auto& v : views_)
    if (v) v->removeFromSuperview();
  views_.clear();
  items_ = std::move(items);
  for (auto& item : items_) {
    // Spaces and null items get a null entry, so that views_[i] belongs to items_[i] in
    // layoutSubviews().
    std::shared_ptr<View> v = item && !item->isSpace() ? makeBarItemView(item, barStyle_ != BarStyle::Default) : nullptr;
    views_.push_back(v);
    if (v) addSubview(v);
  }
  setNeedsLayout();
}

// Works in two passes: the first adds up the widths that are fixed and counts the flexible spaces,
// the second places the views from left to right with the remainder shared out.
void Toolbar::layoutSubviews() {
  const Rect b = bounds();
  const double gap = 8;
  double fixed = 0;
  int flexible = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]) continue;
    if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace)
      ++flexible;
    else if (items_[i]->systemItem() == BarButtonSystemItem::FixedSpace)
      fixed += items_[i]->width();
    else if (views_[i])
      fixed += views_[i]->frame().size.width + gap;
  }
  // The gap counted after the last view is given back. At 320 wide, two buttons of 60 around one
  // flexible space make fixed 136 and spare 180; the buttons land at 6 and 254, and the second
  // ends at 314, 6 short of the edge.
  const double spare = std::max(0.0, b.size.width - 2 * 6 - fixed + gap);
  // Without flexible spaces nothing is shared out, and the items stay packed to the left.
  const double flex = flexible ? spare / flexible : 0;
  double x = b.minX() + 6;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]) continue;
    if (items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      x += flex;
    } else if (items_[i]->systemItem() == BarButtonSystemItem::FixedSpace) {
      x += items_[i]->width();
    } else if (views_[i]) {
      Size s = views_[i]->frame().size;
      views_[i]->setFrame(Rect(std::round(x), std::round(b.midY() - s.height / 2), s.width, s.height));
      x += s.width + gap;
    }
  }
}

void Toolbar::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) { drawBar(ctx, bounds(), barStyle_, tint_); }

}  // namespace pf::ui
