/*
 * A table row that shows one word of the search list with a small delete button at its right. The
 * view that owns the table gives it a row index, a delegate and a word each time the row is shown,
 * and a touch on the button goes back to that delegate together with the word on the label. Cells
 * have to be made through initWithIndexRow, because the label and button exist only after build().
 */
#include "discovery_ui/NRSearchHistoryDetailCell.h"

#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

NRSearchHistoryDeleteDelegate::~NRSearchHistoryDeleteDelegate() = default;

std::shared_ptr<NRSearchHistoryDetailCell> NRSearchHistoryDetailCell::initWithIndexRow(long row,
                                                                                     const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRSearchHistoryDetailCell>(row, reuseIdentifier);
  // build() calls shared_from_this(), which needs a shared_ptr that already owns the cell, so it
  // cannot run in the constructor.
  cell->build();
  return cell;
}

NRSearchHistoryDetailCell::NRSearchHistoryDetailCell(long row, const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value1, reuseIdentifier), rowIndex_(row) {}

NRSearchHistoryDetailCell::~NRSearchHistoryDetailCell() = default;

void NRSearchHistoryDetailCell::build() {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
  // A new cell may have no height yet, so 44 stands in. The button then starts at (44 - 30) / 2 =
  // 7, and layoutSubviews() places it again for the real height.
  const double h = contentView()->bounds().size.height > 0 ? contentView()->bounds().size.height : 44;
  label_ = std::make_shared<pf::ui::Label>(Rect(10, 0, 430, h));
  label_->setFont(pf::gfx::Font::boldSystemFont(16));
  label_->setBackgroundColor(pf::gfx::Color::clear());
  contentView()->addSubview(label_);
  deleteBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  deleteBtn_->setFrame(Rect(430, (h - 30) / 2, 30, 30));
  deleteBtn_->setBackgroundImage(pf::gfx::imageNamed("t_pelto_write_textbox_icon_close.png"), pf::ui::kControlStateNormal);
  deleteBtn_->setShowsTouchWhenHighlighted(true);
  // The button belongs to the cell, so a strong pointer in its handler would keep the cell alive
  // through itself.
  std::weak_ptr<NRSearchHistoryDetailCell> weak = std::static_pointer_cast<NRSearchHistoryDetailCell>(shared_from_this());
  deleteBtn_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto cell = weak.lock()) cell->deleteHistoryAction();
      },
      pf::ui::kControlEventTouchUpInside);
  contentView()->addSubview(deleteBtn_);
}

void NRSearchHistoryDetailCell::setWord(const std::string& word, bool typed) {
  label_->setText(word);
  label_->setTextColor(typed ? pf::gfx::Color::rgba(0, 122 / 255.0, 1, 1) : pf::gfx::Color::black());
  // The typed word is not a stored one, so its row offers nothing to delete.
  deleteBtn_->setHidden(typed);
}

void NRSearchHistoryDetailCell::deleteHistoryAction() {
  // The word goes along with the index because the index can be out of date once other rows are
  // gone. With no delegate left the touch does nothing.
  if (auto d = delegate_.lock()) d->deleteSearchHistoryByIndex(rowIndex_, label_->text());
}

void NRSearchHistoryDetailCell::layoutSubviews() {
  pf::ui::TableViewCell::layoutSubviews();
  const double h = contentView()->bounds().size.height;
  label_->setFrame(Rect(10, 0, 430, h));
  deleteBtn_->setFrame(Rect(430, (h - 30) / 2, 30, 30));
}
