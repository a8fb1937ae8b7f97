/*
 * Builds the bar that deletes chosen messages: a stretched background, a centred button and a
 * label that shows how many are chosen. The owner reports the count through setNumber, which also
 * decides whether the button can be pressed. Touches move a small status value that the owner
 * reads, and a completed press runs the owner's action.
 */
#include "private_messages_ui/NRPrivateMessageDeleteBtnView.h"

#include <cmath>

#include "PmUiSupport.h"
#include "pf/core/Format.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRPrivateMessageDeleteBtnView> NRPrivateMessageDeleteBtnView::initWithFrame(
    const Rect& frame, std::function<void()> action) {
  auto bar = std::make_shared<NRPrivateMessageDeleteBtnView>(frame);
  const double w = frame.size.width, h = frame.size.height;
  bar->background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, w, h));
  bar->background_->setImage(pmui::stretchable("t_pelto_letter_content_write_bg.png", 9, 0));
  bar->background_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight | pf::ui::kAutoresizingFlexibleWidth);
  bar->addSubview(bar->background_);
  bar->button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  // The button keeps its size and is centred in the frame given: in a bar 68 high its top is at
  // (68 - 39) / 2 = 14.5.
  bar->button_->setFrame(Rect((w - 446) / 2, (h - 39) / 2, 446, 39));
  bar->button_->setBackgroundImage(pmui::image("t_pelto_letter_content_del_bt_default.png"), pf::ui::kControlStateNormal);
  bar->button_->setBackgroundImage(pmui::image("t_pelto_letter_content_del_bt_pressed.png"),
                                   pf::ui::kControlStateHighlighted);
  bar->button_->setEnabled(false);
  std::weak_ptr<NRPrivateMessageDeleteBtnView> weak = bar;
  // Status 1 means a finger is down on the button. Release outside or a cancelled touch sets 3
  // below, but a completed press runs just the action, so the action has to set the status back
  // itself.
  bar->button_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) b->buttonStatus_ = 1;
      },
      pf::ui::kControlEventTouchDown);
  bar->button_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) b->buttonStatus_ = 3;
      },
      pf::ui::kControlEventTouchUpOutside | pf::ui::kControlEventTouchCancel);
  bar->button_->addTarget(
      weak, [action = std::move(action)](pf::ui::Control&, const pf::ui::Event*) {
        if (action) action();
      },
      pf::ui::kControlEventTouchUpInside);
  bar->addSubview(bar->button_);
  const std::string text = pmui::localized("PrivateMessage_delete");
  auto font = pf::gfx::Font::systemFont(20);
  const auto size = pf::gfx::sizeWithFont(text, *font, {1000, 100}, pf::gfx::LineBreakMode::Clip);
  // The width is measured without a count, and setNumber does not resize the label; the extra 100
  // leaves room for a suffix such as "(12)".
  bar->label_ = std::make_shared<pf::ui::Label>(Rect(240, (h - 20) / 2, std::ceil(size.width) + 100, std::ceil(size.height)));
  bar->label_->setFont(font);
  bar->label_->setTextColor(pf::gfx::Color::white());
  bar->label_->setBackgroundColor(pf::gfx::Color::clear());
  bar->label_->setText(text);
  // The label lies over the button, so it must let touches through to it.
  bar->label_->setUserInteractionEnabled(false);
  bar->addSubview(bar->label_);
  return bar;
}

NRPrivateMessageDeleteBtnView::NRPrivateMessageDeleteBtnView(const Rect& frame) : pf::ui::View(frame) {}
NRPrivateMessageDeleteBtnView::~NRPrivateMessageDeleteBtnView() = default;

// A count of 0 or less shows the plain text and disables the button; 3 appends "(3)" and enables
// it.
void NRPrivateMessageDeleteBtnView::setNumber(int count) {
  const std::string text = pmui::localized("PrivateMessage_delete");
  if (count < 1) {
    label_->setText(text);
    button_->setEnabled(false);
    return;
  }
  label_->setText(text + "(" + std::to_string(count) + ")");
  button_->setEnabled(true);
}
