// A group profile's brief with a long announcement (about 6 KB of Chinese
// text with links, bold runs and a script and frame that the allow-list
// removes): the announcement made safe and wrapped (BM_AnnouncementPage), and
// the whole announcement laid out in a 480-point web view and measured as
// the brief does to fold it (BM_AnnouncementLaidOut), and the whole brief
// filled from the group's details up to its folded layout (BM_BriefLaidOut).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/GroupRecords.h"
#include "microgroups_ui/NRMgProfileBriefText.h"
#include "microgroups_ui/NRMgProfileBriefView.h"
#include "pf/core/RunLoop.h"
#include "pf/web/WebView.h"

namespace {

std::string longAnnouncement() {
  std::string text = "<script>steal()</script><iframe src='http://evil.example/'></iframe>";
  for (int i = 0; i < 40; ++i) {
    text += "<b>第" + std::to_string(i + 1) + "条</b>：本周六上午九点在地铁站集合，一起去爬山，请带好水和午饭，";
    text += "路线见<a href=\"http://example.com/route/" + std::to_string(i) + "\" onclick=\"x()\">这里</a>。<br>";
  }
  return text;
}

void BM_AnnouncementPage(benchmark::State& state) {
  const std::string announcement = longAnnouncement();
  for (auto _ : state) benchmark::DoNotOptimize(NRMgProfileBriefText::announcementPage(announcement));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * announcement.size()));
}
BENCHMARK(BM_AnnouncementPage);

void BM_AnnouncementLaidOut(benchmark::State& state) {
  const std::string page = NRMgProfileBriefText::announcementPage(longAnnouncement());
  double height = 0;
  for (auto _ : state) {
    auto web = std::make_shared<pf::web::WebView>(pf::gfx::Rect(0, 10, 480, 1));
    web->loadHTMLString(page, std::nullopt);
    while (web->isLoading()) pf::core::RunLoop::current()->runFor(0.001);
    height = web->sizeThatFits({0, 0}).height;
    benchmark::DoNotOptimize(height);
  }
  state.counters["height"] = height;
}
BENCHMARK(BM_AnnouncementLaidOut)->Unit(benchmark::kMillisecond);

void BM_BriefLaidOut(benchmark::State& state) {
  auto details = std::make_shared<NRDataWQDtl>();
  details->setWqId(1);
  details->setWqNumber(128);
  details->setWqMsgTotal(3456);
  details->setWqPublic(longAnnouncement());
  details->setWqIntro(std::string("热爱户外运动的朋友们的聚集地，  每周组织一次登山活动。\n\n\n欢迎加入"));
  double height = 0;
  for (auto _ : state) {
    auto brief = NRMgProfileBriefView::initWithFrame(pf::gfx::Rect(0, 0, 480, 1004));
    brief->setGroupProfile(details);
    while (brief->webViewActualSize().height == 0) pf::core::RunLoop::current()->runFor(0.001);
    height = brief->frame().size.height;
    // The read-only form: the read-write one lets the compiler hand back a
    // clobbered register for a double.
    benchmark::DoNotOptimize(static_cast<const double&>(height));
  }
  state.counters["brief_height"] = height;
}
BENCHMARK(BM_BriefLaidOut)->Unit(benchmark::kMillisecond);

}  // namespace
