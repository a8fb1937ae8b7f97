/*
 * Shows a strip of three tab buttons and tells its delegate which one was touched. The buttons are
 * built once and then repainted at each switch: the current tab gets the selected image and black
 * text as its normal look, the others the plain ones. A touch repaints the strip first and calls
 * the delegate afterwards, while setAllbuttonNomalBg alone changes only the look.
 */
#include "timeline_ui/NRAtMeHeadView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "timeline_ui/NRAtMeHeadViewDelegate.h"

using pf::gfx::Rect;

NRAtMeHeadViewDelegate::~NRAtMeHeadViewDelegate() = default;

namespace {

struct Tab {
  const char* title;  // literal text, looked up with itself as key
  double width;
  const char* plain;
  const char* selected;
};
// The position in this array is the tab number given to the delegate. The widths add up to 480.
constexpr Tab kTabs[3] = {
    {"全部", 161, "button_left.png", "button_left_sel.png"},
    {"收听的人", 160, "button_mid.png", "button_mid_sel.png"},
    {"认证用户", 159, "button_right.png", "button_right_sel.png"},
};

}  // namespace

std::shared_ptr<NRAtMeHeadView> NRAtMeHeadView::initWithFrame(const Rect& frame) {
  // The toolbars need shared_from_this, which works only once a shared_ptr owns the view, so they
  // can't be built in the constructor.
  auto view = std::make_shared<NRAtMeHeadView>(frame);
  view->setBackgroundColor(pf::gfx::Color::clear());
  view->initToolbars();
  // Needs the buttons that initToolbars made. The delegate hears nothing of this first selection.
  view->setAllbuttonNomalBg(0);
  return view;
}

NRAtMeHeadView::NRAtMeHeadView(const Rect& frame) : pf::ui::View(frame) {}

NRAtMeHeadView::~NRAtMeHeadView() = default;

// Centres the band. Seven spare points give 3, as the half is rounded down to a whole point, and a
// frame narrower than the band gives 0 and not a negative x.
double NRAtMeHeadView::firstButtonX(double width) { return std::max(0.0, std::floor((width - kBandWidth) / 2)); }

void NRAtMeHeadView::initToolbars() {
  const double w = frame().size.width;
  setBackgroundColor(NRUtils::colorWithRGB(0xEEEEEE, 0.5));
  bottomLine_ = std::make_shared<pf::ui::ImageView>(Rect(0, kHeight - 1, w, 1));
  if (auto line = pf::gfx::imageNamed("search_top_bg_line.png")) bottomLine_->setImage(line->stretchableImage(5, 0));
  bottomLine_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(bottomLine_);
  // The view owns its buttons, so a strong pointer in their handlers would keep the view alive for
  // good.
  std::weak_ptr<NRAtMeHeadView> weak = std::static_pointer_cast<NRAtMeHeadView>(shared_from_this());
  double x = firstButtonX(w);
  for (int i = 0; i < 3; ++i) {
    const Tab& tab = kTabs[i];
    auto button = std::make_shared<pf::ui::Button>(Rect(x, kButtonTop, tab.width, kButtonHeight));
    // The buttons stand edge to edge: from a start of 0 they begin at 0, 161 and 321.
    x += tab.width;
    button->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(17));
    button->setTitleEdgeInsets(pf::gfx::EdgeInsets{1, 0, 0, 0});
    button->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin);
    button->setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateHighlighted);
    button->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey(tab.title), pf::ui::kControlStateNormal);
    button->setBackgroundImage(pf::gfx::imageNamed(tab.selected), pf::ui::kControlStateHighlighted);
    // Reacts when the finger lands, not when it lifts.
    button->addTarget(
        weak, [weak, i](pf::ui::Control&, const pf::ui::Event*) {
          if (auto strip = weak.lock()) strip->tapped(i);
        },
        pf::ui::kControlEventTouchDown);
    addSubview(button);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
}

void NRAtMeHeadView::setAllbuttonNomalBg(int tab) {
  // A number out of range leaves the current tab as it is.
  if (tab < 0 || tab > 2) return;
  currentTab_ = tab;
  for (int i = 0; i < 3; ++i) {
    auto& button = buttons_[static_cast<std::size_t>(i)];
    const bool current = i == tab;
    button->setTitleColor(current ? pf::gfx::Color::black() : NRUtils::colorWithRGB(0x6F6F6F),
                          pf::ui::kControlStateNormal);
    button->setBackgroundImage(pf::gfx::imageNamed(current ? kTabs[i].selected : kTabs[i].plain),
                               pf::ui::kControlStateNormal);
  }
}

// The delegate is also told when the current tab is touched again; the mentions page uses that to
// load its list once more.
void NRAtMeHeadView::tapped(int tab) {
  setAllbuttonNomalBg(tab);
  if (auto d = delegate()) d->HeadButtonDidClick(tab);
}

void NRAtMeHeadView::btnActionShowAll() { tapped(0); }
void NRAtMeHeadView::btnActionShowFollower() { tapped(1); }
void NRAtMeHeadView::btnActionShowVip() { tapped(2); }

void NRAtMeHeadView::switchTabByIndex(int index) {
  if (index == 0) btnActionShowAll();
}
