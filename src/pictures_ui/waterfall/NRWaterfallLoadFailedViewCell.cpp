/*
 * Waterfall cell that shows a single centred message in place of content, for an empty list or a
 * failed load.
 */
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"

#include "pf/core/Bundle.h"
#include "pf/ui/Label.h"

std::shared_ptr<NRWaterfallLoadFailedViewCell> NRWaterfallLoadFailedViewCell::create(std::string reuseIdentifier) {
  auto cell = std::make_shared<NRWaterfallLoadFailedViewCell>(std::move(reuseIdentifier));
  // The label joins the cell only here, so a cell built through the constructor alone shows no
  // message.
  cell->addSubview(cell->errorLable_);
  return cell;
}

NRWaterfallLoadFailedViewCell::NRWaterfallLoadFailedViewCell(std::string reuseIdentifier)
    : NRWaterfallViewCell(std::move(reuseIdentifier)) {
  errorLable_ = std::make_shared<pf::ui::Label>(pf::gfx::Rect{});
  errorLable_->setBackgroundColor(std::nullopt);
  errorLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  setBackgroundColor(std::nullopt);
}

NRWaterfallLoadFailedViewCell::~NRWaterfallLoadFailedViewCell() = default;

void NRWaterfallLoadFailedViewCell::setStyle(int style) {
  static constexpr const char* kMessages[] = {"no_broadcast_yet", "no_album_yet", "Load fail"};
  // The style is an index into kMessages; a value outside 0 to 2 leaves the current text as it is.
  if (style < 0 || style > 2) return;
  errorLable_->setText(pf::core::Bundle::mainBundle()->localizedStringForKey(kMessages[style]));
}

// The label starts with an empty frame and gets its size here.
void NRWaterfallLoadFailedViewCell::layoutSubviews() { errorLable_->setFrame(bounds()); }
