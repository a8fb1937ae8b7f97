/*
 * Draws one record as a rounded chip with a centred title and swaps between a normal and a
 * selected background. Two static helpers turn a record into the text to show and the text to
 * compare. A touch selects the chip and then informs the delegate, which is left to clear the
 * other chips.
 */
#include "discovery_ui/NRRecordItem.h"

#include <cmath>

#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {
Color rgb(int r, int g, int b) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }
}  // namespace

NRRecordItemSelectorDelegage::~NRRecordItemSelectorDelegage() = default;

// The text to show: a topic "cats" becomes "#cats#", and missing text counts as empty. Nothing is
// returned for a null record or one of another type, which tells callers to skip it.
std::optional<std::string> NRRecordItem::titleOf(const pf::core::ObjectRef& record) {
  if (auto kept = std::dynamic_pointer_cast<NRDataKeptRecordInf>(record)) return kept->keyword().value_or("");
  if (auto topic = std::dynamic_pointer_cast<NRDataTopic>(record)) return std::string("#").append(topic->text().value_or("")).append("#");
  return std::nullopt;
}

// The text to compare: no "#" marks, and missing text stays missing, so it does not match an empty
// string.
std::optional<std::string> NRRecordItem::bareTextOf(const pf::core::ObjectRef& record) {
  if (auto kept = std::dynamic_pointer_cast<NRDataKeptRecordInf>(record)) return kept->keyword();
  if (auto topic = std::dynamic_pointer_cast<NRDataTopic>(record)) return topic->text();
  return std::nullopt;
}

std::shared_ptr<NRRecordItem> NRRecordItem::initWithFrame(const Rect& frame) {
  auto item = std::make_shared<NRRecordItem>(frame);
  item->build();
  return item;
}

NRRecordItem::NRRecordItem(const Rect& frame) : pf::ui::View(frame) {}

NRRecordItem::~NRRecordItem() = default;

void NRRecordItem::build() {
  normalBgView_ = std::make_shared<pf::ui::View>(bounds());
  normalBgView_->setBackgroundColor(rgb(232, 237, 241));
  selectedBgView_ = std::make_shared<pf::ui::View>(bounds());
  selectedBgView_->setBackgroundColor(rgb(88, 163, 218));
  // The backgrounds ignore touches so that these reach the chip itself and its touchesEnded.
  for (auto* bg : {&normalBgView_, &selectedBgView_}) {
    (*bg)->layer()->setCornerRadius(2);
    (*bg)->setClipsToBounds(true);
    (*bg)->setUserInteractionEnabled(false);
  }
  // Just one background is attached at a time; the selected one waits outside the view until
  // setSelected needs it.
  insertSubviewAt(normalBgView_, 0);
  titleLabel_ = std::make_shared<pf::ui::Label>();
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  titleLabel_->setFont(pf::gfx::Font::systemFont(17));
  titleLabel_->setTextColor(rgb(115, 122, 130));
  addSubview(titleLabel_);
}

void NRRecordItem::setSelected(bool selected) {
  selected_ = selected;
  auto& show = selected ? selectedBgView_ : normalBgView_;
  auto& hide = selected ? normalBgView_ : selectedBgView_;
  hide->removeFromSuperview();
  // Index 0 keeps the background behind the title, and the check avoids inserting it again when
  // the state has not changed.
  if (show->superview().get() != this) insertSubviewAt(show, 0);
  titleLabel_->setTextColor(selected ? Color::white() : rgb(115, 122, 130));
}

void NRRecordItem::setTitleEdgeInsets(const pf::gfx::EdgeInsets& insets) {
  titleEdgeInsets_ = insets;
  setNeedsLayout();
}

void NRRecordItem::layoutSubviews() {
  pf::ui::View::layoutSubviews();
  const Rect b = bounds();
  normalBgView_->setFrame(b);
  // Both backgrounds are sized, including the detached one, so a later swap needs no new layout.
  selectedBgView_->setFrame(b);
  // The insets limit the width of the title but do not shift it. With a chip width of 134 and
  // insets of 16 and 18 there is room for 100, and a text 60 wide starts at (134 - 60) / 2 = 37.
  const double room = b.size.width - titleEdgeInsets_.left - titleEdgeInsets_.right;
  pf::gfx::Size text = pf::gfx::sizeWithFont(titleLabel_->text(), *titleLabel_->font(), {room, b.size.height},
                                             pf::gfx::LineBreakMode::TruncateMiddle);
  // A chip with an empty frame gives a room below zero, -34 with those insets, which must not
  // become a negative width.
  text.width = std::min(text.width, std::max(0.0, room));
  titleLabel_->setFrame(Rect(std::trunc((b.size.width - text.width) / 2), std::trunc((b.size.height - text.height) / 2),
                             text.width, text.height));
}

void NRRecordItem::touchesEnded(const pf::ui::TouchSet&, const pf::ui::Event&) {
  auto d = selectorDelegate_.lock();
  // With no delegate the touch changes nothing, as nobody would clear the chip selected before.
  if (!d) return;
  setSelected(true);
  d->didRecordItemSelected(*this);
}
