/*
 * Page of nearby users with a toolbar for opening the map, clearing one's own location and
 * filtering by gender. A refresh goes through the adapter, which starts a locate; this view
 * observes the outcome, and on success the adapter asks for the first page, whose results come
 * back through the SurroundingUserManager callbacks. currentView_ holds the tile with the selected
 * look, tied to the page opened on the right. delPosFlag_ asks viewWillLoad for a refresh, and
 * totalUserCt_ helps tell whether a further page brought anyone new.
 */
#include "discovery_ui/NRHallAroundUserView.h"

#include "NearbyToolbar.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NRBaseSurroundUserView.h"
#include "discovery_ui/NRHallAroundUserAdapter.h"
#include "discovery_ui/NRHallNearbyList.h"
#include "discovery_ui/NRSurroundUserViewForHall.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRClickItem.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
}  // namespace

std::shared_ptr<NRHallAroundUserView> NRHallAroundUserView::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallAroundUserView>(frame, pageType, delegate);
  // build needs shared_from_this, so it runs after make_shared rather than in the constructor.
  view->build();
  return view;
}

void NRHallAroundUserView::build() {
  auto self = std::static_pointer_cast<NRHallAroundUserView>(shared_from_this());
  std::weak_ptr<NRHallAroundUserView> weak = self;
  delPosFlag_ = false;
  const double w = frame().size.width;
  toolBar_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, kToolbarHeight));
  toolBar_->setBackgroundColor(pf::gfx::Color::white());
  toolBar_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);

  // Wraps a member function as a button handler. It holds the view weakly: the view owns the
  // buttons, so a strong hold would be a cycle.
  auto action = [weak](void (NRHallAroundUserView::*method)()) {
    return [weak, method](pf::ui::Control&, const pf::ui::Event*) {
      if (auto v = weak.lock()) ((*v).*method)();
    };
  };
  butMap_ = nearby_toolbar::captionButton(Rect(7, 3, 117, 40), "hall_icon_goto_map.png",
                                          "hall_icon_goto_map_pressed.png", "str_hall_lbs_map");
  butMap_->addTarget(weak, action(&NRHallAroundUserView::btnActionMap), pf::ui::kControlEventTouchUpInside);
  butDelPos_ = nearby_toolbar::captionButton(Rect(127, 3, 117, 40), "hall_icon_clear_lbs.png",
                                             "hall_icon_clear_lbs_pressed.png", "str_hall_lbs_clear");
  butDelPos_->addTarget(weak, action(&NRHallAroundUserView::btnActionDelPos), pf::ui::kControlEventTouchUpInside);

  currentSexFilter_ = NRConfig::getGenderFilter();
  butSexFilter_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  // Ends 10 points from the right edge: at width 768, x is 695 and the button ends at 758. The
  // flexible left margin keeps that gap when the width changes.
  butSexFilter_->setFrame(Rect(w - 63 - 10, 3, 63, 40));
  butSexFilter_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
  genderLabelView_ = std::make_shared<pf::ui::Label>();
  genderLabelView_->setBackgroundColor(pf::gfx::Color::clear());
  genderLabelView_->setFont(pf::gfx::Font::systemFont(18));
  genderLabelView_->setTextAlignment(pf::gfx::TextAlignment::Right);
  setGenderLabel(currentSexFilter_);
  butSexFilter_->addSubview(genderLabelView_);
  auto off = pf::gfx::imageNamed("hall_gender_off.png");
  auto offPressed = pf::gfx::imageNamed("hall_gender_off_pressed.png");
  butSexFilter_->setBackgroundImage(off ? off->stretchableImage(10, 0) : nullptr, pf::ui::kControlStateNormal);
  butSexFilter_->setBackgroundImage(offPressed ? offPressed->stretchableImage(10, 0) : nullptr,
                                    pf::ui::kControlStateHighlighted);
  butSexFilter_->addTarget(weak, action(&NRHallAroundUserView::btnSwitchSex), pf::ui::kControlEventTouchUpInside);
  toolBar_->addSubview(butMap_);
  toolBar_->addSubview(butDelPos_);
  toolBar_->addSubview(butSexFilter_);
  addSubview(toolBar_);

  // self fills three roles here: item delegate, location observer and receiver of tile events.
  buildPage(std::make_shared<NRHallAroundUserAdapter>(static_cast<std::uint8_t>(pageType()), self, self, self),
            kListTop);
  page_->setHeadViewHeight(164);
  // Registering and cleaning up come before loadPage, so the first load begins with no users from
  // before and its results reach this view.
  facade()->SurroundingUserAddDelegate(self);
  facade()->SurroundingUserCleanup();
  loadPage();
  auto shade = std::make_shared<pf::ui::ImageView>(Rect(0, kToolbarHeight, w, 16));
  shade->setImage(pf::gfx::imageNamed("hall_toobar_mid_top3.png"));
  shade->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  shade->setUserInteractionEnabled(false);
  addSubview(shade);
  bringSubviewToFront(toolBar_);
  // The observer is keyed by the raw this pointer, so the destructor has to remove it.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), NRBasePageView::kRightRemovedNotification,
      [weak](const pf::core::Notification&) {
        if (auto v = weak.lock()) v->rightViewClosed();
      });
}

NRHallAroundUserView::~NRHallAroundUserView() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  auto service = facade();
  service->SurroundingUserCancelGetListRequest();
  // This view's entry has expired by now; the call drops it.
  service->SurroundingUserRemoveDelegate(nullptr);
  service->SurroundingUserCleanup();
  dropPage();
  if (genderPopover_) {
    // Detached first, so the dismissal doesn't call back into a view being destroyed.
    genderPopover_->setDelegate({});
    if (genderPopover_->isPopoverVisible()) genderPopover_->dismissPopoverAnimated(false);
  }
  currentView_.reset();
}

std::shared_ptr<NRHallAroundUserAdapter> NRHallAroundUserView::adapter() const {
  return std::dynamic_pointer_cast<NRHallAroundUserAdapter>(adapter_);
}

// Filter 2 reads female, 1 male, and any other value all, which gets 42 points of width instead of
// 36.
void NRHallAroundUserView::setGenderLabel(std::int32_t filter) {
  const char* key = filter == 2 ? "female" : filter == 1 ? "male" : "str_all";
  const double width = filter == 2 || filter == 1 ? 36 : 42;
  genderLabelView_->setText(localized(key));
  genderLabelView_->setFrame(Rect(0, 2, width, 36));
}

void NRHallAroundUserView::viewWillLoad() {
  // Set after the location was cleared or a locating failure asked for another try; a first page
  // with at least one user resets it.
  if (delPosFlag_) startRefresh();
  if (page_) page_->shownAgain();
}

// ---- Toolbar ----------------------------------------------------------------------

void NRHallAroundUserView::btnActionMap() {
  const auto users = facade()->SurroundingUserGetList();
  if (users.empty()) return;
  if (auto root = nearby_toolbar::rootPage())
    root->showMapViewWithNeighbourhoodUsers(NRHallNearbyList::make(users, {}), facade()->SurroundingUserGetGpsInfo(),
                                            currentSexFilter_);
}

void NRHallAroundUserView::btnActionDelPos() {
  auto self = std::static_pointer_cast<NRHallAroundUserView>(shared_from_this());
  clearSheet_ = std::make_shared<pf::ui::ActionSheet>(localized("str_clear_address_msg"),
                                                      std::weak_ptr<pf::ui::ActionSheetDelegate>(self), std::nullopt,
                                                      localized("str_clear_address_btn_title"),
                                                      std::vector<std::string>{localized("str_cancel")});
  clearSheet_->showFromRect(butDelPos_->frame(), self, false);
}

void NRHallAroundUserView::clickedButtonAtIndex(pf::ui::ActionSheet&, long index) {
  // Index 0 is the clearing button; any other leaves the location in place. The list stays until
  // the service confirms through SurroundingUserManagerDidRemoveLocation.
  if (index != 0) return;
  facade()->SurroundingUserRemoveLocation(NRConfig::unOfCurrentUser().value_or(""));
}

// Turns the filter into the row to preselect: 0 to row 2, 2 to row 1, 1 to row 0.
// genderListViewSelectedNumber holds the reverse mapping, and both must follow the row order of
// NRGenderListView. An unknown filter opens nothing.
void NRHallAroundUserView::btnSwitchSex() {
  int row;
  switch (currentSexFilter_) {
    case 0:
      row = 2;
      break;
    case 2:
      row = 1;
      break;
    case 1:
      row = 0;
      break;
    default:
      return;
  }
  auto self = std::static_pointer_cast<NRHallAroundUserView>(shared_from_this());
  if (genderPopover_) {
    // The old popover loses its delegate before it is dismissed, so a late dismissal callback
    // can't reset genderPopover_ when the member already holds the new one.
    genderPopover_->setDelegate({});
    if (genderPopover_->isPopoverVisible()) genderPopover_->dismissPopoverAnimated(false);
    genderPopover_.reset();
  }
  auto list = std::make_shared<NRGenderListView>();
  list->setDelegate(self);
  list->setSelectedIndex(row);
  genderPopover_ = std::make_shared<pf::ui::PopoverController>(list);
  genderPopover_->setDelegate(std::weak_ptr<pf::ui::PopoverControllerDelegate>(self));
  genderPopover_->setPopoverContentSize(pf::gfx::Size{120, 118});
  genderPopover_->presentPopoverFromRect(butSexFilter_->frame(), self, pf::ui::kPopoverArrowDirectionUp, true);
}

void NRHallAroundUserView::genderListViewSelectedNumber(NRGenderListView&, std::int32_t row) {
  // Closed before the row is checked, so an unknown row still closes the list but changes no
  // filter.
  if (genderPopover_) genderPopover_->dismissPopoverAnimated(true);
  std::int32_t filter;
  switch (row) {
    case 2:
      filter = 0;
      break;
    case 1:
      filter = 2;
      break;
    case 0:
      filter = 1;
      break;
    default:
      return;
  }
  currentSexFilter_ = filter;
  setGenderLabel(filter);
  // Saved before the refresh, since the adapter reads the filter from NRConfig once the locate
  // succeeds, not from this view.
  NRConfig::saveGenderFilter(filter);
  startRefresh();
}

void NRHallAroundUserView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { genderPopover_.reset(); }

// The page on the right is gone, so the tile that opened it gives up its selected look.
void NRHallAroundUserView::rightViewClosed() {
  if (currentView_) currentView_->setControlState(NRBaseSurroundUserView::kNormal);
  currentView_.reset();
}

// ---- Location -----------------------------------------------------------------------

void NRHallAroundUserView::LBSGettingFailed(std::int32_t code) {
  // Being replaced as observer doesn't count as a failed locate, so it raises no error text. The
  // flag goes up before the refresh is ended, so the text is ready if the page asks.
  if (auto a = adapter(); a && code != kLBSErrorObserverReplaced) a->setLocatingFailed(true);
  nearby_toolbar::endWithError(*page_);
  page_->reloadData();
  auto self = std::static_pointer_cast<NRHallAroundUserView>(shared_from_this());
  facade()->LBSRemoveObserver(self);
  if (nearby_toolbar::reportLocatingFailure(code)) delPosFlag_ = true;
}

void NRHallAroundUserView::LBSGettingEncryptDataSucceed() {
  auto self = std::static_pointer_cast<NRHallAroundUserView>(shared_from_this());
  facade()->LBSRemoveObserver(self);
  // The locate can succeed and still yield no data block. No user request goes out then and no
  // list callback would follow, so the case is handled here as a failure.
  if (auto a = adapter(); a && !a->LBSGettingEncryptDataSucceed()) {
    a->setLocatingFailed(true);
    nearby_toolbar::locatedWithoutData(*page_);
  }
}

// ---- Nearby users -------------------------------------------------------------------

void NRHallAroundUserView::SurroundingUserManagerDidLoadFirstPage(std::int32_t count, bool hasMore) {
  totalUserCt_ = static_cast<std::int32_t>(facade()->SurroundingUserGetList().size());
  if (count >= 1) delPosFlag_ = false;
  page_->refreshDataFinish(hasMore, 0, count < 0 ? 0 : count, nullptr);
}

void NRHallAroundUserView::SurroundingUserManagerDidLoadNextPage(std::int32_t count, bool hasMore) {
  const auto now = static_cast<std::int32_t>(facade()->SurroundingUserGetList().size());
  // A page of users already listed ends the paging.
  if (totalUserCt_ >= now) {
    page_->getMoreDataFinish(false, 0, 0, nullptr);
  } else {
    page_->getMoreDataFinish(hasMore, 0, count, nullptr);
  }
  totalUserCt_ = now;
}

void NRHallAroundUserView::SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>&) {
  nearby_toolbar::endWithError(*page_);
  showFailedTip(localized(code == -10002 ? "str_net_over_time_retry" : "str_net_error_retry"));
}

void NRHallAroundUserView::SurroundingUserManagerDidRemoveLocation(const std::string&) {
  // The users on show belong to the location just cleared: the list is emptied before the reload,
  // and the flag makes the next viewWillLoad locate again.
  delPosFlag_ = true;
  facade()->SurroundingUserCleanup();
  page_->reloadData();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFinishTips(localized("str_clear_address_success"), kTipDuration, false);
  if (auto root = nearby_toolbar::rootPage()) root->switchToHallHottopic();
}

void NRHallAroundUserView::SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>&) {
  showFailedTip(localized("str_clear_address_failed"));
}

// ---- Tiles ----------------------------------------------------------------------------

void NRHallAroundUserView::didSurroundingUserSelected(NRBaseSurroundUserView& tile) {
  auto item = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
  item->setAccountRecord(tile.dataSimpleAccount());
  auto pages = delegate();
  if (!pages) return;
  if (currentView_) currentView_->setControlState(NRBaseSurroundUserView::kNormal);
  currentView_.reset();
  // Remembered by account id, so the adapter can select the user again when the row is
  // redisplayed.
  if (auto a = adapter()) a->setFinalFocusUser(tile.dataSimpleAccount() ? tile.dataSimpleAccount()->accountId() : std::nullopt);
  pages->OnItemClick(item);
  // Taken only after OnItemClick: should that call close the previous page on the right,
  // rightViewClosed can't strip this tile of its new look.
  currentView_ = std::static_pointer_cast<NRBaseSurroundUserView>(tile.shared_from_this());
  currentView_->setControlState(NRBaseSurroundUserView::kSelected);
}

void NRHallAroundUserView::didSurroundingUserDeselected(NRBaseSurroundUserView&) {
  auto pages = delegate();
  if (!pages) return;
  // The look is dropped before CloseRight, so a rightViewClosed that follows finds no tile and
  // does nothing.
  if (currentView_) currentView_->setControlState(NRBaseSurroundUserView::kNormal);
  currentView_.reset();
  if (auto a = adapter()) a->setFinalFocusUser(std::nullopt);
  pages->CloseRight();
}

void NRHallAroundUserView::didSurroundingUserCancelClicked(NRBaseSurroundUserView& tile) {
  if (!currentView_) return;
  // A cancelled touch on another hall tile returns that tile to normal, and the current tile is
  // given its selected look again in case the touch changed it.
  if (&tile != currentView_.get() && dynamic_cast<NRSurroundUserViewForHall*>(&tile))
    tile.setControlState(NRBaseSurroundUserView::kNormal);
  currentView_->setControlState(NRBaseSurroundUserView::kSelected);
}
