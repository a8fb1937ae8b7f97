#include "microgroups_ui/NRMicGroupMoreNameListCell.h"

#include <algorithm>

#include "app_shell/NRUnReadView.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

std::shared_ptr<NRMicGroupMoreNameListCell> NRMicGroupMoreNameListCell::initWithIndexRow(long,
                                                                                       const std::string& identifier) {
  auto cell = std::make_shared<NRMicGroupMoreNameListCell>(identifier);
  cell->build();
  return cell;
}

NRMicGroupMoreNameListCell::NRMicGroupMoreNameListCell(const std::string& identifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value1, identifier) {}

NRMicGroupMoreNameListCell::~NRMicGroupMoreNameListCell() = default;

void NRMicGroupMoreNameListCell::build() {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::Blue);
  const auto b = contentView()->bounds();
  label_ = std::make_shared<pf::ui::Label>(Rect(10, 0, b.size.width - 62, b.size.height));
  label_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  label_->setFont(pf::gfx::Font::boldSystemFont(18));
  label_->setBackgroundColor(pf::gfx::Color::clear());
  contentView()->addSubview(label_);
  unReadView_ = NRUnReadView::initWithFrame(Rect(b.size.width - 10, (b.size.height - 20) / 2, 52, 21));
  unReadView_->setHidden(true);
  contentView()->addSubview(unReadView_);
}

void NRMicGroupMoreNameListCell::setMicGroupMoreNameListLabelText(const std::string& text) {
  label_->setText(text);
  const double room = contentView()->bounds().size.width - 62;
  // A name that does not fit is cut; its drawn width is then below the room
  // but the badge still sits at the room's end.
  const double width = pf::gfx::sizeWithFont(text, *label_->font()).width;
  auto f = unReadView_->frame();
  f.origin.x = width < room ? width + 10 : room;
  unReadView_->setFrame(f);
}

void NRMicGroupMoreNameListCell::setUnReadCount(std::int32_t count) {
  if (count == 0) {
    unReadView_->setHidden(true);
    return;
  }
  unReadView_->setUnRead(count < 100 ? std::to_string(count) : std::string("99+"));
  unReadView_->setHidden(false);
}
