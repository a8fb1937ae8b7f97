/*
 * Builds a strip of four image buttons with a translucent rounded highlight behind the current
 * one, and reports taps to a weakly held delegate. A tap goes from the button's handler to
 * onMainClassClicked, which calls the delegate and then moves the selection. Selection can also be
 * set from outside, at once or animated, without a delegate call. The methods that move or hide
 * things rely on build having created the buttons and the highlight.
 */
#include "timeline_ui/NRTimelineHeaderSubClassView.h"

#include "foundation/NRUtils.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/Layer.h"
#include "timeline_ui/NRTimeLineHeaderViewDelegate.h"

using pf::gfx::Rect;

namespace {

// Indexed by button position, in the same order as kCurrent; reordering one array alone would swap
// icons on selection.
constexpr const char* kPlain[4] = {"timeline_top_nav_all.png", "timeline_top_nav_yuanchuang.png",
                                   "timeline_top_nav_pic.png", "timeline_top_nav_music.png"};
constexpr const char* kCurrent[4] = {"timeline_top_nav_all_pressed.png", "timeline_top_nav_yuanchuang_pressed.png",
                                     "timeline_top_nav_pic_pressed.png", "timeline_top_nav_music_pressed.png"};

}  // namespace

std::shared_ptr<NRTimelineHeaderSubClassView> NRTimelineHeaderSubClassView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRTimeLineHeaderViewDelegate>& delegate) {
  auto bar = std::make_shared<NRTimelineHeaderSubClassView>(frame);
  bar->delegate_ = delegate;
  // Runs after make_shared because build calls shared_from_this, which needs an owning shared_ptr
  // that does not exist inside the constructor.
  bar->build();
  return bar;
}

NRTimelineHeaderSubClassView::NRTimelineHeaderSubClassView(const Rect& frame) : pf::ui::View(frame) {}

NRTimelineHeaderSubClassView::~NRTimelineHeaderSubClassView() = default;

void NRTimelineHeaderSubClassView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  const double w = frame().size.width;
  std::weak_ptr<NRTimelineHeaderSubClassView> weak =
      std::static_pointer_cast<NRTimelineHeaderSubClassView>(shared_from_this());
  for (int i = 0; i < 4; ++i) {
    // Placed from the right edge in steps of 52: a width of 320 gives x = 104, 156, 208 and 260.
    auto button = std::make_shared<pf::ui::Button>(Rect(w - 216 + 52 * i, kButtonTop, kButtonWidth, kButtonHeight));
    button->setBackgroundColor(pf::gfx::Color::clear());
    button->setTag(i);
    button->setImage(pf::gfx::imageNamed(i == 0 ? kCurrent[0] : kPlain[i]), pf::ui::kControlStateNormal);
    button->addTarget(
        weak, [weak, i](pf::ui::Control&, const pf::ui::Event*) {
          if (auto bar = weak.lock()) bar->onMainClassClicked(i);
        },
        pf::ui::kControlEventTouchUpInside);
    addSubview(button);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  curSelectIndex_ = 0;
  // Needs the buttons in place, as highlightFrame reads their frames.
  selectedBg_ = std::make_shared<pf::ui::View>(highlightFrame(0));
  selectedBg_->setBackgroundColor(NRUtils::colorWithRGB(0x28303F, 0.15));
  selectedBg_->layer()->setCornerRadius(4);
  insertSubviewBelow(selectedBg_, buttons_[0]);
}

Rect NRTimelineHeaderSubClassView::highlightFrame(int index) const {
  return buttons_[static_cast<std::size_t>(index)]->frame().insetBy(3, 3);
}

void NRTimelineHeaderSubClassView::onMainClassClicked(int tag) {
  // The delegate is told first, so during its call curSelectIndex_ still holds the previous tab.
  if (auto delegate = delegate_.lock()) delegate->timelineSubClassDidSelected(0, tag);
  setSelectedIndex(tag);
}

void NRTimelineHeaderSubClassView::setSelectedIndex(int index) {
  if (index < 0 || index > 3) return;
  curSelectIndex_ = index;
  selectedBg_->setFrame(highlightFrame(index));
  for (int i = 0; i < 4; ++i) {
    buttons_[static_cast<std::size_t>(i)]->setImage(pf::gfx::imageNamed(i == index ? kCurrent[i] : kPlain[i]),
                                                   pf::ui::kControlStateNormal);
  }
}

void NRTimelineHeaderSubClassView::animateSelectedIndex(int index) {
  if (index < 0 || index > 3) return;
  auto bg = selectedBg_;
  const Rect target = highlightFrame(index);
  // Only the highlight's move is animated; the index and icons below change without waiting for
  // it.
  pf::ui::View::animateWithDuration(kHighlightDuration, 0,
                                    pf::ui::kAnimationOptionAllowAnimatedContent |
                                        (static_cast<unsigned>(pf::ui::AnimationCurve::EaseIn) << 16),
                                    [bg, target] { bg->setFrame(target); });
  curSelectIndex_ = index;
  for (int i = 0; i < 4; ++i) {
    buttons_[static_cast<std::size_t>(i)]->setImage(pf::gfx::imageNamed(i == index ? kCurrent[i] : kPlain[i]),
                                                   pf::ui::kControlStateNormal);
  }
}

void NRTimelineHeaderSubClassView::showSubClassViews(bool show) {
  for (auto& button : buttons_) button->setHidden(!show);
  // The highlight is a sibling of the buttons, so it must be hidden separately.
  selectedBg_->setHidden(!show);
}

void NRTimelineHeaderSubClassView::handleScrollChanging(double offset) {
  Rect f = frame();
  const double h = f.size.height;
  // Clamps y to -h..0 from the absolute offset, so repeated calls don't add up: with h = 40,
  // offsets -10, 15 and 60 give 0, -15 and -40.
  f.origin.y = offset <= 0 ? 0 : offset >= h ? -h : -offset;
  setFrame(f);
}
