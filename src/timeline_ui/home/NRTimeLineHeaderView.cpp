/*
 * Shows the current group as a title button and lets the user pick another from a popover. A tap
 * fills a chooser from the group manager's list; the chosen row comes back to groupViewController,
 * which uses groupIDArray_ to find the group and tells the delegate which group and page index to
 * show. The list is requested once when the view is built and again, a limited number of times,
 * whenever the chooser opens and finds it empty.
 */
#include "timeline_ui/NRTimeLineHeaderView.h"

#include <algorithm>
#include <cmath>

#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "timeline_ui/NRGroupNameViewController.h"
#include "timeline_ui/NRTimeLineHeaderViewDelegate.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
std::string localizedInTimeLineHeaderView(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
}  // namespace

std::shared_ptr<NRTimeLineHeaderView> NRTimeLineHeaderView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRTimeLineHeaderView>(frame);
  // Building is a separate step because it uses shared_from_this, which does not work before
  // make_shared has finished.
  view->build();
  return view;
}

NRTimeLineHeaderView::NRTimeLineHeaderView(const Rect& frame) : pf::ui::View(frame) {}

NRTimeLineHeaderView::~NRTimeLineHeaderView() {
  if (popover_) popover_->setDelegate(std::weak_ptr<pf::ui::PopoverControllerDelegate>());
}

void NRTimeLineHeaderView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  btnGroupClass_ = std::make_shared<pf::ui::Button>(Rect(-4, 7, 160, 45));
  if (auto image = pf::gfx::imageNamed("timeline_top_nav.png")) {
    btnGroupClass_->setBackgroundImage(image->stretchableImage(20, 10), pf::ui::kControlStateNormal);
  }
  auto self = std::static_pointer_cast<NRTimeLineHeaderView>(shared_from_this());
  // The view owns the button and the button owns the handler, so a strong capture would keep the
  // view alive for good.
  std::weak_ptr<NRTimeLineHeaderView> weak = self;
  btnGroupClass_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto header = weak.lock()) header->onGroupClassClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  groupTitle_ = std::make_shared<pf::ui::Label>();
  groupTitle_->setFont(pf::gfx::Font::boldSystemFont(kTitleFontSize));
  groupTitle_->setBackgroundColor(pf::gfx::Color::clear());
  groupTitle_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  groupTitle_->setMinimumFontSize(kTitleFontSize);
  arrowImageView_ = std::make_shared<pf::ui::ImageView>();
  btnGroupClass_->addSubview(groupTitle_);
  btnGroupClass_->addSubview(arrowImageView_);
  addSubview(btnGroupClass_);
  setGroupTitle(localizedInTimeLineHeaderView("str_timeline_allgroup"));
  toggleArrow(false);
  facade()->groupManagerReset();
  facade()->groupManagerRefresh(std::static_pointer_cast<NRGroupDelegate>(self));
  // The budget covers only the later retries; the request just made is not counted.
  nRetryTimes_ = kRetries;
  bIsLoadOK_ = false;
  bIsLoading_ = false;
}

// Lays out label, arrow and button from the width of the text. If 60.3 is measured and the maximum
// is larger, the label is 61 wide, the arrow starts at 89 and the button is 117 wide. An empty
// title changes nothing.
void NRTimeLineHeaderView::setGroupTitle(const std::string& title) {
  if (title.empty() || !groupTitle_) return;
  groupTitle_->setText(title);
  const double textWidth = pf::gfx::sizeWithFont(title, *groupTitle_->font()).width;
  // Rounded up so that a fraction of a point does not cut the text; a title beyond the maximum is
  // truncated at its end.
  const double width = std::min(kTitleMaxWidth, std::ceil(textWidth));
  groupTitle_->setFrame(Rect(16, 11, width, 20));
  arrowImageView_->setFrame(Rect(width + 28, 18, 11, 8));
  Rect f = btnGroupClass_->frame();
  f.size.width = width + 56;
  btnGroupClass_->setFrame(f);
}

void NRTimeLineHeaderView::toggleArrow(bool up) {
  arrowImageView_->setImage(pf::gfx::imageNamed(up ? "timeline_top_nav_icon_up.png" : "timeline_top_nav_icon_down.png"));
}

void NRTimeLineHeaderView::onGroupClassClicked() { showGroupNameList(true); }

void NRTimeLineHeaderView::showGroupNameList(bool show) {
  if (!show) {
    if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
    return;
  }
  // Chooser and popover are made anew each time, so the names are those the group manager has at
  // this moment.
  popover_.reset();
  chooser_ = NRGroupNameViewController::init();
  loadGroupNames(*chooser_);
  auto self = std::static_pointer_cast<NRTimeLineHeaderView>(shared_from_this());
  chooser_->setSelectDelegate(self);
  chooser_->setCurIndex(curSelectIndex_);
  auto nav = pf::ui::NavigationController::create(chooser_);
  nav->setNavigationBarHidden(true);
  popover_ = std::make_shared<pf::ui::PopoverController>(nav);
  popover_->setDelegate(std::weak_ptr<pf::ui::PopoverControllerDelegate>(self));
  popover_->setPopoverContentSize({NRGroupNameViewController::kWidth, NRGroupNameViewController::kHeight});
  popover_->presentPopoverFromRect(btnGroupClass_->bounds().offsetBy(-3, 0), btnGroupClass_,
                                   pf::ui::kPopoverArrowDirectionLeft, true);
  toggleArrow(true);
}

// Fills two parallel arrays: the names shown and each row's position in the group list. Groups
// without a name are skipped, so the two numberings can differ: for A, unnamed, B the positions
// are 0, 0, 2, and row 2 leads to B. The first 0 belongs to the "all groups" row and is not looked
// up.
void NRTimeLineHeaderView::loadGroupNames(NRGroupNameViewController& chooser) {
  auto groups = facade()->groupManagerGetGroupList();
  // The answer does not refill the chooser now opening; newly loaded names show up the next time
  // it is opened.
  if (groups.empty()) reTryLoadNamesData();
  std::vector<std::string> names{localizedInTimeLineHeaderView("str_timeline_allgroup")};
  std::vector<int> rows{0};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& group = groups[i];
    if (!group || !group->groupName() || group->groupName()->empty()) continue;
    names.push_back(*group->groupName());
    rows.push_back(static_cast<int>(i));
  }
  chooser.setNameArray(std::move(names));
  groupIDArray_ = std::move(rows);
}

// Asks again only if no load has succeeded, none of the retries is running and some are left. Each
// request uses up one retry, whatever its outcome.
void NRTimeLineHeaderView::reTryLoadNamesData() {
  if (bIsLoadOK_ || nRetryTimes_ <= 0 || bIsLoading_) return;
  facade()->groupManagerRefresh(std::static_pointer_cast<NRGroupDelegate>(
      std::static_pointer_cast<NRTimeLineHeaderView>(shared_from_this())));
  --nRetryTimes_;
  bIsLoadOK_ = false;
  bIsLoading_ = true;
}

void NRTimeLineHeaderView::switchTabByIndex(int index) {
  if (index != 0) return;
  setGroupTitle(localizedInTimeLineHeaderView("str_timeline_allgroup"));
  curSelectIndex_ = 0;
  // The sub-class callback makes the page go back to its first filter; the class callback would
  // bring back the filter last chosen.
  if (auto delegate = delegate_.lock()) delegate->timelineSubClassDidSelected(0, 0);
}

void NRTimeLineHeaderView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) {
  toggleArrow(false);
  popover_.reset();
}

void NRTimeLineHeaderView::groupViewController(NRGroupNameViewController& chooser, int row) {
  auto delegate = delegate_.lock();
  if (row == 0) {
    const auto& names = chooser.nameArray();
    // Row 0 is the "all groups" entry and has no group behind it, so it needs no lookup.
    setGroupTitle(names.empty() ? localizedInTimeLineHeaderView("str_timeline_allgroup") : names[0]);
    curSelectIndex_ = 0;
    if (delegate) delegate->timelineClassDidSelected(0, 0);
  } else {
    // The chosen row is checked against the current group list: a row of a
    // list that has changed since the chooser was filled is ignored.
    auto groups = facade()->groupManagerGetGroupList();
    const auto& names = chooser.nameArray();
    if (row > 0 && static_cast<std::size_t>(row) < groupIDArray_.size() &&
        static_cast<std::size_t>(row) < names.size()) {
      const int i = groupIDArray_[static_cast<std::size_t>(row)];
      const auto group = i >= 0 && static_cast<std::size_t>(i) < groups.size() ? groups[static_cast<std::size_t>(i)]
                                                                               : nullptr;
      // The position alone is not enough: after a change in the list it may hold another group, so
      // the name must match the one shown in the chooser.
      if (group && group->groupName() && *group->groupName() == names[static_cast<std::size_t>(row)]) {
        curGroupId_ = group->groupId();
        curSelectIndex_ = row;
        setGroupTitle(names[static_cast<std::size_t>(row)]);
        // This mapping has to agree with getIndexByGroupID in the root page, which uses the index
        // as a slot number.
        const int index = curGroupId_ == 3551 ? 4 : curGroupId_ == 3552 ? 5 : 6;
        if (delegate) delegate->timelineClassDidSelected(curGroupId_, index);
      }
    }
  }
  // The popover closes even when the choice was ignored.
  if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
  toggleArrow(false);
}

// A success ends the retries for good, even if the loaded list is empty.
void NRTimeLineHeaderView::groupArrayLoadSuccess() {
  bIsLoadOK_ = true;
  bIsLoading_ = false;
}

// Lets the next opening of the chooser try again while retries are left.
void NRTimeLineHeaderView::groupArrayLoadFail(std::int32_t) { bIsLoading_ = false; }
