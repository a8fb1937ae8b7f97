/*
 * Shows a vertical bar with two tab buttons, a plate behind the selected one and a refresh button
 * near the bottom. All three buttons lead to onBtnClick, which compares the tapped tag with the
 * remembered one and reports either a click or a repeated tap to the delegate. On a tab change the
 * plate slides to the tapped button and the icons follow when the slide ends. The second tab also
 * carries a count that is set from outside.
 */
#include "microgroups_ui/NRMicroGroupNaviBar.h"

#include "app_shell/NRNavigationButton.h"
#include "app_shell/UIImageText.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

namespace {

// Localization keys, not display text. They are in the same order as navBtns_.
const char* const kTitles[] = {"group home page", "group atMe page"};

// The icon with the page title under it.
std::shared_ptr<const pf::gfx::Image> titled(const char* image, const char* titleKey) {
  auto icon = pf::gfx::imageNamed(image);
  // Without the icon there is no image at all, not a title on its own.
  if (!icon) return nullptr;
  ImageInfo info;
  info.text = pf::core::Bundle::mainBundle()->localizedStringForKey(titleKey);
  info.textFont = pf::gfx::Font::boldSystemFont(15);
  info.textColor = pf::gfx::Color::white();
  info.charsetSpace = 0;
  info.imageRect = Rect(0, 0, 50, 58);
  info.textRect = Rect(10, -38, 50, 58);
  return UIImageText::addText(*icon, info);
}

}  // namespace

NRMicroGroupNaviBarDelegate::~NRMicroGroupNaviBarDelegate() = default;

std::shared_ptr<NRMicroGroupNaviBar> NRMicroGroupNaviBar::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRMicroGroupNaviBar>(frame);
  bar->buildButtons();
  return bar;
}

NRMicroGroupNaviBar::NRMicroGroupNaviBar(const Rect& frame) : pf::ui::View(frame) {}
NRMicroGroupNaviBar::~NRMicroGroupNaviBar() = default;

std::shared_ptr<NRNavigationButton> NRMicroGroupNaviBar::buildOneButton(const Rect& frame, std::int32_t tag,
                                                                        const char* image, const char* text,
                                                                        const char* highlight) {
  auto button = NRNavigationButton::initWithFrame(frame, Rect(0, 0, frame.size.width, frame.size.height), Rect());
  button->setTag(tag);
  button->setImage(titled(image, text), pf::ui::kControlStateNormal);
  // The title is part of the image, so the highlighted image needs it too, or it would vanish
  // while the button is pressed.
  button->setImage(titled(highlight, text), pf::ui::kControlStateHighlighted);
  // The bar owns its buttons, so a strong pointer in the callback would form a cycle and neither
  // would be freed.
  std::weak_ptr<NRMicroGroupNaviBar> weak = std::static_pointer_cast<NRMicroGroupNaviBar>(shared_from_this());
  button->addTarget(
      weak, [weak](pf::ui::Control& c, const pf::ui::Event*) {
        if (auto bar = weak.lock()) bar->onBtnClick(static_cast<pf::ui::Button&>(c));
      },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

void NRMicroGroupNaviBar::buildButtons() {
  // Added before the buttons so that it is drawn behind them.
  buttonGroundView_ = std::make_shared<pf::ui::ImageView>(Rect(9, 40, 50, 58));
  buttonGroundView_->setImage(pf::gfx::imageNamed("mgnavi_icon_button_select_bg.png"));
  addSubview(buttonGroundView_);
  navBtns_[0] = buildOneButton(Rect(9, 40, 50, 58), kGroupTag, "mgnavi_icon_microgroup_default.png", kTitles[0],
                               "mgnavi_icon_microgroup_highlight.png");
  addSubview(navBtns_[0]);
  navBtns_[1] = buildOneButton(Rect(9, 134, 50, 58), kAtMeTag, "mgnavi_icon_atme_default.png", kTitles[1],
                               "mgnavi_icon_atme_highlight.png");
  addSubview(navBtns_[1]);
  // Measured from the bottom: in a bar 748 high the button starts at y 648 and ends at 706.
  refreshBtn_ = std::make_shared<pf::ui::Button>(Rect(9, bounds().size.height - 100, 50, 58));
  refreshBtn_->setTag(kRefreshTag);
  // It keeps its distance to the bar's bottom when the bar's height changes.
  refreshBtn_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleTopMargin);
  refreshBtn_->setImage(pf::gfx::imageNamed("mgnavi_icon_refresh.png"), pf::ui::kControlStateNormal);
  std::weak_ptr<NRMicroGroupNaviBar> weak = std::static_pointer_cast<NRMicroGroupNaviBar>(shared_from_this());
  refreshBtn_->addTarget(
      weak, [weak](pf::ui::Control& c, const pf::ui::Event*) {
        if (auto bar = weak.lock()) bar->onBtnClick(static_cast<pf::ui::Button&>(c));
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(refreshBtn_);
  buttonGroundView_->setFrame(navBtns_[0]->frame());
}

// Rebuilds the normal images of both tabs, so the tab just left loses its pressed icon in the same
// call that gives it to the new one.
void NRMicroGroupNaviBar::setNormalImages(std::int32_t selectedTag) {
  navBtns_[0]->setImage(titled(selectedTag == 0 ? "mgnavi_icon_microgroup_pressed.png" : "mgnavi_icon_microgroup_default.png",
                               kTitles[0]),
                        pf::ui::kControlStateNormal);
  navBtns_[1]->setImage(titled(selectedTag == 1 ? "mgnavi_icon_atme_pressed.png" : "mgnavi_icon_atme_default.png",
                               kTitles[1]),
                        pf::ui::kControlStateNormal);
}

void NRMicroGroupNaviBar::onBtnClick(pf::ui::Button& button) {
  const std::int32_t tag = static_cast<std::int32_t>(button.tag());
  auto d = delegate_.lock();
  // A tag above 1 enters this branch even when it was the last one tapped, so such a button
  // reports repeated taps as clicks too. For tags 0 and 1 a repeated tap goes to the other branch.
  if (tag != currentSelect_ || tag > 1) {
    // The plate and the icons move only for the two tabs; the refresh button leaves them where
    // they are.
    if (tag == kGroupTag || tag == kAtMeTag) {
      const Rect target = button.frame();
      std::weak_ptr<NRMicroGroupNaviBar> weak = std::static_pointer_cast<NRMicroGroupNaviBar>(shared_from_this());
      pf::ui::View::animateWithDuration(
          0.3, [this, target] { buttonGroundView_->setFrame(target); },
          [weak, tag](bool) {
            if (auto bar = weak.lock()) bar->setNormalImages(tag);
          });
    }
    // Stored at once, not in the completion, so a tap during the slide is compared with the new
    // tab.
    currentSelect_ = tag;
    if (d) d->onNaviBtnClick(button, tag);
  } else if (d) {
    d->onNaviBtnClickWhenSelected(button, tag);
  }
}

void NRMicroGroupNaviBar::setNewMentionNum(std::int32_t count) {
  // A count of 99 is shown as "99" and 100 as "99+". Zero or less removes the mark.
  if (count > 0) {
    navBtns_[1]->setUnRead(count < 100 ? std::to_string(count) : std::string("99+"));
  } else {
    navBtns_[1]->setUnRead(std::nullopt);
  }
}

void NRMicroGroupNaviBar::respondToRotate(int) {
  // The bar may still have its old height here; the flexible top margin then carries the button
  // along. Turning from 1004 to 748, y is first 930 and the resize by 256 brings it to 674, again
  // 74 above the bottom.
  refreshBtn_->setFrame(Rect(9, bounds().size.height - 74, 50, 58));
}
