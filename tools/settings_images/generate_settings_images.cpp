// Draws the settings pages' pictures (see CMakeLists.txt).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"

#include "PngFile.h"

using pf::gfx::BitmapContext;
using pf::gfx::Color;

namespace {

// Produces two small pictures and one HTML page for the resources folder named on the command
// line. Each drawing function returns a finished bitmap, which save hands to the PNG writer, while
// the page is a constant string written as it stands. main makes the images folder first, then
// runs the steps as one chain that ends at the first failure.
bool save(const std::shared_ptr<BitmapContext>& c, const std::filesystem::path& file) {
  return nr_tools::writePngFile(*c, file);
}

// A blue tick on a clear ground.
std::shared_ptr<BitmapContext> check() {
  auto c = BitmapContext::create(22, 22);
  c->setStrokeColor(Color::rgb255(38, 110, 210));
  c->setLineWidth(3);
  c->beginPath();
  // The tick spans x 4 to 18 and y 5.5 to 16.5, so its middle is (11, 11), the centre of the 22 x
  // 22 picture.
  c->moveTo(4, 11.5);
  c->lineTo(9, 16.5);
  c->lineTo(18, 5.5);
  c->strokePath();
  return c;
}

// The mark of a newer version on the settings' version row: a red pill
// with "NEW" in white.
std::shared_ptr<BitmapContext> newMark() {
  auto c = BitmapContext::create(36, 20);
  c->setFillColor(Color::rgb255(226, 58, 46));
  c->beginPath();
  // The radius 9.5 is half the height 19, which makes both ends half circles; the half pixel inset
  // leaves room for smooth edges.
  c->addRoundedRect({0.5, 0.5, 35, 19}, 9.5);
  c->fillPath();
  pf::gfx::drawText(*c, "NEW", {0, 3, 36, 14}, *pf::gfx::Font::boldSystemFont(11), pf::gfx::LineBreakMode::Clip,
                    pf::gfx::TextAlignment::Center, Color::white());
  return c;
}

// The about page: plain HTML and CSS, no scripts, nothing fetched.
constexpr const char* kAboutHtml = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>关于微博</title>
<style>
body { margin: 0; padding: 24px 32px; font-family: sans-serif; color: #333333; background: #ffffff; }
h1 { font-size: 24px; color: #1f5fa8; margin: 8px 0 4px 0; }
p.version { font-size: 14px; color: #888888; margin: 0 0 18px 0; }
p { font-size: 15px; line-height: 24px; margin: 0 0 12px 0; }
h2 { font-size: 16px; color: #444444; margin: 20px 0 8px 0; border-bottom: 1px solid #dddddd; padding-bottom: 4px; }
a { color: #1f6fd0; text-decoration: none; }
p.copyright { font-size: 12px; color: #999999; margin-top: 28px; }
</style>
</head>
<body>
<h1>微博 HD</h1>
<p class="version">版本 2.8.0</p>
<p>随时随地分享身边的新鲜事。在平板上浏览好友的广播、图片和话题，发表你的看法，和朋友们一起交流。</p>
<h2>联系我们</h2>
<p>官方网站：<a id="site" href="https://pelto.example/">https://pelto.example/</a></p>
<p>意见反馈：<a id="mail" href="mailto:feedback@pelto.example">feedback@pelto.example</a></p>
<p>使用帮助：<a id="help" href="http://pelto.example/help">http://pelto.example/help</a></p>
<p class="copyright">Copyright © 2026 微博团队 保留所有权利</p>
</body>
</html>
)";

bool writeText(const std::filesystem::path& file, const char* text) {
  // Binary mode keeps the line ends as they are in the string. If the file cannot be opened, the
  // stream is already failed, so the insertion writes nothing and the result is false.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path images = std::filesystem::absolute(argv[1]) / "images";
  std::error_code ec;
  std::filesystem::create_directories(images, ec);
  // The order matters: || stops at the first true test, so nothing is drawn or written when the
  // folder could not be made.
  if (ec || !save(check(), images / "t_pelto_setting_font_check.png") || !save(newMark(), images / "pelto_set_new_mark.png") ||
      !writeText(std::filesystem::absolute(argv[1]) / "about.html", kAboutHtml)) {
    std::fprintf(stderr, "cannot write into %s\n", images.c_str());
    return 1;
  }
  return 0;
}
