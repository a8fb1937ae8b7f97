/*
 * Draws a check box with a title and toggles it by a tap on either part. Both kinds of tap end in
 * checkboxAction, which flips hasChecked_, swaps the picture and tells the delegate the new state.
 */
#include "compose/NRCheckboxView.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Touch.h"

using pf::gfx::Rect;

std::shared_ptr<NRCheckboxView> NRCheckboxView::initWithFrame(const Rect& frame, bool hasChecked) {
  auto view = std::make_shared<NRCheckboxView>(frame);
  // Set before build so that the first picture already matches the state.
  view->hasChecked_ = hasChecked;
  view->build();
  return view;
}

NRCheckboxView::NRCheckboxView(const Rect& frame) : pf::ui::View(frame) {}
NRCheckboxView::~NRCheckboxView() = default;

void NRCheckboxView::build() {
  const double h = bounds().size.height;
  checkboxButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  // The box is centred even in a lower view: a height of 25 gives y = -1.5, so it sticks out
  // evenly above and below.
  checkboxButton_->setFrame(Rect(5, (h - 28) / 2, 28, 28));
  std::weak_ptr<NRCheckboxView> weak = std::static_pointer_cast<NRCheckboxView>(shared_from_this());
  checkboxButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto s = weak.lock()) s->checkboxAction();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(checkboxButton_);
  updateImage();
  titleLabel_ = std::make_shared<pf::ui::Label>(Rect(38, 0, bounds().size.width - 40, h));
  titleLabel_->setFont(pf::gfx::Font::systemFont(16));
  titleLabel_->setTextColor(compose::rgb(kTitleColour));
  titleLabel_->setTextAlignment(pf::gfx::TextAlignment::Left);
  titleLabel_->setBackgroundColor(pf::gfx::Color::clear());
  titleLabel_->setText(compose::localized("str_coment_and_broadcast"));
  addSubview(titleLabel_);
}

void NRCheckboxView::updateImage() {
  checkboxButton_->setImage(
      compose::image(hasChecked_ ? "comment_and_rebroadcast_checked.png" : "comment_and_rebroadcast_uncheck.png"),
      pf::ui::kControlStateNormal);
}

void NRCheckboxView::setHasChecked(bool checked) {
  // Changes the state without telling the delegate, so code can set it without causing a callback.
  hasChecked_ = checked;
  updateImage();
}

void NRCheckboxView::setTitle(const std::optional<std::string>& title) {
  // A null title keeps the current one; an empty string clears it.
  if (title) titleLabel_->setText(*title);
}

void NRCheckboxView::checkboxAction() {
  setHasChecked(!hasChecked_);
  if (auto d = delegate_.lock()) d->checkboxChecked(hasChecked_);
}

void NRCheckboxView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  // A touch ending on the title (outside the box) toggles as the box does.
  for (const auto& touch : touches) {
    const pf::gfx::Point p = touch->locationInView(this);
    // Touches on the box are left out because the button handles them itself, and toggling here
    // too would undo its change. The first fitting touch ends the loop, so two fingers toggle
    // once.
    if (pointInside(p, &event) && !checkboxButton_->frame().contains(p)) {
      checkboxAction();
      return;
    }
  }
  pf::ui::View::touchesEnded(touches, event);
}
