/*
 * Builds the bar above the profile form: a stretched background, a cancel button at the left, a
 * save button at the right and a centred title. A tap goes from the button straight to the
 * delegate, which tells the two apart by their tags. The owner drives the bar from outside,
 * switching a button by its tag and swapping the save caption for a spinner while a save is under
 * way. The bar keeps no record of the save itself.
 */
#include "profiles_accounts/NREditProfileTitleView.h"

#include "../common/ProfileUiSupport.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using nrprofile::localized;
using nrprofile::rgb;
using pf::gfx::Rect;

std::shared_ptr<NREditProfileTitleView> NREditProfileTitleView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NREditProfileTitleViewProtocol>& delegate) {
  auto bar = std::make_shared<NREditProfileTitleView>(frame, delegate);
  // Building waits until a shared pointer owns the bar, because build() calls shared_from_this(),
  // which throws inside a constructor.
  bar->build();
  return bar;
}

NREditProfileTitleView::NREditProfileTitleView(const Rect& frame,
                                               const std::shared_ptr<NREditProfileTitleViewProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

void NREditProfileTitleView::build() {
  const double w = frame().size.width;
  bgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, w, frame().size.height));
  if (auto bg = pf::gfx::imageNamed("edit_profile_title_bg.png")) bgImageView_->setImage(bg->stretchableImage(12, 0));
  addSubview(bgImageView_);
  auto button = [this](const char* title, Rect frame, long tag) {
    auto b = std::make_shared<pf::ui::Button>(frame);
    b->setTitle(localized(title), pf::ui::kControlStateNormal);
    b->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
    b->setTitleShadowColor(rgb(90, 90, 90), pf::ui::kControlStateNormal);
    b->titleLabel()->setShadowOffset({1, 1});
    if (auto bg = pf::gfx::imageNamed("button_bg.png")) b->setBackgroundImage(bg->stretchableImage(6, 0), pf::ui::kControlStateNormal);
    b->setShowsTouchWhenHighlighted(true);
    b->setTag(tag);
    // The handler holds the delegate weakly, so a button does not keep its receiver alive, and a
    // tap after the delegate is gone does nothing.
    std::weak_ptr<NREditProfileTitleViewProtocol> delegate = delegate_;
    b->addTarget(
        std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this())),
        [delegate](pf::ui::Control& sender, const pf::ui::Event*) {
          auto* pressed = dynamic_cast<pf::ui::Button*>(&sender);
          if (auto d = delegate.lock(); d && pressed) d->titlebarButtonClicked(*pressed);
        },
        pf::ui::kControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  cancelButton_ = button("str_edit_profile_cancel", Rect(15, 11, 64, 32), kCancelTag);
  // 79 is the button's width of 64 plus a margin of 15, so a bar 480 wide puts it at x 401 to 465.
  saveButton_ = button("str_edit_profile_save", Rect(w - 79, 11, 64, 32), kSaveTag);
  activityView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  const pf::gfx::Size size = activityView_->frame().size;
  // Centres the spinner inside the 64 by 32 save button; a spinner of 20 by 20 lands at (22, 6).
  activityView_->setFrame(Rect((64 - size.width) / 2, (32 - size.height) / 2, size.width, size.height));
  activityView_->setAlpha(0);
  saveButton_->addSubview(activityView_);
  titleLable_ = std::make_shared<pf::ui::Label>(Rect((w - 300) / 2, 14, 300, 26));
  titleLable_->setText(localized("str_edit_profile_title"));
  titleLable_->setFont(pf::gfx::Font::systemFont(20));
  titleLable_->setTextColor(rgb(69, 80, 96));
  titleLable_->setShadowColor(pf::gfx::Color::white());
  titleLable_->setShadowOffset({1, 1});
  titleLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLable_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(titleLable_);
}

// A tag that belongs to no button fails the cast and changes nothing.
void NREditProfileTitleView::enableButtons(bool enable, long tag) {
  if (auto b = std::dynamic_pointer_cast<pf::ui::Button>(viewWithTag(tag))) b->setEnabled(enable);
}

// The flag reads as "stop": false hides the caption and spins, true brings the caption back.
void NREditProfileTitleView::showModifyButtonAnimation(bool stop) {
  if (!activityView_ || !saveButton_) return;
  activityView_->setAlpha(stop ? 0 : 1);
  if (stop) {
    activityView_->stopAnimating();
  } else {
    activityView_->startAnimating();
  }
  saveButton_->titleLabel()->setHidden(!stop);
}
