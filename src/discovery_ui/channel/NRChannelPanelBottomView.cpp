/*
 * Draws the bar with the arrow that folds and unfolds the channel panel, and remembers which way
 * the arrow points. A tap flips the direction through setIsArrowUp, which keeps state, image and
 * delegate in step.
 */
#include "discovery_ui/NRChannelPanelBottomView.h"

#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

NRChannelPanelBottomViewDelegate::~NRChannelPanelBottomViewDelegate() = default;

NRChannelPanelBottomView::NRChannelPanelBottomView(const Rect& frame) : pf::ui::View(frame) {}

NRChannelPanelBottomView::~NRChannelPanelBottomView() = default;

std::shared_ptr<NRChannelPanelBottomView> NRChannelPanelBottomView::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRChannelPanelBottomView>(frame);
  bar->setBackgroundColor(pf::gfx::Color::clear());
  const Rect bounds(0, 0, frame.size.width, frame.size.height);
  bar->button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  bar->button_->setFrame(bounds);
  bar->button_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  std::weak_ptr<NRChannelPanelBottomView> weak = bar;
  bar->button_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) b->OnButtonTouched();
      },
      pf::ui::kControlEventTouchUpInside);
  bar->addSubview(bar->button_);
  bar->backgroundView_ = std::make_shared<pf::ui::ImageView>(bounds);
  bar->backgroundView_->setImage(pf::gfx::imageNamed(kBarImage));
  // The image lies over the button and covers it, so it has to let touches through or
  // OnButtonTouched would not run.
  bar->backgroundView_->setUserInteractionEnabled(false);
  bar->backgroundView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  bar->addSubview(bar->backgroundView_);
  // Centred: a bar 480 wide puts the arrow at x 223. The flexible margins on both sides keep it
  // centred when the width changes.
  bar->arrowImageView_ = std::make_shared<pf::ui::ImageView>(Rect((frame.size.width - 34) / 2, 9, 34, 11));
  bar->arrowImageView_->setImage(pf::gfx::imageNamed(kArrowDownImage));
  bar->arrowImageView_->setUserInteractionEnabled(false);
  bar->arrowImageView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin |
                                            pf::ui::kAutoresizingFlexibleRightMargin);
  bar->addSubview(bar->arrowImageView_);
  return bar;
}

// State and image change before the delegate is called. The call is made even when the direction
// stays the same, so the delegate has to cope with repeats.
void NRChannelPanelBottomView::setIsArrowUp(bool up) {
  isArrowUp_ = up;
  arrowImageView_->setImage(pf::gfx::imageNamed(up ? kArrowUpImage : kArrowDownImage));
  if (auto d = delegate()) d->arrowDirectionDidChange(up);
}

void NRChannelPanelBottomView::OnButtonTouched() { setIsArrowUp(!isArrowUp_); }
