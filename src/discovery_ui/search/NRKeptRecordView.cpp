/*
 * Lays out kept words or topics as chips on at most two lines and keeps the records that do not
 * fit in a list behind a "more" button. The order of the chips is the order of mainView_'s
 * subviews; there is no separate chip list. A Pass carries the cursor through one layout: place()
 * advances it for each chip, and updateMoreButton() turns its final state into the button and the
 * view's height. A record picked in the popover becomes the first chip, and the reflow may push
 * chips from the end into the more list.
 */
#include "discovery_ui/NRKeptRecordView.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;
using pf::gfx::Size;

NRKeptRecordSelectorDelegate::~NRKeptRecordSelectorDelegate() = default;

std::shared_ptr<NRKeptRecordView> NRKeptRecordView::initWithRecordType(std::int32_t type, const Rect& frame) {
  auto view = std::make_shared<NRKeptRecordView>(type, frame);
  view->build(frame);
  return view;
}

NRKeptRecordView::NRKeptRecordView(std::int32_t type, const Rect& frame) : pf::ui::View(frame), recordType_(type) {}

NRKeptRecordView::~NRKeptRecordView() {
  if (popoverContr_) {
    // Dropping the delegate first keeps the dismissal from reporting back to a view that is being
    // destroyed.
    popoverContr_->setDelegate({});
    if (popoverContr_->isPopoverVisible()) popoverContr_->dismissPopoverAnimated(false);
  }
}

void NRKeptRecordView::build(const Rect& frame) {
  recordItemFont_ = pf::gfx::Font::systemFont(18);
  // The height passed in is not used for the view itself, which sizes itself from the text line
  // and later from the number of chip lines.
  setFrame(Rect(frame.origin.x, frame.origin.y, frame.size.width, lineHeight() + 30));
  mainView_ = std::make_shared<pf::ui::View>(Rect(0, 0, frame.size.width, frame.size.height));
  mainView_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(mainView_);
  moreButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  moreButton_->setFrame(Rect(0, 0, 46, 34));
  moreButton_->setBackgroundImage(pf::gfx::imageNamed("search_record_more_default.png"), pf::ui::kControlStateNormal);
  moreButton_->setBackgroundImage(pf::gfx::imageNamed("search_record_more_pressed.png"),
                                  pf::ui::kControlStateHighlighted);
  moreButton_->setHidden(true);
  std::weak_ptr<NRKeptRecordView> weak = std::static_pointer_cast<NRKeptRecordView>(shared_from_this());
  moreButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->moreButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  mainView_->addSubview(moreButton_);
}

// Returns a separate vector, so callers can remove chips from mainView_ while looping over it. The
// cast leaves out the more button and the no-record label.
std::vector<std::shared_ptr<NRRecordItem>> NRKeptRecordView::chips() const {
  std::vector<std::shared_ptr<NRRecordItem>> out;
  for (const auto& v : mainView_->subviews())
    if (auto chip = std::dynamic_pointer_cast<NRRecordItem>(v)) out.push_back(chip);
  return out;
}

Size NRKeptRecordView::chipSize(const std::string& title) const {
  // The extra 34 and 10 match the title insets set in makeChip: 16 + 18 across and 4 + 6 down. A
  // longer title is held to kMaxChipWidth and truncated by the chip.
  const double w = pf::gfx::sizeWithFont(title, *recordItemFont_).width + 34;
  return Size{std::min(w, kMaxChipWidth), lineHeight() + 10};
}

// Gives the frame for the next chip and moves the cursor past it, or gives nothing once both lines
// are full. With x at 200 and a chip 80 wide, right is 300, which just fits a width of 300; the
// chip sits at 204 and x becomes 288, so neighbours are 8 apart.
std::optional<Rect> NRKeptRecordView::place(Pass& pass, Size size, bool isLast) const {
  const double m = mainView_->frame().size.width;
  const double right = std::trunc(pass.x + 4 + size.width + 4 + 12);
  // On the second line a chip must also leave room for the more button, unless no record follows
  // it. In a width of 300 with a button of 46, a chip ending at right = 280 is refused because 326
  // is too wide, but accepted as the last one.
  if (pass.line == 1 && (right > m || (!isLast && right + moreButton_->frame().size.width > m))) {
    pass.overflow = true;
    // Pushing the cursor to the edge makes later calls in this pass fail too, so a narrow record
    // cannot slip in ahead of a wider one that was refused.
    pass.x = m;
    return std::nullopt;
  }
  if (right > m) {
    pass.line = 1;
    // With y at 0 and a chip height of 32, this chip lies at 47 and y becomes 42, so the chips
    // after it, placed at y + 5, line up with it.
    const Rect chip(16, pass.y + 5 + size.height + 5 + 5, size.width, size.height);
    pass.x = 16 + size.width + 4;
    pass.y = pass.y + 5 + size.height + 5;
    return chip;
  }
  const Rect chip(pass.x + 4, pass.y + 5, size.width, size.height);
  pass.x = pass.x + 4 + size.width + 4;
  return chip;
}

void NRKeptRecordView::updateMoreButton(const Pass& pass) {
  const double w = frame().size.width;
  if (pass.line == 1 && pass.overflow) {
    const Size b = moreButton_->frame().size;
    moreButton_->setFrame(Rect(w - 12 - b.width, pass.y, b.width, b.height));
    moreButton_->setHidden(false);
    mainView_->bringSubviewToFront(moreButton_);
  } else {
    moreButton_->setHidden(true);
  }
  // With a line height of 22 and y at 42, the height is 89; the second line of chips ends at 79
  // and leaves 10 below.
  const double height = pass.y + lineHeight() + 25;
  mainView_->setFrame(Rect(0, 0, w, height));
  Rect f = frame();
  f.size.height = height;
  setFrame(f);
}

// The chip comes back with an empty frame and no parent, so the caller has to place and add it.
// The font must be the one chipSize measures with, which differs from the chip's own default.
std::shared_ptr<NRRecordItem> NRKeptRecordView::makeChip(const pf::core::ObjectRef& record, const std::string& title) {
  auto chip = NRRecordItem::initWithFrame(Rect(0, 0, 0, 0));
  chip->titleLabel()->setFont(recordItemFont_);
  chip->titleLabel()->setText(title);
  chip->setTitleEdgeInsets(pf::gfx::EdgeInsets{4, 16, 6, 18});
  chip->setSelectorDelegate(std::static_pointer_cast<NRKeptRecordView>(shared_from_this()));
  chip->setDataRecord(record);
  return chip;
}

void NRKeptRecordView::presentNoRecordLabel(const char* key) {
  if (noRecordLabel_) noRecordLabel_->removeFromSuperview();
  noRecordLabel_ = std::make_shared<pf::ui::Label>(mainView_->bounds());
  noRecordLabel_->setFont(pf::gfx::Font::systemFont(18));
  noRecordLabel_->setTextColor(pf::gfx::Color::rgba(160 / 255.0, 160 / 255.0, 160 / 255.0, 1));
  noRecordLabel_->setBackgroundColor(pf::gfx::Color::clear());
  noRecordLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  noRecordLabel_->setText(pf::core::Bundle::mainBundle()->localizedStringForKey(key));
  mainView_->addSubview(noRecordLabel_);
}

void NRKeptRecordView::setRecordList(const std::vector<pf::core::ObjectRef>& records) {
  for (auto& chip : chips()) chip->removeFromSuperview();
  moreRecordList_.clear();
  // An empty pass hides the button and shrinks the view to one line first, because the no-record
  // label takes its size from mainView_.
  updateMoreButton(Pass{});
  std::vector<std::pair<pf::core::ObjectRef, std::string>> shown;
  // A record of a type that has no title is dropped here and counts neither as a chip nor as one
  // left over.
  for (const auto& r : records)
    if (auto title = NRRecordItem::titleOf(r)) shown.emplace_back(r, *title);
  if (shown.empty()) {
    presentNoRecordLabel(recordType_ == 0 ? "search_no_kept_word" : "search_no_kept_topic");
    return;
  }
  if (noRecordLabel_) {
    noRecordLabel_->removeFromSuperview();
    noRecordLabel_.reset();
  }
  Pass pass;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Size size = chipSize(shown[i].second);
    if (auto rect = place(pass, size, i + 1 == shown.size())) {
      auto chip = makeChip(shown[i].first, shown[i].second);
      chip->setFrame(*rect);
      mainView_->addSubview(chip);
    } else {
      moreRecordList_.push_back(shown[i].first);
    }
  }
  updateMoreButton(pass);
}

void NRKeptRecordView::presentLoadFailed() {
  // The chips shown stay; an area with none says the read failed, not that
  // nothing is kept.
  if (!chips().empty() || !moreRecordList_.empty()) return;
  presentNoRecordLabel("Load fail");
}

// Reflows the existing chips in their current order, then fills any room left from the more list.
// Chips are kept where possible, so their selection survives.
void NRKeptRecordView::layoutRecordItems() {
  Pass pass;
  std::vector<pf::core::ObjectRef> moved;
  auto current = chips();
  for (std::size_t i = 0; i < current.size(); ++i) {
    auto& chip = current[i];
    const bool isLast = i + 1 == current.size() && moreRecordList_.empty();
    if (auto rect = place(pass, chipSize(chip->titleLabel()->text()), isLast)) {
      chip->setFrame(*rect);
    } else {
      chip->removeFromSuperview();
      moved.push_back(chip->dataRecord());
    }
  }
  // The chips pushed out stood before the records already in the list, so they go in front to keep
  // the overall order.
  moreRecordList_.insert(moreRecordList_.begin(), moved.begin(), moved.end());
  // Room left: records come back from the front of the more list.
  while (!pass.overflow && !moreRecordList_.empty()) {
    const auto record = moreRecordList_.front();
    // Topics keep their "#" marks when they come back.
    const std::string title = NRRecordItem::titleOf(record).value_or("");
    // Only the final waiting record may use the space of the more button, since the button
    // disappears with it.
    auto rect = place(pass, chipSize(title), moreRecordList_.size() == 1);
    if (!rect) break;
    auto chip = makeChip(record, title);
    chip->setFrame(*rect);
    mainView_->addSubview(chip);
    moreRecordList_.erase(moreRecordList_.begin());
  }
  updateMoreButton(pass);
}

void NRKeptRecordView::deselectAllBut(const NRRecordItem* keep) {
  for (auto& chip : chips())
    if (chip.get() != keep && chip->selected()) chip->setSelected(false);
}

// Compares the text without "#" marks and stops at the first match. With no match the selection
// stays as it is, and the delegate is not told in either case.
void NRKeptRecordView::setSelectedRecord(const std::string& text) {
  for (auto& chip : chips()) {
    if (NRRecordItem::bareTextOf(chip->dataRecord()) == text) {
      chip->setSelected(true);
      deselectAllBut(chip.get());
      return;
    }
  }
}

void NRKeptRecordView::didRecordItemSelected(NRRecordItem& item) {
  // The touched chip has already selected itself, so just the others need clearing.
  deselectAllBut(&item);
  if (auto d = selectorDelegate_.lock()) d->didSelectedRecord(item.dataRecord(), 0);
}

void NRKeptRecordView::moreButtonClicked() {
  if (popoverContr_) {
    popoverContr_->setDelegate({});
    if (popoverContr_->isPopoverVisible()) popoverContr_->dismissPopoverAnimated(false);
    popoverContr_.reset();
  }
  auto self = std::static_pointer_cast<NRKeptRecordView>(shared_from_this());
  auto list = NRMoreRecordViewController::moreRecordViewController();
  list->setRecordList(moreRecordList_);
  list->setSelectorDelegate(self);
  popoverContr_ = std::make_shared<pf::ui::PopoverController>(pf::ui::NavigationController::create(list));
  popoverContr_->setPopoverContentSize(Size{300, 400});
  popoverContr_->setDelegate(std::weak_ptr<pf::ui::PopoverControllerDelegate>(self));
  // The button is a subview of mainView_, so its frame is valid as a rectangle in that view.
  popoverContr_->presentPopoverFromRect(moreButton_->frame(), mainView_, pf::ui::kPopoverArrowDirectionLeft, true);
}

// Looks the record up by reference, not by text, and ignores one that is no longer in the list.
void NRKeptRecordView::didSelectedRecord(const pf::core::ObjectRef& record) {
  auto it = std::find(moreRecordList_.begin(), moreRecordList_.end(), record);
  if (it == moreRecordList_.end()) return;
  moreRecordList_.erase(it);
  auto chip = makeChip(record, NRRecordItem::titleOf(record).value_or(""));
  // Index 0 makes the chip the first one that layoutRecordItems places, so it must be inserted
  // before that call, which also gives it its frame.
  mainView_->insertSubviewAt(chip, 0);
  chip->setSelected(true);
  deselectAllBut(chip.get());
  layoutRecordItems();
  if (popoverContr_) {
    popoverContr_->dismissPopoverAnimated(true);
    popoverContr_.reset();
  }
  // The 1 tells the delegate that the record came from the more list; a touched chip reports 0.
  if (auto d = selectorDelegate_.lock()) d->didSelectedRecord(record, 1);
}

// Called when the popover reports its dismissal; letting go of it leaves nothing for the next
// click to close.
void NRKeptRecordView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { popoverContr_.reset(); }

void NRKeptRecordView::presentGauge() {
  if (gaugeView_) gaugeView_->removeFromSuperview();
  gaugeView_ = std::make_shared<pf::ui::View>(bounds());
  gaugeView_->setBackgroundColor(pf::gfx::Color::clear());
  const unsigned margins = pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                           pf::ui::kAutoresizingFlexibleTopMargin | pf::ui::kAutoresizingFlexibleBottomMargin;
  gaugeView_->setAutoresizingMask(margins);
  auto spinner = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  const Rect b = gaugeView_->bounds();
  const Size s = spinner->frame().size;
  spinner->setFrame(Rect((b.size.width - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
  spinner->setAutoresizingMask(margins);
  spinner->startAnimating();
  gaugeView_->addSubview(spinner);
  // The gauge hangs on this view and not on mainView_, which is hidden next and would hide the
  // gauge with it.
  addSubview(gaugeView_);
  mainView_->setHidden(true);
}

// Works without a gauge too, and then just shows the chips again.
void NRKeptRecordView::dismissGauge() {
  if (gaugeView_) gaugeView_->removeFromSuperview();
  gaugeView_.reset();
  mainView_->setHidden(false);
}
