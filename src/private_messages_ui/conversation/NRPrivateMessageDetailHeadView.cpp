/*
 * Builds the bar above the oldest shown message that asks for earlier ones. A button covering the
 * whole bar runs the owner's action, and the owner then reports the state through setViewIsRuning,
 * which swaps the icon for a spinner and changes the text. Pressing the button does not change the
 * state by itself.
 */
#include "private_messages_ui/NRPrivateMessageDetailHeadView.h"

#include "PmUiSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRPrivateMessageDetailHeadView> NRPrivateMessageDetailHeadView::initWithFrame(
    const Rect& frame, std::function<void()> action) {
  auto bar = std::make_shared<NRPrivateMessageDetailHeadView>(frame);
  auto background = std::make_shared<pf::ui::View>(Rect(0, 0, frame.size.width, frame.size.height));
  background->setBackgroundColor(pmui::rgb255(243, 245, 247));
  background->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  bar->addSubview(background);
  bar->button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  bar->button_->setFrame(Rect(0, 0, frame.size.width, frame.size.height));
  bar->button_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  // The bar is passed weakly as the target, so its own button does not keep it alive. An empty
  // action makes the press do nothing.
  bar->button_->addTarget(
      std::weak_ptr<const void>(bar), [action = std::move(action)](pf::ui::Control&, const pf::ui::Event*) {
        if (action) action();
      },
      pf::ui::kControlEventTouchUpInside);
  bar->addSubview(bar->button_);
  bar->icon_ = std::make_shared<pf::ui::ImageView>(Rect(185, 8, 20, 20));
  bar->icon_->setImage(pmui::image("private_msg_history_icon.png"));
  bar->addSubview(bar->icon_);
  bar->indicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  // The spinner takes the same rectangle as the icon, so just one of the two may be visible at a
  // time; it starts hidden because the bar starts idle.
  bar->indicator_->setFrame(Rect(185, 8, 20, 20));
  bar->indicator_->setHidden(true);
  bar->addSubview(bar->indicator_);
  bar->label_ = std::make_shared<pf::ui::Label>(Rect(210, 0, 150, 36));
  bar->label_->setText(pmui::localized("str_display_earlier_message"));
  bar->label_->setBackgroundColor(pf::gfx::Color::clear());
  bar->label_->setFont(pf::gfx::Font::systemFont(17));
  bar->label_->setTextColor(pmui::rgb255(144, 168, 190));
  // The label is above the button, and touches on the text have to reach the button.
  bar->label_->setUserInteractionEnabled(false);
  bar->addSubview(bar->label_);
  return bar;
}

NRPrivateMessageDetailHeadView::NRPrivateMessageDetailHeadView(const Rect& frame) : pf::ui::View(frame) {}
NRPrivateMessageDetailHeadView::~NRPrivateMessageDetailHeadView() = default;

// Can be called with the state it already has: every part is set from the argument, not toggled.
void NRPrivateMessageDetailHeadView::setViewIsRuning(bool running) {
  running_ = running;
  icon_->setHidden(running);
  indicator_->setHidden(!running);
  if (running)
    indicator_->startAnimating();
  else
    indicator_->stopAnimating();
  label_->setText(pmui::localized(running ? "str_now_loading" : "str_display_earlier_message"));
}
