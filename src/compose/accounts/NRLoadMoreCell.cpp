/*
 * Shows a status row at the end of a list: a centred text, or a spinner with text beside it,
 * chosen by a style number. setStyle just stores the number and asks for layout. The text, the
 * frames and whether a spinner exists are settled in the layout pass, so a new style becomes
 * visible there.
 */
#include "compose/NRLoadMoreCell.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRLoadMoreCell> NRLoadMoreCell::initWithReuseIdentifier(const std::string& reuseIdentifier, int style) {
  auto cell = std::make_shared<NRLoadMoreCell>(reuseIdentifier);
  cell->build(style);
  return cell;
}

NRLoadMoreCell::NRLoadMoreCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Default, reuseIdentifier) {}
NRLoadMoreCell::~NRLoadMoreCell() = default;

void NRLoadMoreCell::build(int style) {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  backgroundView_ = std::make_shared<pf::ui::View>();
  backgroundView_->setBackgroundColor(compose::rgb(0xF8F8F8));
  addSubview(backgroundView_);
  textLabel_ = std::make_shared<pf::ui::Label>();
  textLabel_->setFont(pf::gfx::Font::systemFont(18));
  textLabel_->setTextColor(compose::rgb(0x0B72AB));
  textLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(textLabel_);
  if (style == 2) {
    indicatorView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
    addSubview(indicatorView_);
  }
  style_ = style;
}

void NRLoadMoreCell::setStyle(int style) {
  style_ = style;
  setNeedsLayout();
}

void NRLoadMoreCell::layoutSubviews() {
  pf::ui::TableViewCell::layoutSubviews();
  layoutSubviewsWithStyle(style_);
}

void NRLoadMoreCell::layoutSubviewsWithStyle(int style) {
  const Rect b = bounds();
  // Shared by the styles without a spinner. The spinner is dropped rather than hidden, so a later
  // change to style 2 creates a new one.
  auto plain = [&](const char* key) {
    if (indicatorView_) {
      indicatorView_->removeFromSuperview();
      indicatorView_.reset();
    }
    textLabel_->setFrame(b);
    textLabel_->setText(compose::localized(key));
    textLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  };
  switch (style) {
    case 0:
      plain("Load finish");
      break;
    case 1:
      plain("Load fail");
      break;
    case 3:
      plain("search_no_result");
      break;
    case 2: {
      // The cell may have been built with another style, or plain may have removed the spinner
      // since.
      if (!indicatorView_) {
        indicatorView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
        addSubview(indicatorView_);
      }
      const auto size = indicatorView_->frame().size;
      // Centres the spinner vertically: one of 20 by 20 in a row 60 high gets y = (60 - 20) / 2 =
      // 20, and the label then starts at 80 + 20 + 10 = 110.
      indicatorView_->setFrame(Rect(80, (b.size.height - size.height) / 2, size.width, size.height));
      indicatorView_->startAnimating();
      textLabel_->setFrame(Rect(indicatorView_->frame().maxX() + 10, 0, 150, b.size.height));
      textLabel_->setText(compose::localized("search_load_data"));
      textLabel_->setTextAlignment(pf::gfx::TextAlignment::Left);
      break;
    }
    // An unknown style keeps the label's last text and frame; just the background below follows
    // the new bounds.
    default:
      break;
  }
  backgroundView_->setFrame(b);
  // This background is an ordinary subview, so it has to stay at the back or it would cover the
  // label and the spinner.
  sendSubviewToBack(backgroundView_);
}
