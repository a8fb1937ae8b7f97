/*
 * Shows columns of text rows that spin like wheels, the chosen row of each resting in a band
 * across the middle. Row counts come from the data source and titles from the delegate; a reload
 * turns them into labels inside one scroll view per component, and layout then sizes the wheels
 * and puts the selected rows in the band. Drags and taps scroll a wheel to an exact row, and once
 * it rests there the picker stores the row and tells the delegate. The picker must be owned by a
 * shared_ptr before a data source or delegate is set, since reloading calls shared_from_this.
 */
#include "pf/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;

PickerViewDataSource::~PickerViewDataSource() = default;
PickerViewDelegate::~PickerViewDelegate() = default;

// One wheel: a scroll view of row labels whose content is inset so that the
// first and the last row can reach the band in the middle.
struct PickerView::Wheel : public ScrollViewDelegate {
  // Weak because the picker owns its wheels; a strong pointer back would keep both alive for good.
  std::weak_ptr<PickerView> picker;
  long component = 0;
  long rows = 0;
  long selected = 0;
  std::shared_ptr<ScrollView> scroll;
  std::vector<std::shared_ptr<Label>> labels;
  bool placeOffset = true;  // the next layout puts the selected row in the band

  // Row r sits in the band at offset r * kRowHeight - inset, and this is the inverse, rounded to
  // the nearest row. If rows were 40 high and the inset 88, offset 20 would give 108 / 40 = 2.7,
  // so row 3. Offsets past either end clamp to the first or last row.
  long rowAtOffset(double y, double inset) const {
    if (rows <= 0) return 0;
    const long row = std::lround((y + inset) / kRowHeight);
    return std::clamp(row, 0L, rows - 1);
  }
  // Moves the point where the drag would come to a stop onto the nearest row, so the wheel slows
  // down straight into place.
  void scrollViewWillEndDragging(ScrollView& s, pf::gfx::Point, pf::gfx::Point* target) override {
    auto p = picker.lock();
    if (!p || !target) return;
    const double inset = p->insetForHeight();
    target->y = rowAtOffset(target->y, inset) * kRowHeight - inset;
  }
  void scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) override {
    if (willDecelerate) return;
    auto p = picker.lock();
    if (!p) return;
    const double inset = p->insetForHeight();
    const double y = rowAtOffset(s.contentOffset().y, inset) * kRowHeight - inset;
    // A wheel already within half a point of its row needs no animation, so it is reported at
    // once. Otherwise the end of the animation started below does the reporting.
    if (std::abs(y - s.contentOffset().y) < 0.5) {
      p->wheelCameToRest(component);
    } else {
      s.setContentOffset({0, y}, true);
    }
  }
  void scrollViewDidEndDecelerating(ScrollView&) override {
    if (auto p = picker.lock()) p->wheelCameToRest(component);
  }
  void scrollViewDidEndScrollingAnimation(ScrollView& s) override {
    // A new drag has taken hold of the wheel, and the end of that drag will settle the row.
    if (s.isDragging()) return;
    if (auto p = picker.lock()) p->wheelCameToRest(component);
  }
};

PickerView::PickerView() : PickerView(Rect(0, 0, 320, 216)) {}

namespace {
Rect withHeight(Rect r, double height) {
  r.size.height = height;
  return r;
}
}  // namespace

// Picks the entry of kHeights nearest to the wanted height. The strict comparison keeps the
// earlier entry on a tie.
double PickerView::fittedHeight(double height) {
  double best = kHeights[0];
  for (double h : kHeights)
    if (std::abs(h - height) < std::abs(best - height)) best = h;
  return best;
}

PickerView::PickerView(const Rect& frame) : View(withHeight(frame, fittedHeight(frame.size.height))) {
  setBackgroundColor(Color::rgb255(40, 42, 54));
  setClipsToBounds(true);
}

PickerView::~PickerView() {
  for (auto& w : wheels_) w->scroll->setDelegate({});
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
  delegate_ = std::move(d);
  reloadAllComponents();
}

void PickerView::setShowsSelectionIndicator(bool v) {
  showsIndicator_ = v;
  if (indicator_) indicator_->setHidden(!v);
}

// Frame and bounds both pass through fittedHeight, so neither way of resizing can give the picker
// a height outside kHeights.
void PickerView::setFrame(const Rect& frame) { View::setFrame(withHeight(frame, fittedHeight(frame.size.height))); }

void PickerView::setBounds(const Rect& b) { View::setBounds(withHeight(b, fittedHeight(b.size.height))); }

// The space above the band, and equally below it. At a height of 216 with rows 40 high it would be
// (216 - 40) / 2 = 88.
double PickerView::insetForHeight() const { return std::max(0.0, (bounds().size.height - kRowHeight) / 2); }

long PickerView::numberOfRowsInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return wheels_[static_cast<std::size_t>(component)]->rows;
}

// Surplus wheels go from the end and missing ones are added there, so the wheels that stay keep
// their component index and their selection. All of them are then refilled.
void PickerView::reloadAllComponents() {
  auto source = dataSource_.lock();
  const long count = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
  while (numberOfComponents() > count) {
    wheels_.back()->scroll->removeFromSuperview();
    wheels_.pop_back();
  }
  auto self = std::static_pointer_cast<PickerView>(shared_from_this());
  while (numberOfComponents() < count) {
    auto wheel = std::make_shared<Wheel>();
    wheel->picker = self;
    wheel->component = numberOfComponents();
    wheel->scroll = std::make_shared<ScrollView>(Rect(0, 0, 0, 0));
    wheel->scroll->setShowsVerticalScrollIndicator(false);
    wheel->scroll->setShowsHorizontalScrollIndicator(false);
    wheel->scroll->setBackgroundColor(Color::rgb255(246, 246, 248));
    wheel->scroll->setDelegate(wheel);
    // A tap on a row turns the wheel to it: the row comes to the band and
    // is reported when the wheel rests there.
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The handler lives in a recognizer on the wheel's own scroll view, so a strong capture would
    // form a cycle.
    std::weak_ptr<Wheel> tapped = wheel;
    tap->addTarget(wheel, [tapped](GestureRecognizer& g) {
      auto w = tapped.lock();
      auto p = w ? w->picker.lock() : nullptr;
      if (!p || g.state() != GestureState::Ended || w->rows <= 0) return;
      const double y = g.locationInView(w->scroll.get()).y;
      // Taps in the empty inset before the first row or after the last are ignored.
      if (y < 0 || y >= w->rows * kRowHeight) return;
      const long row = static_cast<long>(y / kRowHeight);
      const double target = row * kRowHeight - p->insetForHeight();
      if (std::abs(w->scroll->contentOffset().y - target) < 0.5) return;
      w->scroll->setContentOffset({0, target}, true);
    });
    wheel->scroll->addGestureRecognizer(tap);
    addSubview(wheel->scroll);
    wheels_.push_back(wheel);
  }
  if (!indicator_) {
    indicator_ = std::make_shared<View>();
    indicator_->setUserInteractionEnabled(false);
    indicator_->setBackgroundColor(Color::rgb255(120, 140, 200, 0.28));
    indicator_->setHidden(!showsIndicator_);
  }
  addSubview(indicator_);  // above the wheels
  for (long c = 0; c < count; ++c) fillWheel(c);
  setNeedsLayout();
  // Laid out at once so that offsets and label widths are right when the reload returns.
  layoutSubviews();
}

void PickerView::reloadComponent(long component) {
  if (component < 0 || component >= numberOfComponents()) return;
  fillWheel(component);
  layoutSubviews();
}

// Rebuilds the labels of one wheel. They start with zero width and the offset is only marked for
// placing, so layoutSubviews must follow, as it does in both callers.
void PickerView::fillWheel(long component) {
  auto& wheel = *wheels_[static_cast<std::size_t>(component)];
  auto source = dataSource_.lock();
  wheel.rows = source ? std::max(0L, source->numberOfRowsInComponent(*this, component)) : 0;
  for (auto& l : wheel.labels) l->removeFromSuperview();
  wheel.labels.clear();
  for (long r = 0; r < wheel.rows; ++r) {
    auto label = std::make_shared<Label>(Rect(0, r * kRowHeight, 0, kRowHeight));
    label->setText(titleForRow(r, component));
    label->setFont(pf::gfx::Font::boldSystemFont(22));
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    label->setTextColor(Color::rgb255(30, 30, 36));
    label->setBackgroundColor(Color::clear());
    wheel.scroll->addSubview(label);
    wheel.labels.push_back(label);
  }
  // The selection survives a reload where it can: row 7 becomes row 4 when just 5 rows remain, and
  // 0 when there are none. The delegate is not told.
  wheel.selected = wheel.rows > 0 ? std::clamp(wheel.selected, 0L, wheel.rows - 1) : 0;
  wheel.placeOffset = true;
}

std::string PickerView::titleForRow(long row, long component) const {
  auto d = delegate_.lock();
  if (!d) return {};
  auto self = std::const_pointer_cast<PickerView>(std::static_pointer_cast<const PickerView>(shared_from_this()));
  return d->titleForRow(*self, row, component).value_or(std::string());
}

// The wheels share evenly the width left after two side margins and the gaps between them; three
// wheels have two gaps. A picker too narrow for that gives zero width, not a negative one.
Rect PickerView::rectForComponent(long component) const {
  const long n = numberOfComponents();
  if (component < 0 || component >= n) return Rect(0, 0, 0, 0);
  const double inner = bounds().size.width - 2 * kSideMargin - (n - 1) * kWheelGap;
  const double w = std::max(0.0, inner / n);
  return Rect(kSideMargin + component * (w + kWheelGap), 0, w, bounds().size.height);
}

std::shared_ptr<ScrollView> PickerView::wheelForComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return nullptr;
  return wheels_[static_cast<std::size_t>(component)]->scroll;
}

Rect PickerView::selectionIndicatorFrame() const {
  return Rect(kSideMargin / 2, insetForHeight(), bounds().size.width - kSideMargin, kRowHeight);
}

void PickerView::layoutSubviews() {
  const double inset = insetForHeight();
  for (long c = 0; c < numberOfComponents(); ++c) {
    auto& wheel = *wheels_[static_cast<std::size_t>(c)];
    const Rect frame = rectForComponent(c);
    // The offset is placed again only after a refill or a frame change. Any other layout pass
    // leaves it alone, so a wheel being turned does not jump back.
    if (wheel.scroll->frame() != frame) wheel.placeOffset = true;
    wheel.scroll->setFrame(frame);
    for (auto& l : wheel.labels) {
      Rect f = l->frame();
      f.size.width = frame.size.width;
      l->setFrame(f);
    }
    wheel.scroll->setContentSize({frame.size.width, wheel.rows * kRowHeight});
    wheel.scroll->setContentInset(pf::gfx::EdgeInsets{inset, 0, inset, 0});
    if (wheel.placeOffset) wheel.scroll->setContentOffset({0, wheel.selected * kRowHeight - inset}, false);
    wheel.placeOffset = false;
  }
  if (indicator_) indicator_->setFrame(selectionIndicatorFrame());
}

long PickerView::selectedRowInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return -1;
  const auto& wheel = *wheels_[static_cast<std::size_t>(component)];
  // An empty wheel keeps 0 in selected, so the row count decides whether there is a selection to
  // return.
  return wheel.rows > 0 ? wheel.selected : -1;
}

void PickerView::selectRow(long row, long component, bool animated) {
  if (component < 0 || component >= numberOfComponents()) return;
  auto& wheel = *wheels_[static_cast<std::size_t>(component)];
  if (row < 0 || row >= wheel.rows) return;
  // Stored before scrolling, so that wheelCameToRest finds the row unchanged and the delegate
  // hears nothing of a selection made in code. A row out of range changes nothing.
  wheel.selected = row;
  wheel.scroll->setContentOffset({0, row * kRowHeight - insetForHeight()}, animated);
}

void PickerView::wheelCameToRest(long component) {
  if (component < 0 || component >= numberOfComponents()) return;
  auto& wheel = *wheels_[static_cast<std::size_t>(component)];
  if (wheel.rows <= 0) return;
  const long row = wheel.rowAtOffset(wheel.scroll->contentOffset().y, insetForHeight());
  // The end of selectRow's own animation lands where it was asked to.
  if (row == wheel.selected) return;
  wheel.selected = row;
  if (auto d = delegate_.lock()) {
    // The delegate may drop the last outside reference to the picker; this one keeps it alive
    // until the call returns.
    auto keep = shared_from_this();
    d->didSelectRow(*this, row, component);
  }
}

void PickerView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  // The frame around the wheels, lighter at the top.
  ctx.drawLinearGradient({0, 0}, {0, bounds().size.height}, Color::rgb255(70, 74, 92), Color::rgb255(28, 30, 40),
                         false, false);
}

}  // namespace pf::ui
