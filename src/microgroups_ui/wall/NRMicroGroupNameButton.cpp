/*
 * A button for a group name that swaps its background images and title colours between a selected
 * and an unselected look and can carry an unread badge. It has to come from initWithFrame, because
 * the constructor leaves the badge view unset and the badge methods use it without a check.
 */
#include "microgroups_ui/NRMicroGroupNameButton.h"

#include "app_shell/NRUnReadView.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/UiTypes.h"

namespace {

// The caps of 34 and 20 keep their size while the rest stretches, so one image fits names of
// different width. A missing image gives null, meaning no background.
std::shared_ptr<const pf::gfx::Image> stretched(const char* name) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->stretchableImage(34, 20) : nullptr;
}

}  // namespace

std::shared_ptr<NRMicroGroupNameButton> NRMicroGroupNameButton::initWithFrame(const pf::gfx::Rect& frame,
                                                                             const pf::gfx::Rect& iconFrame,
                                                                             const pf::gfx::Rect& textFrame) {
  auto button = std::make_shared<NRMicroGroupNameButton>(frame, iconFrame, textFrame);
  button->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // Starts 6 above the icon frame, so with an icon at y 0 it sticks out over the top edge. It is
  // not attached until setUnRead gets a text.
  button->unReadView_ = NRUnReadView::initWithFrame(pf::gfx::Rect(5, iconFrame.origin.y - 6, 52, 20));
  button->unReadView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  return button;
}

NRMicroGroupNameButton::NRMicroGroupNameButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                               const pf::gfx::Rect& textFrame)
    : pf::ui::Button(frame), iconGap_(iconFrame), textGap_(textFrame) {}

NRMicroGroupNameButton::~NRMicroGroupNameButton() = default;

void NRMicroGroupNameButton::changeStates(bool selected) {
  if (selected) {
    setBackgroundImage(stretched(kSelectedImage), pf::ui::kControlStateNormal);
    // Clears the pressed image that an earlier unselected state may have left.
    setBackgroundImage(nullptr, pf::ui::kControlStateHighlighted);
    setTitleColor(pf::gfx::Color::white(), pf::ui::kControlStateNormal);
    setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateHighlighted);
  } else {
    setBackgroundImage(stretched(kNormalImage), pf::ui::kControlStateNormal);
    setBackgroundImage(stretched(kPressedImage), pf::ui::kControlStateHighlighted);
    setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateNormal);
    setTitleColor(pf::gfx::Color::white(), pf::ui::kControlStateHighlighted);
  }
}

// No value hides the badge; any string, even an empty one, shows it.
void NRMicroGroupNameButton::setUnRead(const std::optional<std::string>& text) {
  if (!text) {
    unReadView_->removeFromSuperview();
    return;
  }
  unReadView_->setWidth(frame().size.width);
  unReadView_->setUnRead(*text);
  addSubview(unReadView_);
  bringSubviewToFront(unReadView_);
}

// Read from the view tree, so there is no separate flag to keep in step.
bool NRMicroGroupNameButton::showsBadge() const { return unReadView_->superview().get() == this; }
