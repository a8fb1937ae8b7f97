// Another user's profile page: a verified brief (gender, age, province, a
// three-line introduction and a verification text of about 2 KB with a
// table, links, a picture and a script the allow-list removes) laid out in
// its 480-point web view until its height is known (BM_VerifiedBriefLaidOut),
// and the page's first screen above its list (head, brief and counter bar
// for that account) built, laid out and drawn once (BM_GuestFirstScreenDrawn).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/AccountRecords.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/View.h"
#include "profiles_accounts/NRGuestBriefView.h"
#include "profiles_accounts/NRGuestStaticView.h"
#include "profiles_accounts/NRPageHeadView.h"

namespace {

std::shared_ptr<NRDataAccount> verifiedAccount() {
  auto a = std::make_shared<NRDataAccount>();
  a->setAccountId(std::string("westlake_photo"));
  a->setNickName(std::string("西湖摄影协会官方"));
  a->setIsVIP(1);
  a->setGender(1);
  a->setAge(36);
  a->setProvince(std::string("浙江"));
  a->setSummary(std::string("记录西湖的四季。\r\n每周六组织外拍活动，\n欢迎摄影爱好者加入！"));
  std::string vip = "<script>steal()</script><table><tr><td><img src='icon_authen.png'></td><td>";
  for (int i = 0; i < 12; ++i) {
    vip += "<b>认证信息" + std::to_string(i + 1) + "</b>：杭州市西湖区摄影家协会官方帐号，";
    vip += "<a href=\"http://example.com/about/" + std::to_string(i) + "\" onclick=\"x()\">详情</a><br>";
  }
  vip += "</td></tr></table>";
  a->setVipSummary(vip);
  a->setPostAmount(3280);
  a->setFollowerAmount(125000);
  a->setFollowingAmount(312);
  return a;
}

void waitForHeight(const std::shared_ptr<NRGuestBriefView>& brief) {
  while (brief->loadsFinished() == 0) pf::core::RunLoop::current()->runFor(0.001);
}

void BM_VerifiedBriefLaidOut(benchmark::State& state) {
  const auto account = verifiedAccount();
  int height = 0;
  for (auto _ : state) {
    auto brief = NRGuestBriefView::initWithFrame(pf::gfx::Rect(0, 160, 480, 1004), nullptr, nullptr, false);
    brief->setAccount(account);
    waitForHeight(brief);
    height = brief->height();
    benchmark::DoNotOptimize(height);
  }
  state.counters["height"] = height;
}
BENCHMARK(BM_VerifiedBriefLaidOut)->Unit(benchmark::kMillisecond);

void BM_GuestFirstScreenDrawn(benchmark::State& state) {
  const auto account = verifiedAccount();
  for (auto _ : state) {
    auto page = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 480, 1004));
    page->setBackgroundColor(pf::gfx::Color::white());
    auto head = NRPageHeadView::initWithFrame(pf::gfx::Rect(0, 0, 480, NRPageHeadView::kHeight), nullptr);
    head->setAccount(account);
    auto brief = NRGuestBriefView::initWithFrame(pf::gfx::Rect(0, NRPageHeadView::kHeight, 480, 1004), nullptr,
                                                 nullptr, false);
    brief->setAccount(account);
    waitForHeight(brief);
    auto counters = NRGuestStaticView::initWithFrame(
        pf::gfx::Rect(0, NRPageHeadView::kHeight + brief->height(), 480, NRGuestStaticView::kHeight), nullptr);
    counters->setStaticNum(NRGuestStaticView::kPostsTag, account->postAmount());
    counters->setStaticNum(NRGuestStaticView::kFollowersTag, account->followerAmount());
    counters->setStaticNum(NRGuestStaticView::kFollowedTag, account->followingAmount());
    page->addSubview(head);
    page->addSubview(brief);
    page->addSubview(counters);
    page->layoutIfNeeded();
    auto image = pf::ui::Renderer::renderView(*page);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_GuestFirstScreenDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
