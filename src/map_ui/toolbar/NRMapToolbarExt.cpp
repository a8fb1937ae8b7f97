/*
 * Draws a column of three map buttons and passes their taps to the toolbar delegate. Refresh and
 * locate go straight through, while clearing the location first asks in an action sheet and
 * reaches the delegate only if the user confirms. actionSheet_ is set while a sheet is up, which
 * blocks a second one and tells a rotation whether to show it again.
 */
#include "map_ui/NRMapToolbarExt.h"

#include "map_ui/NRMapToolbarDelegate.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"

using pf::gfx::Rect;

namespace {
// Without a main bundle the key itself becomes the text, so a label is never left empty for that
// reason.
std::string localizedInMapToolbarExt(const char* key) {
  auto bundle = pf::core::Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key) : std::string(key);
}
}  // namespace

// Building is a second step because buildSubViews needs shared_from_this, which isn't available
// inside the constructor.
std::shared_ptr<NRMapToolbarExt> NRMapToolbarExt::initWithFrame(const Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate) {
  auto bar = std::make_shared<NRMapToolbarExt>(frame, std::move(delegate));
  bar->buildSubViews();
  return bar;
}

NRMapToolbarExt::NRMapToolbarExt(const Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate)
    : pf::ui::View(frame), delegate_(std::move(delegate)) {
  setOpaque(false);
}

NRMapToolbarExt::~NRMapToolbarExt() { delegate_.reset(); }

void NRMapToolbarExt::buildSubViews() {
  std::weak_ptr<NRMapToolbarExt> weak = std::static_pointer_cast<NRMapToolbarExt>(shared_from_this());
  // Actions receive the bar as an argument rather than capturing it, so the buttons hold no strong
  // reference to their owner.
  auto button = [&](double y, const char* normal, const char* pressed, std::function<void(NRMapToolbarExt&)> action) {
    auto b = std::make_shared<pf::ui::Button>(Rect(0, y, 49, 49));
    b->setImage(pf::gfx::imageNamed(normal), pf::ui::kControlStateNormal);
    b->setImage(pf::gfx::imageNamed(pressed), pf::ui::kControlStateHighlighted);
    b->addTarget(std::weak_ptr<const void>(owner_), [weak, action](pf::ui::Control&, const pf::ui::Event*) {
      if (auto bar = weak.lock()) action(*bar);
    }, pf::ui::kControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  refreshBtn_ = button(0, "pelto_map_toolbar_bt_refresh_default", "pelto_map_toolbar_bt_refresh_pressed",
                       [](NRMapToolbarExt& bar) {
                         if (auto d = bar.delegate_.lock()) d->refreshBtnClicked();
                       });
  // Buttons are 49 high and placed every 66, which leaves gaps of 17.
  locateBtn_ = button(66, "pelto_map_toolbar_bt_locate_default", "pelto_map_toolbar_bt_locate_pressed",
                      [](NRMapToolbarExt& bar) {
                        if (auto d = bar.delegate_.lock()) d->relocateBtnClicked();
                      });
  clearBtn_ = button(132, "pelto_map_toolbar_bt_clearlocate_default", "pelto_map_toolbar_bt_clearlocate_pressed",
                     [](NRMapToolbarExt& bar) { bar.clearLocationAction(); });
}

void NRMapToolbarExt::showSheet() {
  auto self = std::static_pointer_cast<NRMapToolbarExt>(shared_from_this());
  // The clearing title comes ahead of the cancel title, which makes it button 0, the only index
  // clickedButtonAtIndex acts on.
  actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      localizedInMapToolbarExt("str_clear_location_msg"), std::static_pointer_cast<pf::ui::ActionSheetDelegate>(self), std::nullopt,
      localizedInMapToolbarExt("str_clear_address_btn_title"), std::vector<std::string>{localizedInMapToolbarExt("str_cancel")});
  actionSheet_->showFromRect(clearBtn_->frame(), self, false);
}

void NRMapToolbarExt::clearLocationAction() {
  if (actionSheet_) return;  // at most one sheet
  showSheet();
}

void NRMapToolbarExt::clickedButtonAtIndex(pf::ui::ActionSheet&, long index) {
  if (index != 0) return;
  if (auto d = delegate_.lock()) d->removeUserLocation();
}

void NRMapToolbarExt::willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long) {
  // Compared by address, so a late dismissal of an old sheet doesn't clear the pointer to its
  // replacement.
  if (actionSheet_.get() == &sheet) actionSheet_.reset();
}

void NRMapToolbarExt::willRotateToFitInView(const std::shared_ptr<pf::ui::View>&) {
  if (!actionSheet_) return;
  // The local copy keeps the sheet alive during the call, as willDismissWithButtonIndex may reset
  // the member meanwhile.
  auto old = actionSheet_;
  // Index -1 matches no button, so taking the sheet down for a turn can't count as a confirmation.
  old->dismissWithClickedButtonIndex(-1, false);
  actionSheet_.reset();
  // The new sheet is anchored to the clear button's frame as it is after the old one has gone.
  showSheet();
}
