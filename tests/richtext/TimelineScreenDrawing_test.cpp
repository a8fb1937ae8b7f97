// A timeline screen built from cell layouts the way the list rows place their
// labels (nickname, time and origin in one-line labels that cut the tail with
// an ellipsis), rendered to "timeline-screen.png" in the test's working
// folder. Every label must show its whole text: its pixels equal those of the
// same label given all the room it wants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CellLayoutFixture.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/View.h"
#include "richtext/CTFrameView.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;

namespace {

constexpr double kScreenWidth = 480;

struct Post {
  std::string nickname;
  std::string source;
  std::int32_t age;  // seconds before now
  std::string text;
};

// Nicknames and clients of assorted widths: Latin, Chinese, mixed, narrow
// letters and digits, so that many measure a fraction of a point.
const std::vector<Post> kPosts = {
    {"Alexander_Hamilton", "平板客户端", 120, "今天天气真好，我们一起去公园散步吧。"},
    {"小明同学", "网页", 3 * 3600, "短消息"},
    {"ijklmn il1 ijl", "手机客户端 3.2.1", 50, "A short English line with a few words."},
    {"测试用户abc_123", "某某第三方应用程序", 26 * 3600, longText(2)},
    {"WWWMMM", "iPad", 2 * 86400 + 100, "宽字母的昵称"},
};

struct Placed {
  std::string what;
  std::shared_ptr<pf::ui::Label> label;
  Rect onScreen;
};

std::shared_ptr<pf::ui::Label> label(const std::string& text, const Rect& frame, pf::gfx::FontRef font,
                                     Color color) {
  auto l = std::make_shared<pf::ui::Label>(frame);
  l->setText(text);
  l->setFont(std::move(font));
  l->setTextColor(color);
  l->setBackgroundColor(Color::white());
  return l;
}

// The label's text drawn with all the room it wants: the same label, much
// wider, rendered alone.
std::shared_ptr<pf::gfx::Image> unconstrained(const pf::ui::Label& l) {
  auto wide = label(l.text(), Rect(0, 0, l.bounds().width() + 400, l.bounds().height()), l.font(), l.textColor());
  return pf::ui::Renderer::renderView(*wide);
}

// Pixels of the box on the screen that differ from the unconstrained text.
int differingPixels(const pf::gfx::Image& screen, const Placed& p) {
  auto alone = unconstrained(*p.label);
  int differing = 0;
  const int x0 = int(p.onScreen.minX()), y0 = int(p.onScreen.minY());
  for (int y = 0; y < int(p.onScreen.height()); ++y) {
    for (int x = 0; x < int(p.onScreen.width()); ++x) {
      const Color a = screen.pixelColor(x0 + x, y0 + y), b = alone->pixelColor(x, y);
      if (std::abs(a.r - b.r) > 0.02 || std::abs(a.g - b.g) > 0.02 || std::abs(a.b - b.b) > 0.02) ++differing;
    }
  }
  return differing;
}

class TimelineScreenTest : public CellLayoutTest {};

TEST_F(TimelineScreenTest, NicknamesTimesAndOriginsAreDrawnWhole) {
  auto screen = std::make_shared<pf::ui::View>(Rect(0, 0, kScreenWidth, 10));
  screen->setBackgroundColor(Color::white());
  std::vector<std::shared_ptr<NRMsgDetailedCellLayout>> layouts;
  std::vector<Placed> placed;
  double y = 0;
  std::int64_t id = 1;
  for (const Post& post : kPosts) {
    auto r = message(post.text, id++);
    r->account()->setNickName(post.nickname);
    r->setShowSource(post.source);
    r->setTime(std::int32_t(kNow) - post.age);
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kScreenWidth, NRMsgTextTypeTimeline);
    layout->layoutPrimaryPageCellWithWidth(kScreenWidth);
    layouts.push_back(layout);

    auto cell = std::make_shared<pf::ui::View>(Rect(0, y, kScreenWidth, layout->cellRect().height()));
    cell->setBackgroundColor(Color::white());
    auto face = std::make_shared<pf::ui::ImageView>(layout->faceIconRect());
    face->setImage(pf::gfx::Image::filled(50, 50, Color::rgb255(200, 210, 220)));
    cell->addSubview(face);
    const Point text = layout->msgContentRect().origin;
    for (const auto& frame : {layout->msgContentCompactLayoutFrame(), layout->msgContentWideLayoutFrame()}) {
      if (!frame) continue;
      const Rect f = frame->frame();
      cell->addSubview(CTFrameView::initWithFrame(
          Rect(text.x + f.minX(), text.y + f.minY(), std::ceil(f.width()), std::ceil(f.height())), frame));
    }
    const struct {
      const char* what;
      std::string text;
      Rect rect;
      pf::gfx::FontRef font;
      Color color;
    } labels[] = {
        {"nickname", post.nickname, layout->nicknameRect(), pf::gfx::Font::boldSystemFont(layout->nicknameFontSize()),
         Color::black()},
        {"time", *r->showTime(), layout->postTimeRect(), pf::gfx::Font::systemFont(layout->postTimeFontSize()),
         Color::rgb255(120, 120, 120)},
        {"origin", post.source, layout->postOriginRect(), pf::gfx::Font::systemFont(layout->postOriginFontSize()),
         Color::rgb255(120, 120, 120)},
    };
    for (const auto& l : labels) {
      auto view = label(l.text, l.rect, l.font, l.color);
      cell->addSubview(view);
      placed.push_back({std::string(l.what) + " " + l.text, view, l.rect.offsetBy(0, y)});
    }
    screen->addSubview(cell);
    y += layout->cellRect().height();
  }
  screen->setFrame(Rect(0, 0, kScreenWidth, y));
  ASSERT_EQ(pf::ui::Renderer::writePNG(*screen, "timeline-screen.png"), pf::ui::kRenderOK);
  auto picture = pf::ui::Renderer::renderView(*screen);
  ASSERT_TRUE(picture);

  int fractional = 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.what);
    // Whole points, at least as wide as the text.
    const Size exact = pf::gfx::sizeWithFont(p.label->text(), *p.label->font());
    EXPECT_EQ(p.onScreen.width(), std::ceil(p.onScreen.width()));
    EXPECT_GE(p.onScreen.width(), exact.width);
    EXPECT_GE(p.onScreen.height(), exact.height);
    if (exact.width != std::floor(exact.width)) ++fractional;
    EXPECT_EQ(differingPixels(*picture, p), 0);
  }
  // The screen does test boxes cut below a fraction of a point.
  EXPECT_GT(fractional, 3);
}

TEST_F(TimelineScreenTest, ABoxCutToWholePointsBelowTheTextShowsAnEllipsis) {
  // The fault the screen above guards against: the same check sees it.
  const std::string nickname = "Alexander_Hamilton";
  auto font = pf::gfx::Font::boldSystemFont(18);
  const Size exact = pf::gfx::sizeWithFont(nickname, *font);
  ASSERT_NE(exact.width, std::floor(exact.width));
  auto screen = std::make_shared<pf::ui::View>(Rect(0, 0, 300, 40));
  screen->setBackgroundColor(Color::white());
  const Rect cut(10, 5, std::floor(exact.width), std::ceil(exact.height));
  auto view = label(nickname, cut, font, Color::black());
  screen->addSubview(view);
  auto picture = pf::ui::Renderer::renderView(*screen);
  EXPECT_GT(differingPixels(*picture, {"cut", view, cut}), 0);
}

}  // namespace
