/*
 * Stacks the title bar over the brief form and turns their events into save, cancel and
 * head-picture calls on its own delegate. It is itself the delegate of both children, so it has to
 * be owned by a shared pointer before build() runs.
 */
#include "profiles_accounts/NREditProfileWrapView.h"

#include "pf/ui/Button.h"

using pf::gfx::Rect;

std::shared_ptr<NREditProfileWrapView> NREditProfileWrapView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NREditProfileWrapViewProtocol>& delegate) {
  auto panel = std::make_shared<NREditProfileWrapView>(frame, delegate);
  panel->build();
  return panel;
}

NREditProfileWrapView::NREditProfileWrapView(const Rect& frame,
                                             const std::shared_ptr<NREditProfileWrapViewProtocol>& delegate)
    : pf::ui::View(frame), delegate_(delegate) {}

void NREditProfileWrapView::build() {
  auto self = std::static_pointer_cast<NREditProfileWrapView>(shared_from_this());
  const double w = frame().size.width;
  titleView_ = NREditProfileTitleView::initWithFrame(Rect(0, 0, w, 51), self);
  // Starts at 51, where the title bar ends, and reaches down to 276.
  briefView_ = NREditProfileBriefView::initWithFrame(Rect(0, 51, w, 225), self);
  addSubview(titleView_);
  addSubview(briefView_);
}

void NREditProfileWrapView::titlebarButtonClicked(pf::ui::Button& button) {
  // The keyboard goes down before the delegate is looked up, so this happens even when nobody is
  // left to answer the tap.
  briefView_->hideKeyboard();
  auto d = delegate_.lock();
  if (!d) return;
  if (button.tag() == NREditProfileTitleView::kSaveTag) d->onSave();
  if (button.tag() == NREditProfileTitleView::kCancelTag) d->onCancel();
}

void NREditProfileWrapView::onHeadImageClicked() {
  if (auto d = delegate_.lock()) d->onHeadClicked();
}
