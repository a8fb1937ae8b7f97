// Style sheets from a loopback server that import themselves, each other, a
// chain of sheets deeper than the page follows, and more bytes than a page
// takes: the page loads and shows, each sheet is fetched at most once, and
// what is left out is left out as a sheet that failed.

#include <map>
#include <string>
#include <vector>

#include "WebTestSupport.h"
#include "pf/web/PageLimits.h"

namespace webtest {
namespace {

using nrtest::HttpReply;
using pf::gfx::Color;

// Three bands of 20 points, coloured by whichever sheets reach the page.
const char kImportPage[] =
    "<link rel=stylesheet href=a.css><body style='margin:0'>"
    "<div id=one style='height:20px'></div><div id=two style='height:20px'></div>"
    "<div id=three style='height:20px'></div>";

const Color kBlue = Color::rgb255(0, 0, 255);
const Color kGreen = Color::rgb255(0, 255, 0);

std::string chainSheet(int n) { return "c" + std::to_string(n) + ".css"; }

// 600,000 bytes kept as they are (a string in a declaration the engine
// ignores).
std::string largeSheet(const std::string& rule) { return rule + "#none{filler:\"" + std::string(600000, 'x') + "\"}"; }

struct ImportCase {
  const char* name;
  std::map<std::string, std::string> sheets;  // by name under /s/
  // The colour of each band: white where no sheet reached it.
  std::vector<Color> bands;
  std::vector<std::string> fetched;  // the sheets asked for, once each; no others
};

std::vector<ImportCase> importCases() {
  std::vector<ImportCase> cases;
  cases.push_back({"itself",
                   {{"a.css", "@import url(\"a.css\");#one{background-color:#00f}"}},
                   {kBlue, Color::white(), Color::white()},
                   {"a.css"}});
  cases.push_back({"each_other",
                   {{"a.css", "@import url(b.css);#one{background-color:#00f}"},
                    {"b.css", "@import url('a.css');#two{background-color:#0f0}"}},
                   {kBlue, kGreen, Color::white()},
                   {"a.css", "b.css"}});
  cases.push_back({"three_round_and_fragments",
                   {{"a.css", "@import url(b.css);@import url(#top);#one{background-color:#00f}"},
                    {"b.css", "@import url(c.css#x);#two{background-color:#0f0}"},
                    {"c.css", "@import url(a.css#y);@import url(b.css);#three{background-color:#00f}"}},
                   {kBlue, kGreen, kBlue},
                   {"a.css", "b.css", "c.css"}});
  // a.css, then c1 .. c20 each importing the next: the page follows the
  // sheets as deep as it allows and no further.
  const int depth = pf::web::PageLimits().maxStyleSheetDepth;
  ImportCase chain{"longer_than_the_bound", {{"a.css", "@import url(c1.css);"}}, {}, {"a.css"}};
  for (int n = 1; n <= 20; ++n) {
    std::string sheet = "@import url(" + chainSheet(n + 1) + ");";
    // The deepest sheet followed colours the first band, the one below it
    // would colour the second.
    if (n == depth - 1) sheet += "#one{background-color:#0f0}";
    if (n == depth) sheet += "#two{background-color:#00f}";
    chain.sheets[chainSheet(n)] = sheet;
    if (n < depth) chain.fetched.push_back(chainSheet(n));
  }
  chain.bands = {kGreen, Color::white(), Color::white()};
  cases.push_back(chain);
  // Two large sheets take the page past the bytes of its sheets: the second
  // is left out, a small one after it still counts.
  cases.push_back({"past_the_bytes",
                   {{"a.css", "@import url(big1.css);@import url(\"big2.css\");@import url(small.css);"},
                    {"big1.css", largeSheet("#one{background-color:#00f}")},
                    {"big2.css", largeSheet("#two{background-color:#00f}")},
                    {"small.css", "#three{background-color:#0f0}"}},
                   {kBlue, Color::white(), kGreen},
                   {"a.css", "big1.css", "big2.css", "small.css"}});
  return cases;
}

class StyleImportTest : public WebTest {};

TEST_F(StyleImportTest, ImportsThatLoopOrGoTooFarLeaveThePageShownAndFetchEachSheetOnce) {
  for (const ImportCase& c : importCases()) {
    SCOPED_TRACE(c.name);
    recorder_->clear();
    const std::size_t earlier = server_.requestCount();
    server_.setHandler([&c](const nrtest::HttpRequestRecord& r) {
      if (r.path() == "/s/page.html") return HttpReply::ok(kImportPage).header("Content-Type", "text/html");
      const std::string name = r.path().substr(3);
      auto sheet = c.sheets.find(name);
      if (r.path().rfind("/s/", 0) != 0 || sheet == c.sheets.end()) return HttpReply::withStatus(404);
      return HttpReply::ok(sheet->second).header("Content-Type", "text/css");
    });
    web_->loadRequest(pf::net::URLRequest(server_.url("/s/page.html")));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(recorder_->events.back(), "finish");

    std::map<std::string, int> asked;
    const auto requests = server_.requests();
    for (std::size_t i = earlier; i < requests.size(); ++i) ++asked[requests[i].path()];
    std::map<std::string, int> expected{{"/s/page.html", 1}};
    for (const std::string& sheet : c.fetched) expected["/s/" + sheet] = 1;
    EXPECT_EQ(asked, expected);

    auto picture = render();
    ASSERT_TRUE(picture);
    for (std::size_t band = 0; band < c.bands.size(); ++band)
      EXPECT_TRUE(near(picture->pixelColor(200, 10 + 20 * static_cast<int>(band)), c.bands[band])) << "band " << band;
  }
}

}  // namespace
}  // namespace webtest
