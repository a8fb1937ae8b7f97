/*
 * Lays out four buttons in a row and turns a tap on one into the matching delegate call. A
 * button's tag ties everything together: it is the index into the icon table and the button array,
 * sets the horizontal position and selects the delegate method. Buttons are built once and only
 * moved when the orientation changes.
 */
#include "pictures_ui/NRRawImageToolBar.h"

#include "PagerSupport.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRImageToolBarButton.h"

using pf::gfx::Rect;

namespace {

struct ButtonSpec {
  const char* icon;
  const char* pressed;
  const char* title;
};
// The row number is the button's tag, so the order has to agree with the constants that
// toolBarBtnClicked() switches on.
const ButtonSpec kButtons[] = {
    {"rawImageToolBarReBroadcast.png", "rawImageToolBarReBroadcast_pressed.png", "转播"},
    {"rawImageToolBarComment.png", "rawImageToolBarComment_pressed.png", "评论"},
    {"rawImageToolBarCollect.png", "rawImageToolBarCollect_pressed.png", "收藏"},
    {"rawImageToolBarSave.png", "rawImageToolBarSave_pressed.png", "保存"},
};

// The last button ends at 3 * 54 + 50 = 212 in portrait and 3 * 63 + 50 = 239 in landscape, the
// widths the banner gives the bar.
Rect buttonFrame(int i) { return Rect(i * (pictures_ui::isPortraitNow() ? 54 : 63), 0, 50, 50); }

}  // namespace

NRRawImageToolBar::NRRawImageToolBar(const Rect& frame) : pf::ui::View(frame) {}
NRRawImageToolBar::~NRRawImageToolBar() = default;

std::shared_ptr<NRRawImageToolBar> NRRawImageToolBar::create(const Rect& frame) {
  auto bar = std::make_shared<NRRawImageToolBar>(frame);
  // Called after construction because the buttons' handlers need shared_from_this().
  bar->initUI();
  return bar;
}

void NRRawImageToolBar::initUI() {
  for (int i = 0; i < 4; ++i) buildToolBarBtn(buttonFrame(i), i);
  // -1 stands for no button tapped yet, as 0 is a valid tag.
  currentType_ = -1;
}

void NRRawImageToolBar::buildToolBarBtn(const Rect& frame, int tag) {
  if (tag < 0 || tag > 3) return;
  const ButtonSpec& spec = kButtons[tag];
  auto button = std::make_shared<NRImageToolBarButton>(frame, Rect(0, 0, 50, 50), Rect());
  button->setImage(pf::gfx::imageNamed(spec.icon), pf::ui::kControlStateNormal);
  button->setImage(pf::gfx::imageNamed(spec.pressed), pf::ui::kControlStateHighlighted);
  button->setTitle(spec.title, pf::ui::kControlStateNormal);
  button->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(16));
  button->setTitleColor(NRUtils::colorWithRGB(0x8F8F8F), pf::ui::kControlStateNormal);
  button->setTitleColor(pf::gfx::Color{1, 1, 1, 1}, pf::ui::kControlStateHighlighted);
  button->setTag(tag);
  std::weak_ptr<NRRawImageToolBar> weak = std::static_pointer_cast<NRRawImageToolBar>(shared_from_this());
  button->addTarget(
      weak,
      [weak, tag](pf::ui::Control&, const pf::ui::Event*) {
        if (auto bar = weak.lock()) bar->toolBarBtnClicked(tag);
      },
      pf::ui::kControlEventTouchUpInside);
  imageToolBarBtn_[std::size_t(tag)] = button;
  addSubview(button);
}

// Frames are computed afresh from the orientation, so after a rotation the owner has to request a
// layout pass.
void NRRawImageToolBar::layoutSubviews() {
  pf::ui::View::layoutSubviews();
  for (int i = 0; i < 4; ++i)
    if (imageToolBarBtn_[std::size_t(i)]) imageToolBarBtn_[std::size_t(i)]->setFrame(buttonFrame(i));
}

// A tag outside 0 to 3 is ignored. Disabling also dims the button to 0.4.
void NRRawImageToolBar::setToolBarBtnEnabled(bool enabled, int tag) {
  if (tag < 0 || tag > 3 || !imageToolBarBtn_[std::size_t(tag)]) return;
  auto& button = imageToolBarBtn_[std::size_t(tag)];
  button->setAlpha(enabled ? 1.0 : 0.4);
  button->setEnabled(enabled);
}

std::shared_ptr<NRImageToolBarButton> NRRawImageToolBar::button(int tag) const {
  return tag >= 0 && tag <= 3 ? imageToolBarBtn_[std::size_t(tag)] : nullptr;
}

void NRRawImageToolBar::toolBarBtnClicked(int tag) {
  // Recorded even when there is no delegate to tell.
  currentType_ = tag;
  auto d = toolBarDelegate();
  if (!d) return;
  // A delegate may release the bar during its callback; this reference keeps it alive until the
  // switch is done.
  auto keep = shared_from_this();
  switch (tag) {
    case kReBroadcast: d->reBroadcastBtnClicked(); break;
    case kComment: d->commentBtnClicked(); break;
    case kCollect: d->collectBtnClicked(); break;
    case kSave: d->saveBtnClicked(); break;
    default: break;
  }
}
