/*
 * Shows a status row of a picture list, saying that loading goes on, has finished or has failed.
 * styleForList turns the list's state into a style and setStyle applies it, adding or removing the
 * spinner and moving the label to suit. When the row comes on screen in the loading style,
 * cameOnScreen asks for the next load.
 */
#include "pictures_ui/NRPictureFlowMoreCell.h"

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
constexpr double kSpinnerX = 49;
using pf::core::localized;
}  // namespace

std::shared_ptr<NRPictureFlowMoreCell> NRPictureFlowMoreCell::create(std::string reuseIdentifier, int style) {
  auto cell = std::make_shared<NRPictureFlowMoreCell>(std::move(reuseIdentifier));
  cell->setUp(style);
  return cell;
}

NRPictureFlowMoreCell::NRPictureFlowMoreCell(std::string reuseIdentifier)
    : NRWaterfallViewCell(std::move(reuseIdentifier)) {}

void NRPictureFlowMoreCell::setUp(int style) {
  backgroundView_ = std::make_shared<pf::ui::View>(Rect(7.5, 14, 236, 57));
  backgroundView_->setBackgroundColor(pf::gfx::Color{1, 1, 1, 1});
  backgroundView_->layer()->setBorderWidth(1);
  backgroundView_->layer()->setBorderColor(NRUtils::colorWithRGB(0xCECECE));
  addSubview(backgroundView_);
  // One point wider than the card on both sides and one lower, so that from behind it a thin edge
  // shows left, right and below: the card spans 7.5 to 243.5, this 6.5 to 244.5.
  maskView_ = std::make_shared<pf::ui::View>(Rect(6.5, 15, 238, 57));
  maskView_->setBackgroundColor(NRUtils::colorWithRGB(0xDFDFDF));
  addSubview(maskView_);
  sendSubviewToBack(maskView_);
  textLabel_ = std::make_shared<pf::ui::Label>(Rect{});
  textLabel_->setFont(pf::gfx::Font::systemFont(18));
  textLabel_->setTextColor(pf::gfx::Color{0, 0, 0, 1});
  textLabel_->setBackgroundColor(std::nullopt);
  if (style == kStyleFinished) {
    showCentredText("Load finish");
    backgroundView_->addSubview(textLabel_);
  } else if (style == kStyleLoading) {
    makeSpinner();
    // Needs the spinner made first, since the text starts after its width.
    showLoadingText();
    backgroundView_->addSubview(textLabel_);
  }
  setFrame(Rect(0, 0, 256, kCellHeight));
}

NRPictureFlowMoreCell::~NRPictureFlowMoreCell() = default;

void NRPictureFlowMoreCell::makeSpinner() {
  indicatorView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  const Rect f = indicatorView_->frame();
  indicatorView_->setFrame(
      Rect(kSpinnerX, (backgroundView_->bounds().height() - f.height()) / 2, f.width(), f.height()));
  backgroundView_->addSubview(indicatorView_);
}

void NRPictureFlowMoreCell::showCentredText(const char* key) {
  textLabel_->setFrame(backgroundView_->bounds());
  textLabel_->setText(localized(key));
  textLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
}

void NRPictureFlowMoreCell::showLoadingText() {
  const double spinnerWidth = indicatorView_ ? indicatorView_->frame().width() : 0;
  // A 20 wide spinner puts the text at 49 + 20 + 10 = 79.
  textLabel_->setFrame(Rect(kSpinnerX + spinnerWidth + 10, 0, 150, backgroundView_->bounds().height()));
  textLabel_->setText(localized("search_load_data"));
  textLabel_->setTextAlignment(pf::gfx::TextAlignment::Left);
}

int NRPictureFlowMoreCell::styleForList(bool loadFailed, bool canLoadMore) {
  // Failure wins, even if more could be loaded.
  if (loadFailed) return kStyleFailed;
  return canLoadMore ? kStyleLoading : kStyleFinished;
}

void NRPictureFlowMoreCell::cameOnScreen(bool isLoading, const std::function<void()>& loadNext) {
  // isLoading keeps a row that reappears from starting a second load. loadNext is called
  // unchecked, so it must hold a function.
  if (style_ != kStyleLoading || isLoading) return;
  if (indicatorView_) indicatorView_->startAnimating();
  loadNext();
}

void NRPictureFlowMoreCell::leftScreen() {
  if (style_ == kStyleLoading && indicatorView_) indicatorView_->stopAnimating();
}

void NRPictureFlowMoreCell::setStyle(int style) {
  style_ = style;
  if (style == kStyleFinished || style == kStyleFailed) {
    if (indicatorView_) {
      indicatorView_->removeFromSuperview();
      indicatorView_.reset();
    }
    showCentredText(style == kStyleFinished ? "Load finish" : "Load fail");
  } else if (style == kStyleLoading) {
    if (!indicatorView_) makeSpinner();
    indicatorView_->startAnimating();
    showLoadingText();
  } else {
    // An unknown style is recorded but leaves the row looking as it did.
    return;
  }
  // setUp adds the label for two styles only; otherwise it joins the card here.
  if (!textLabel_->superview()) backgroundView_->addSubview(textLabel_);
}
