/*
 * One label on the group wall: it sizes itself to the group's name, holds a name button and
 * reports a touch to its delegate. initGroupNameItem is the way to build it, since the record must
 * be stored before the button reads its title, and the button must exist before setIsSelected
 * styles it.
 */
#include "microgroups_ui/NRMicroGroupNameItem.h"

#include <algorithm>

#include "foundation/GroupRecords.h"
#include "microgroups_ui/NRMicroGroupNameButton.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"

NRMicroGroupNameItemDelegate::~NRMicroGroupNameItemDelegate() = default;

std::shared_ptr<NRMicroGroupNameItem> NRMicroGroupNameItem::initGroupNameItem(
    const std::shared_ptr<NRDataWQSmpInf>& record) {
  auto item = std::make_shared<NRMicroGroupNameItem>();
  item->groupInfo_ = record;
  item->setBackgroundColor(pf::gfx::Color::clear());
  const auto size = calculateGroupNameButtonSize(record ? record->wqName() : std::nullopt);
  item->setFrame(pf::gfx::Rect(0, 0, size.width, size.height));
  item->initGroupNameButton(pf::gfx::Rect(0, 0, size.width, size.height));
  item->setIsSelected(false);
  return item;
}

NRMicroGroupNameItem::NRMicroGroupNameItem() = default;
NRMicroGroupNameItem::~NRMicroGroupNameItem() = default;

// Adds 12 of margin on both sides and caps the result: a text 60 wide gives 84 if kMaxWidth allows
// it, and a missing name gives just the 24 of margin.
pf::gfx::Size NRMicroGroupNameItem::calculateGroupNameButtonSize(const std::optional<std::string>& name) {
  const double w = name ? pf::gfx::sizeWithFont(*name, *pf::gfx::Font::systemFont(18)).width : 0;
  return {std::min(w + 24, kMaxWidth), kHeight};
}

void NRMicroGroupNameItem::initGroupNameButton(const pf::gfx::Rect& rect) {
  // An earlier button is taken off first, so a second call does not stack two.
  if (groupNameButton_) groupNameButton_->removeFromSuperview();
  groupNameButton_ = NRMicroGroupNameButton::initWithFrame(
      rect, pf::gfx::Rect(0, 0, rect.size.width, rect.size.height), pf::gfx::Rect(12, 10, rect.size.width - 24, 18));
  groupNameButton_->setTitle(groupInfo_ ? groupInfo_->wqName() : std::nullopt, pf::ui::kControlStateNormal);
  groupNameButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
  // Names cut by the width cap lose their middle and keep both ends.
  groupNameButton_->titleLabel()->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  std::weak_ptr<NRMicroGroupNameItem> weak = std::static_pointer_cast<NRMicroGroupNameItem>(shared_from_this());
  // Reacts when the finger goes down, not when it lifts. The handler holds the item weakly, which
  // avoids an ownership cycle between item and button.
  groupNameButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto item = weak.lock()) item->groupNameButtonClicked();
      },
      pf::ui::kControlEventTouchDown);
  addSubview(groupNameButton_);
}

void NRMicroGroupNameItem::setIsSelected(bool selected) {
  isSelected_ = selected;
  groupNameButton_->changeStates(selected);
}

// The item does not mark itself selected; that is left to whoever calls setIsSelected.
void NRMicroGroupNameItem::groupNameButtonClicked() {
  if (auto d = delegate_.lock()) d->changeCurrentGroup(*this);
}
