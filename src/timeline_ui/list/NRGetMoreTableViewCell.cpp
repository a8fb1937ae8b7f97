/*
 * Builds the table row that offers to fetch more entries and, while a fetch runs, shows a loading
 * text beside a spinning indicator. The factory constructs the cell with its frame and then has
 * build create the label and the indicator. The setters use both without a null check, so a cell
 * has to come through the factory before its run state, colour or theme is changed.
 */
#include "timeline_ui/NRGetMoreTableViewCell.h"

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"
#include "settings_diagnostics/NRThemeManager.h"

using pf::gfx::Rect;

namespace {
std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
}  // namespace

std::shared_ptr<NRGetMoreTableViewCell> NRGetMoreTableViewCell::initWithStyle(const Rect& frame,
                                                                              const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRGetMoreTableViewCell>(frame, reuseIdentifier);
  cell->build();
  return cell;
}

NRGetMoreTableViewCell::NRGetMoreTableViewCell(const Rect& frame, const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Default, reuseIdentifier) {
  setFrame(frame);
}

NRGetMoreTableViewCell::~NRGetMoreTableViewCell() = default;

// Needs the frame set by the constructor, because the label's size and the indicator's place are
// worked out from it.
void NRGetMoreTableViewCell::build() {
  const Rect f = frame();
  label_ = std::make_shared<pf::ui::Label>(Rect(0, 0, f.size.width, f.size.height));
  label_->setFont(pf::gfx::Font::systemFont(16));
  label_->setBackgroundColor(pf::gfx::Color::clear());
  label_->setTextAlignment(pf::gfx::TextAlignment::Center);
  label_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  label_->setText(text(kGetMoreText));
  label_->setTextColor(NRUtils::colorWithRGB(0x708798));
  contentView()->addSubview(label_);
  // Theme index 3 starts with the white indicator, any other index with the gray one.
  const bool white = NRThemeManager::sharedInstance()->_currentThemeIndex() == 3;
  activity_ = std::make_shared<pf::ui::ActivityIndicatorView>(white ? pf::ui::ActivityIndicatorViewStyle::White
                                                                    : pf::ui::ActivityIndicatorViewStyle::Gray);
  // Placed left of the centred text: in a cell 320 wide, x is 320 / 2 - 50 = 110, so it covers 110
  // to 128. The two flexible margins let it move with the middle when the width changes.
  activity_->setFrame(Rect(f.size.width / 2 - 50, 13, 18, 18));
  activity_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin);
  activity_->setBackgroundColor(pf::gfx::Color::clear());
  contentView()->addSubview(activity_);
  contentView()->setBackgroundColor(pf::gfx::Color::clear());
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
}

void NRGetMoreTableViewCell::setIsRun(bool run) {
  if (run) {
    activity_->startAnimating();
    label_->setText(text(kLoadingText));
  } else {
    activity_->stopAnimating();
    label_->setText(text(kGetMoreText));
  }
  isRun_ = run;
}

void NRGetMoreTableViewCell::setLabelColor(pf::gfx::Color color) { label_->setTextColor(color); }

// Takes its own numbering, not the theme index that build reads: 0 is gray, 1 is white, and
// another value leaves the indicator as it was.
void NRGetMoreTableViewCell::setThemeStyle(int style) {
  if (style == 0) activity_->setActivityIndicatorViewStyle(pf::ui::ActivityIndicatorViewStyle::Gray);
  if (style == 1) activity_->setActivityIndicatorViewStyle(pf::ui::ActivityIndicatorViewStyle::White);
}
