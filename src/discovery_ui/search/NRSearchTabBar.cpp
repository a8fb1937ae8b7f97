/*
 * A bar of two tabs, keyword and topic, with a highlight image that slides under the chosen one. A
 * touch records the button's tag, recolours both titles, moves the highlight and then tells the
 * delegate. The tag is the shared state: the colours follow from it, and it is what the delegate
 * receives.
 */
#include "discovery_ui/NRSearchTabBar.h"

#include "pf/core/Bundle.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Label.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

NRSearchTabBarDelegate::~NRSearchTabBarDelegate() = default;

std::shared_ptr<NRSearchTabBar> NRSearchTabBar::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRSearchTabBar>(frame);
  // Adding the button targets needs an owning shared_ptr, hence the separate step after
  // construction.
  bar->build();
  return bar;
}

NRSearchTabBar::NRSearchTabBar(const Rect& frame) : pf::ui::View(frame) {}
NRSearchTabBar::~NRSearchTabBar() = default;

void NRSearchTabBar::build() {
  auto back = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 171, 40));
  back->setImage(pf::gfx::imageNamed("search_top_xuanzekuang.png"));
  addSubview(back);
  sendSubviewToBack(back);
  // The highlight is as wide as a button, 89. The second button starts at 82 and so ends at 82 +
  // 89 = 171, the width of the background.
  bgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 89, 40));
  // If the image is missing, the highlight view stays empty but still moves.
  if (auto img = pf::gfx::imageNamed("t_pelto_search_bt_bg.png")) bgImageView_->setImage(img->stretchableImage(20, 16));
  addSubview(bgImageView_);
  auto self = std::static_pointer_cast<NRSearchTabBar>(shared_from_this());
  const auto make = [&](long tag, const char* key, double x) {
    auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    b->setFrame(Rect(x, 0, 89, 40));
    b->setTag(tag);
    b->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey(key), pf::ui::kControlStateNormal);
    b->titleLabel()->setFont(pf::gfx::Font::systemFont(17));
    b->addTarget(self, &NRSearchTabBar::buttonDidTouch, pf::ui::kControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  keywordBtn_ = make(kKeywordTag, "Subscribe_Bar_BtnText_Keyword", 0);
  topicBtn_ = make(kTopicTag, "Subscribe_Bar_BtnText_Topic", 82);
  colourTitles();
}

std::shared_ptr<pf::ui::Button> NRSearchTabBar::button(long tag) const {
  // A tag that belongs to neither tab gives null.
  return tag == kKeywordTag ? keywordBtn_ : tag == kTopicTag ? topicBtn_ : nullptr;
}

void NRSearchTabBar::colourTitles() {
  const auto grey = pf::gfx::Color::rgba(143 / 255.0, 149 / 255.0, 156 / 255.0, 1);
  keywordBtn_->setTitleColor(currBtnTag_ == kKeywordTag ? pf::gfx::Color::white() : grey, pf::ui::kControlStateNormal);
  topicBtn_->setTitleColor(currBtnTag_ == kTopicTag ? pf::gfx::Color::white() : grey, pf::ui::kControlStateNormal);
}

void NRSearchTabBar::buttonDidTouch(pf::ui::Control& sender) {
  // The tag is stored first, because colourTitles() reads it to decide which title is white.
  currBtnTag_ = sender.tag();
  if (currBtnTag_ == kKeywordTag || currBtnTag_ == kTopicTag) {
    colourTitles();
    const double x = currBtnTag_ == kKeywordTag ? 0 : 82;
    // The animation holds its own pointer to the view, so it does not depend on the bar still
    // being there.
    auto highlight = bgImageView_;
    pf::ui::View::animateWithDuration(0.3, [highlight, x] { highlight->setFrame(Rect(x, 0, 89, 40)); });
  }
  // The delegate is told on each touch, also when the tab was already chosen.
  if (auto d = delegate_.lock()) d->tabDidChanged(*this, currBtnTag_);
}
