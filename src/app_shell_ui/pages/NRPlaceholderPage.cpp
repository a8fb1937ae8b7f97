/*
 * A page that shows its class name and its current tab number as two labels. create() constructs
 * it, with the tab index checked in the constructor, and then build() adds the labels from that
 * state. Later tab changes go through switchPageToTabByIndex, which updates the index and the
 * second label together. Tabs have a meaning for the discovery hall; the other page types stay at
 * tab 0.
 */
#include "app_shell_ui/NRPlaceholderPage.h"

#include <string>

#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

// As unsigned, -1 turns into a very large number, so the one comparison with 7 rejects negative
// indexes as well as 8 and above.
NRPlaceholderPage::NRPlaceholderPage(const Rect& frame, std::int32_t pageType,
                                     const std::shared_ptr<NRContainerViewDelegate>& delegate, int tabIndex)
    : NRContainerView(frame, pageType, delegate) {
  // The hall reads its tab index as unsigned: above 7 means the first tab.
  tabIndex_ = pageType == kNRPageTypeDiscoveryHall && static_cast<unsigned>(tabIndex) <= 7 ? tabIndex : 0;
}

NRPlaceholderPage::~NRPlaceholderPage() = default;

std::shared_ptr<NRPlaceholderPage> NRPlaceholderPage::create(const Rect& frame, std::int32_t pageType,
                                                             const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                             int tabIndex) {
  auto page = std::make_shared<NRPlaceholderPage>(frame, pageType, delegate, tabIndex);
  // build() writes the tab index into its label, so it has to follow the constructor that settles
  // it.
  page->build();
  return page;
}

const char* NRPlaceholderPage::pageClassName(std::int32_t pageType) {
  switch (pageType) {
    case kNRPageTypeOwnProfile: return "NRPersonalProfileRootController";
    case kNRPageTypeHome: return "NRTimeLineRootViewController";
    case kNRPageTypeMentions: return "NRAtMeRootViewController";
    case kNRPageTypePrivateMessages: return "NRPrivateMessageViewController";
    case kNRPageTypeSearch: return "NRSearchViewController";
    case kNRPageTypeDiscoveryHall: return "NRBroadcastHallRootController";
    default: return "NRContainerView";
  }
}

// An index out of range is treated differently here than in the constructor: the hall stays on its
// current tab and does not fall back to the first. On tab 3, a call with 9 leaves 3.
void NRPlaceholderPage::switchPageToTabByIndex(int tabIndex) {
  if (pageType() == kNRPageTypeDiscoveryHall) {
    if (static_cast<unsigned>(tabIndex) > 7) return;  // -1 keeps the tab shown
    tabIndex_ = tabIndex;
  } else {
    tabIndex_ = 0;
  }
  // The label is null until build() has run; the index is stored anyway and build() picks it up.
  if (tabLabel_) tabLabel_->setText("tab " + std::to_string(tabIndex_));
}

void NRPlaceholderPage::build() {
  setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.95));
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // 16 points are left free on each side, hence the width minus 32; the flexible width mask set
  // below lets the label follow when the page is resized.
  title_ = std::make_shared<pf::ui::Label>(Rect(16, 16, bounds().size.width - 32, 30));
  title_->setFont(pf::gfx::Font::boldSystemFont(20));
  title_->setTextColor(pf::gfx::Color::rgb255(60, 70, 80));
  title_->setText(pageClassName(pageType()));
  title_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(title_);
  tabLabel_ = std::make_shared<pf::ui::Label>(Rect(16, 50, bounds().size.width - 32, 22));
  tabLabel_->setFont(pf::gfx::Font::systemFont(15));
  tabLabel_->setTextColor(pf::gfx::Color::rgb255(120, 130, 140));
  tabLabel_->setText("tab " + std::to_string(tabIndex_));
  tabLabel_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(tabLabel_);
}
