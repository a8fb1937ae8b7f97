/*
 * Builds three buttons from a small table and lines them up from left to right, each starting
 * where the one before it ends. A tap goes through the matching clicked method to the delegate,
 * which is held weakly. The bar itself turns no picture and keeps no rotation state.
 */
#include "compose/NRPreviewToolBar.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRPreviewToolBar> NRPreviewToolBar::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRPreviewToolBar>(frame);
  // Kept out of the constructor because build uses shared_from_this, which needs the finished
  // shared pointer.
  bar->build(true);
  return bar;
}

std::shared_ptr<NRPreviewToolBar> NRPreviewToolBar::initWithFrame(const Rect& frame, std::int32_t editType) {
  auto bar = std::make_shared<NRPreviewToolBar>(frame);
  bar->editType_ = editType;
  // For type 9 the buttons are still created and returned by the accessors, but not added to the
  // view.
  bar->build(editType != 9);
  return bar;
}

NRPreviewToolBar::NRPreviewToolBar(const Rect& frame) : pf::ui::View(frame) {}
NRPreviewToolBar::~NRPreviewToolBar() = default;

void NRPreviewToolBar::build(bool addButtons) {
  setBackgroundColor(pf::gfx::Color::clear());
  std::weak_ptr<NRPreviewToolBar> weak = std::static_pointer_cast<NRPreviewToolBar>(shared_from_this());
  // A null icon marks a button with a title alone; which selects both the action and the member
  // that keeps the button.
  struct Spec {
    const char* title;
    const char* bg;
    const char* bgPressed;
    const char* icon;
    int which;
  };
  const Spec specs[] = {
      {"左旋转", "leftRotation_bg.png", "leftRotation_bg_pressed.png", "leftRotation.png", 0},
      {"确定", "mid_ok_bg.png", "mid_ok_bg_pressed.png", nullptr, 1},
      {"右旋转", "rightRotation_bg.png", "rightRotation_bg_pressed.png", "rightRotation.png", 2},
  };
  // The left edge of the next button: backgrounds 100 and 120 wide put the buttons at 0, 100 and
  // 220. A picture that can't be loaded counts as zero wide and takes no room.
  double x = 0;
  for (const auto& s : specs) {
    auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    auto bg = compose::image(s.bg);
    const auto size = bg ? bg->size() : pf::gfx::Size{};
    b->setFrame(Rect(x, 0, size.width, size.height));
    x += size.width;
    b->setBackgroundImage(bg, pf::ui::kControlStateNormal);
    b->setBackgroundImage(compose::image(s.bgPressed), pf::ui::kControlStateHighlighted);
    // The title in the table is the key for the localized text.
    b->setTitle(compose::localized(s.title), pf::ui::kControlStateNormal);
    b->setTitleColor(pf::gfx::Color::white(), pf::ui::kControlStateNormal);
    b->titleLabel()->setFont(pf::gfx::Font::systemFont(16));
    // The turn keys line up icon and title from the left; OK centres its title.
    b->setContentHorizontalAlignment(s.icon ? pf::ui::ControlContentHorizontalAlignment::Left
                                            : pf::ui::ControlContentHorizontalAlignment::Center);
    if (s.icon) {
      auto icon = compose::image(s.icon);
      b->setImage(icon, pf::ui::kControlStateNormal);
      b->setImage(icon, pf::ui::kControlStateHighlighted);
      const double iconWidth = icon ? icon->size().width : 0;
      if (s.which == 0) {
        b->setImageEdgeInsets({0, 15, 0, 0});
        b->setTitleEdgeInsets({0, 22, 0, 0});
      } else {
        b->setImageEdgeInsets({0, 77, 0, 0});
        // The title normally follows the icon, so the icon's width is taken off to start the title
        // at 20, with the icon moved right to 77. A 24 point icon gives an inset of -4, and 24 - 4
        // = 20.
        b->setTitleEdgeInsets({0, 20 - iconWidth, 0, 0});
      }
    }
    const int which = s.which;
    // The bar owns the button and the button owns this action, so the bar is captured weakly to
    // avoid a cycle.
    b->addTarget(
        weak,
        [weak, which](pf::ui::Control& c, const pf::ui::Event*) {
          auto self = weak.lock();
          if (!self) return;
          // Gives null for a control that isn't a Button, and the clicked methods then do nothing.
          auto* button = dynamic_cast<pf::ui::Button*>(&c);
          if (which == 0) self->leftButtonClicked(button);
          if (which == 1) self->okButtonClicked(button);
          if (which == 2) self->rightButtonClicked(button);
        },
        pf::ui::kControlEventTouchUpInside);
    (which == 0 ? leftRotation_ : which == 1 ? ok_ : rightRotation_) = b;
    if (addButtons) addSubview(b);
  }
}

void NRPreviewToolBar::leftButtonClicked(const pf::ui::Button* sender) {
  // The locked pointer keeps the delegate alive until its call returns.
  auto d = delegate();
  if (sender && d) d->leftRotationButtonClicked();
}

void NRPreviewToolBar::okButtonClicked(const pf::ui::Button* sender) {
  auto d = delegate();
  if (sender && d) d->okButtonClicked();
}

void NRPreviewToolBar::rightButtonClicked(const pf::ui::Button* sender) {
  auto d = delegate();
  if (sender && d) d->rightRotationButtonClicked();
}
