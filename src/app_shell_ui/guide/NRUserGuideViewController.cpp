#include "app_shell_ui/NRUserGuideViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app_shell/NRShellSettings.h"
#include "foundation/AccountRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/PageControl.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"

using pf::gfx::Rect;

namespace {

std::string localized(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

std::shared_ptr<NRUserGuideViewController> NRUserGuideViewController::create() {
  auto guide = std::make_shared<NRUserGuideViewController>();
  guide->initMainLogic();
  return guide;
}

NRUserGuideViewController::NRUserGuideViewController() = default;

NRUserGuideViewController::~NRUserGuideViewController() {
  auto queue = NRHandlerQueue::sharedInstance();
  if (accountRequest_) queue->cancelRequest(accountRequest_);
  if (followRequest_) queue->cancelRequest(followRequest_);
}

void NRUserGuideViewController::initMainLogic() {
  auto request = std::make_shared<NRGetAccountRequest>();
  request->setAccountId(NRShellSettings::officialAccountName());
  request->setNeedErrorDeal(false);
  auto self = std::static_pointer_cast<NRUserGuideViewController>(shared_from_this());
  request->delegates().push_back(NRTargetAction::make(self, &NRUserGuideViewController::accountAnswer));
  accountRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRUserGuideViewController::accountAnswer(const std::shared_ptr<NRBaseResponse>& response) {
  accountRequest_.reset();
  auto answer = std::dynamic_pointer_cast<NRGetAccountResponse>(response);
  if (!answer || !answer->isUsable() || !answer->account()) return;  // a failure changes nothing
  accountManagerDidGetAccount(answer->account());
}

void NRUserGuideViewController::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account) {
  official_ = account;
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
  std::weak_ptr<NRUserGuideViewController> weak =
      std::static_pointer_cast<NRUserGuideViewController>(shared_from_this());
  pageControl_->addTarget(weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto g = weak.lock()) g->pageDidTurn();
  }, pf::ui::kControlEventValueChanged);
  view()->addSubview(pageControl_);

  checkBox_ = std::make_shared<pf::ui::Button>(Rect(1708, 698, 25, 25));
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
  const double x = static_cast<double>(pageControl_->currentPage()) * 1024;
  pf::ui::View::animateWithDuration(kPageTurnDuration, 0, pf::ui::kAnimationOptionCurveEaseInOut,
                                    [scroll, x] { scroll->setContentOffset({x, 0}); });
}

void NRUserGuideViewController::follow() {
  auto queue = NRHandlerQueue::sharedInstance();
  if (followRequest_) queue->cancelRequest(followRequest_);
  auto account = std::make_shared<NRDataSimpleAccount>();
  if (official_) {
    account->setAccountId(official_->accountId());
    account->setNickName(official_->nickName());
    account->setFaceUrl(official_->faceUrl());
    account->setIsVIP(official_->isVIP());
    account->setIsFollowing(official_->isFollowing());
    account->setIsFollower(official_->isFollower());
  } else {
    account->setAccountId(NRShellSettings::officialAccountName());
  }
  auto request = std::make_shared<NRFollowUserRequest>();
  request->setFollowType(0);
  request->setAccountId(upper(account->accountId().value_or("")));
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string("followUser"));
  request->setContext(account);
  followRequest_ = queue->addRequest(request);
}

void NRUserGuideViewController::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  const double w = scrollView.frame().size.width;
  const double x = scrollView.contentOffset().x;
  if (x > w + kOverscroll) {
    if (checked_) follow();
    if (!closing_) {
      closing_ = true;
      dismissViewControllerAnimated(true);
    }
    return;
  }
  pageControl_->setCurrentPage(static_cast<long>(std::floor((x - w / 2) / w)) + 1);
}
