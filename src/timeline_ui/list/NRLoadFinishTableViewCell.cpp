/*
 * Builds a plain footer row that holds one centred line of light gray text. The factory constructs
 * the cell and then calls build, which makes the label; the text and colour setters use that label
 * unchecked, so they may be called only on a cell from the factory.
 */
#include "timeline_ui/NRLoadFinishTableViewCell.h"

#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRLoadFinishTableViewCell> NRLoadFinishTableViewCell::initWithStyle(const Rect& frame,
                                                                                    const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRLoadFinishTableViewCell>(frame, reuseIdentifier);
  cell->build();
  return cell;
}

NRLoadFinishTableViewCell::NRLoadFinishTableViewCell(const Rect& frame, const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setFrame(frame);
}

NRLoadFinishTableViewCell::~NRLoadFinishTableViewCell() = default;

// Leaves the label without text, so the row stays blank until setText is called. The frame must be
// set by now, since the label takes its final width from it.
void NRLoadFinishTableViewCell::build() {
  label_ = std::make_shared<pf::ui::Label>(Rect(0, 15, 320, 26));
  label_->setFont(pf::gfx::Font::systemFont(16));
  label_->setBackgroundColor(pf::gfx::Color::clear());
  label_->setTextAlignment(pf::gfx::TextAlignment::Center);
  label_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  label_->setTextColor(pf::gfx::Color::rgba(195 / 255.0, 195 / 255.0, 195 / 255.0, 1));
  // The label spans the footer (it grows with the cell from its 320 points).
  label_->setFrame(Rect(0, 15, frame().size.width, 26));
  contentView()->addSubview(label_);
  contentView()->setBackgroundColor(pf::gfx::Color::clear());
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
}

void NRLoadFinishTableViewCell::setText(const std::string& text) { label_->setText(text); }

void NRLoadFinishTableViewCell::setLabelColor(pf::gfx::Color color) { label_->setTextColor(color); }

// Colours the content view that build made clear, not the cell itself; an empty value is passed on
// as it is.
void NRLoadFinishTableViewCell::setBackgroundColor(std::optional<pf::gfx::Color> color) {
  contentView()->setBackgroundColor(color);
}
