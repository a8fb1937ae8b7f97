// A loopback page with a style sheet and a picture, drawn to PNG and checked
// by pixel; the title; pages scaled to fit and their fitting size.

#include <filesystem>
#include <fstream>
#include <set>

#include "WebTestSupport.h"

namespace webtest {
namespace {

using nrtest::HttpReply;
using pf::gfx::Color;

const char kPage[] = R"(<html><head><title>Sample  page</title>
<link rel="stylesheet" href="style/site.css">
<style>#banner { height: 40px; background-color: #00ff00; }</style></head>
<body><div id="banner"></div>
<p class="words">Hello web</p>
<img src="pic.png" width="40" height="30">
</body></html>)";

// The style sheet sets the page's background and text and places the paragraph.
const char kSheet[] = R"(body { margin: 0; background-color: #0000ff; }
p.words { margin: 0; height: 50px; font-size: 30px; color: #ffffff; }
img { display: block; })";

class RenderTest : public WebTest {
 protected:
  void serveSample() {
    server_.setHandler([](const nrtest::HttpRequestRecord& r) {
      if (r.path() == "/site/index.html")
        return HttpReply::ok(kPage).header("Content-Type", "text/html; charset=utf-8");
      if (r.path() == "/site/style/site.css") return HttpReply::ok(kSheet).header("Content-Type", "text/css");
      if (r.path() == "/site/pic.png")
        return HttpReply::ok(pngOf(40, 30, Color::red())).header("Content-Type", "image/png");
      return HttpReply::withStatus(404);
    });
  }
};

TEST_F(RenderTest, PageWithStyleSheetAndPictureIsDrawnWhereTheLayoutPutsIt) {
  serveSample();
  web_->loadRequest(pf::net::URLRequest(server_.url("/site/index.html")));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), "finish");
  writePNG("sample_page.png");
  auto picture = render();
  ASSERT_TRUE(picture);

  // The banner's own colour from the inline style.
  EXPECT_TRUE(near(picture->pixelColor(200, 20), Color::rgb255(0, 255, 0)));
  // The picture below the banner and the 50-point paragraph.
  EXPECT_TRUE(near(picture->pixelColor(5, 95), Color::red()));
  EXPECT_TRUE(near(picture->pixelColor(38, 118), Color::red()));
  // The page background from the fetched sheet, beside and below the picture.
  EXPECT_TRUE(near(picture->pixelColor(60, 100), Color::rgb255(0, 0, 255)));
  EXPECT_TRUE(near(picture->pixelColor(200, 200), Color::rgb255(0, 0, 255)));
  // The paragraph's text: white strokes inside its line, none to the far right.
  int white = 0;
  for (int y = 40; y < 90; ++y)
    for (int x = 0; x < 200; ++x) white += near(picture->pixelColor(x, y), Color::white(), 0.2);
  EXPECT_GT(white, 100);
  for (int y = 40; y < 90; ++y) EXPECT_TRUE(near(picture->pixelColor(390, y), Color::rgb255(0, 0, 255)));

  // The sheet and the picture were resolved against the page's folder.
  std::multiset<std::string> paths;
  for (const auto& r : server_.requests()) paths.insert(r.path());
  EXPECT_EQ(paths, (std::multiset<std::string>{"/site/index.html", "/site/style/site.css", "/site/pic.png"}));
}

TEST_F(RenderTest, TitleIsTheDocumentsTitle) {
  serveSample();
  EXPECT_EQ(web_->title(), "");
  web_->loadRequest(pf::net::URLRequest(server_.url("/site/index.html")));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(web_->title(), "Sample  page");
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("document.title"), "Sample  page");
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString(" document.title; "), "Sample  page");
  // No script runs: anything else answers nothing.
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), "");
  EXPECT_EQ(web_->stringByEvaluatingJavaScriptFromString("alert(1)"), "");
}

TEST_F(RenderTest, ScriptsDoNotRunAndAreNotShown) {
  web_->loadHTMLString(
      "<html><head><title>Before</title><script>document.title='After';</script></head>"
      "<body style='margin:0;background-color:#ffffff'><script>document.write('<div style=\"height:100px;"
      "background-color:#ff0000\"></div>')</script></body></html>",
      std::nullopt);
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(web_->title(), "Before");
  auto picture = render();
  for (int y = 0; y < 120; y += 10) EXPECT_TRUE(near(picture->pixelColor(100, y), Color::white())) << y;
}

TEST_F(RenderTest, FittingSizeAndScaleToFit) {
  web_->setFrame(pf::gfx::Rect(0, 0, 480, 10));
  const char* html =
      "<html><head><meta name='viewport' content='width=960, user-scalable=no' /></head>"
      "<body style='margin:0'><div style='height:300px;background-color:#ff0000'></div></body></html>";
  web_->loadHTMLString(html, std::nullopt);
  ASSERT_TRUE(waitForEnds(1));
  // Not scaled: laid out at the viewport's 960 points, the view's width kept.
  EXPECT_EQ(web_->sizeThatFits({0, 0}), (pf::gfx::Size{960, 300}));
  web_->setScalesPageToFit(true);
  // Scaled to the view's 480 points: half.
  EXPECT_EQ(web_->sizeThatFits({0, 0}), (pf::gfx::Size{480, 150}));
  web_->setFrame(pf::gfx::Rect(0, 0, 480, 200));
  auto picture = render();
  EXPECT_TRUE(near(picture->pixelColor(470, 140), Color::red()));
  EXPECT_TRUE(near(picture->pixelColor(470, 160), Color::white()));
  // The page scrolls in the scroll view by its scaled size.
  EXPECT_EQ(web_->scrollView()->contentSize(), (pf::gfx::Size{480, 150}));
}

}  // namespace
}  // namespace webtest

namespace webtest {
namespace {

// A short text block as the profile pages build it: a transparent page in a
// clear view, a table, a badge picture from the base folder, coloured links.
TEST_F(RenderTest, TransparentTextBlockFitsItsTextAndColoursItsLinks) {
  namespace fs = std::filesystem;
  fs::create_directories("bundle");
  std::ofstream("bundle/badge.png", std::ios::binary) << pngOf(18, 18, Color::red());
  web_->setFrame(pf::gfx::Rect(0, 0, 480, 10));
  web_->setBackgroundColor(Color::clear());
  web_->setOpaque(false);
  std::string html =
      "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>"
      "body{background-color: transparent}td{vertical-align:top;font-size:17px; font-family:Heiti SC; "
      "COLOR:#333333;} A:link {color: #337498; text-decoration: none}</style></head><body><table><tr>"
      "<td width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">"
      "<img src='badge.png' width=18 height=18><font color=#337498>认证信息</font><br>"
      "一段很长的认证说明文字，用来看换行。A few words and a <a href='http://example.com/x'>"
      "link here</a>, then more text that wraps onto another line of the block.</div></td>"
      "<td width=1></td></tr></table></body></html>";
  web_->loadHTMLString(html, "file://" + fs::absolute("bundle").string() + "/");
  ASSERT_TRUE(waitForEnds(1));
  pf::gfx::Size fit = web_->sizeThatFits({0, 0});
  EXPECT_EQ(fit.width, 480);
  // Three lines of 17-point text and the table's spacing, no more.
  EXPECT_GT(fit.height, 3 * 17);
  EXPECT_LT(fit.height, 5 * 25);
  web_->setFrame(pf::gfx::Rect(0, 0, 480, fit.height));
  writePNG("text_block.png");
  auto picture = render();
  int clear = 0, link = 0, red = 0;
  for (int y = 0; y < picture->pixelHeight(); ++y)
    for (int x = 0; x < picture->pixelWidth(); ++x) {
      Color c = picture->pixelColor(x, y);
      clear += c.a == 0;
      // Below the heading's line only the link has that colour.
      link += y > 30 && near(c, Color::rgb255(0x33, 0x74, 0x98), 0.05);
      red += near(c, Color::red());
    }
  // Mostly see-through; the badge whole; the heading and the link in the link colour.
  EXPECT_GT(clear, picture->pixelWidth() * picture->pixelHeight() / 2);
  EXPECT_EQ(red, 18 * 18);
  EXPECT_GT(link, 50);
}

}  // namespace
}  // namespace webtest

namespace webtest {
namespace {

TEST_F(RenderTest, BackgroundPicturesRepeatOrSitWhereTheStyleSays) {
  // Two pixels: red then blue.
  auto stripe = pf::gfx::Image::create(2, 1, {0xFFFF0000u, 0xFF0000FFu}, false);
  auto bytes = pf::gfx::encodePNG(*stripe);
  server_.setHandler([&](const nrtest::HttpRequestRecord& r) {
    if (r.path() == "/stripe.png") return HttpReply::ok(std::string(bytes->begin(), bytes->end()));
    return HttpReply::withStatus(404);
  });
  web_->loadHTMLString(
      "<body style='margin:0;background-color:#ffffff'>"
      "<div style='width:300px;height:100px;background-image:url(stripe.png)'></div>"
      "<div style='width:300px;height:50px;background:url(stripe.png) no-repeat 10px 20px'></div></body>",
      server_.url("/"));
  ASSERT_TRUE(waitForEnds(1));
  auto picture = render();
  for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {250, 99}, {298, 50}})
    EXPECT_TRUE(near(picture->pixelColor(x, y), Color::red())) << x << "," << y;
  for (auto [x, y] : {std::pair{1, 0}, {251, 77}, {299, 99}})
    EXPECT_TRUE(near(picture->pixelColor(x, y), Color::blue())) << x << "," << y;
  EXPECT_TRUE(near(picture->pixelColor(350, 50), Color::white()));
  // Once, 10 points in and 20 down in the second box.
  EXPECT_TRUE(near(picture->pixelColor(10, 120), Color::red()));
  EXPECT_TRUE(near(picture->pixelColor(11, 120), Color::blue()));
  for (auto [x, y] : {std::pair{12, 120}, {9, 120}, {10, 119}, {10, 121}})
    EXPECT_TRUE(near(picture->pixelColor(x, y), Color::white())) << x << "," << y;
}

}  // namespace
}  // namespace webtest
