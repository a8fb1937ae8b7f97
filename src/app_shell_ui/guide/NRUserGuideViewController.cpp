/*
 * Shows a two-page picture guide in a horizontally paging scroll view and closes it when the user
 * pulls past the last page. Creation joins the account and follow managers and requests the
 * official account, whose details are kept for a later follow request. The check box on the second
 * page decides whether closing also asks to follow that account. Closing leaves both managers
 * before dismissing the screen.
 */
#include "app_shell_ui/NRUserGuideViewController.h"

#include <cmath>

#include "app_shell/NRShellSettings.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/PageControl.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

}  // namespace

std::shared_ptr<NRUserGuideViewController> NRUserGuideViewController::create() {
  auto guide = std::make_shared<NRUserGuideViewController>();
  guide->initMainLogic();
  return guide;
}

NRUserGuideViewController::NRUserGuideViewController() = default;

NRUserGuideViewController::~NRUserGuideViewController() = default;

// Runs after construction because shared_from_this needs an existing shared owner, so make the
// controller through create.
void NRUserGuideViewController::initMainLogic() {
  auto service = NRLogicService::shareService();
  auto self = shared_from_this();
  const std::string official = NRShellSettings::officialAccountName();
  // Kept in a member so that leaveManagers removes the delegate under the id it was added with,
  // even if the current user has changed by then.
  currentAccount_ = NRConfig::unOfCurrentUser();
  service->accountManagerAddDelegate(self, official);
  service->followManagerSetCurrentAccountId(currentAccount_);
  service->followManagerAddDelegate(self, currentAccount_);
  joined_ = true;
  // Requested last, once this object is a delegate and can receive the answer.
  service->accountManagerRefreshAccount(official);
}

// Does nothing unless joined, so repeated calls are harmless. It needs a live shared owner and
// therefore cannot be moved into the destructor.
void NRUserGuideViewController::leaveManagers() {
  if (!joined_) return;
  joined_ = false;
  auto service = NRLogicService::shareService();
  auto self = shared_from_this();
  service->accountManagerRemoveDelegate(self, NRShellSettings::officialAccountName());
  service->followManagerRemoveDelegate(self, currentAccount_);
}

void NRUserGuideViewController::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                            const std::string&) {
  // A null answer keeps any account received earlier.
  if (account) official_ = account;
}

void NRUserGuideViewController::viewDidLoad() {
  view()->setBackgroundColor(pf::gfx::Color::black());
  scrollView_ = std::make_shared<pf::ui::ScrollView>(Rect(0, 0, 1024, 748));
  scrollView_->setPagingEnabled(true);
  scrollView_->setBackgroundColor(pf::gfx::Color::black());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollsToTop(false);
  scrollView_->setDelegate(std::weak_ptr<pf::ui::ScrollViewDelegate>(
      std::static_pointer_cast<NRUserGuideViewController>(shared_from_this())));
  const double w = scrollView_->frame().size.width, h = scrollView_->frame().size.height;
  // The extra kOverscroll lets the second page rest slightly beyond its edge; with w = 1024 the
  // furthest resting offset is 1024 + kOverscroll.
  scrollView_->setContentSize({2 * w + kOverscroll, h});
  for (int i = 1; i <= 2; ++i) {
    auto page = std::make_shared<pf::ui::ImageView>(Rect(1024.0 * (i - 1), 0, 1024, 748));
    page->setImage(pf::gfx::imageNamed(pf::core::format("guide%d.png", i)));
    scrollView_->addSubview(page);
  }
  view()->addSubview(scrollView_);

  pageControl_ = std::make_shared<pf::ui::PageControl>(Rect(130, 434, 60, 36));
  pageControl_->setNumberOfPages(2);
  pageControl_->setCurrentPage(0);
  pageControl_->setHidden(true);
  // The handlers hold the controller weakly, since it owns the controls that store them.
  std::weak_ptr<NRUserGuideViewController> weak =
      std::static_pointer_cast<NRUserGuideViewController>(shared_from_this());
  pageControl_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto g = weak.lock()) g->pageDidTurn();
  }, pf::ui::kControlEventValueChanged);
  view()->addSubview(pageControl_);

  // Placed in scroll content coordinates: 1708 - 1024 puts it 684 points into the second page, so
  // it scrolls with that page.
  checkBox_ = std::make_shared<pf::ui::Button>(Rect(1708, 698, 25, 25));
  // This is the picture checkBoxClicked uses for the checked state, so it must agree with the
  // initial value of checked_.
  checkBox_->setImage(pf::gfx::imageNamed("guide_box_pressed.png"), pf::ui::kControlStateNormal);
  checkBox_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto g = weak.lock()) g->checkBoxClicked();
  }, pf::ui::kControlEventTouchUpInside);
  scrollView_->addSubview(checkBox_);
  label_ = std::make_shared<pf::ui::Label>(Rect(1746, 698, 260, 21));
  label_->setFont(pf::gfx::Font::boldSystemFont(21));
  label_->setTextColor(pf::gfx::Color::white());
  label_->setBackgroundColor(pf::gfx::Color::clear());
  label_->setText(localized("str_userGuide_follow_official"));
  scrollView_->addSubview(label_);
}

void NRUserGuideViewController::checkBoxClicked() {
  checked_ = !checked_;
  checkBox_->setImage(pf::gfx::imageNamed(checked_ ? "guide_box_pressed.png" : "guide_box_normal.png"),
                      pf::ui::kControlStateNormal);
}

void NRUserGuideViewController::pageDidTurn() {
  auto scroll = scrollView_;
  // Page 1 gives offset 1024, the left edge of the second picture.
  const double x = static_cast<double>(pageControl_->currentPage()) * 1024;
  pf::ui::View::animateWithDuration(kPageTurnDuration, 0, pf::ui::kAnimationOptionCurveEaseInOut,
                                    [scroll, x] { scroll->setContentOffset({x, 0}); });
}

void NRUserGuideViewController::follow() {
  auto account = std::make_shared<NRDataSimpleAccount>();
  if (official_) {
    account->setAccountId(official_->accountId());
    account->setNickName(official_->nickName());
    account->setFaceUrl(official_->faceUrl());
    account->setIsVIP(official_->isVIP());
    account->setIsFollowing(official_->isFollowing());
    account->setIsFollower(official_->isFollower());
  } else {
    // Without a received account, the official account name alone serves as the id for the
    // request.
    account->setAccountId(NRShellSettings::officialAccountName());
  }
  NRLogicService::shareService()->followManagerRequestFollowUser(0, account);
}

void NRUserGuideViewController::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  const double w = scrollView.frame().size.width;
  const double x = scrollView.contentOffset().x;
  // Strictly greater than the furthest resting offset, so only a pull beyond the end of the
  // content closes the guide.
  if (x > w + kOverscroll) {
    if (checked_) follow();
    // Scroll callbacks can continue during the dismissal; the flag keeps leaving and dismissing to
    // a single run.
    if (!closing_) {
      closing_ = true;
      leaveManagers();
      dismissViewControllerAnimated(true);
    }
    return;
  }
  // Rounds to the nearest page, switching at the halfway point: with w = 1024, x = 500 gives -1 +
  // 1 = 0 and x = 600 gives 0 + 1 = 1.
  pageControl_->setCurrentPage(static_cast<long>(std::floor((x - w / 2) / w)) + 1);
}
