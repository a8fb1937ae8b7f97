// Draws the stand-in pictures of the app shell's kit: the shadow a detail
// page casts to the left of its edge (a horizontal fade from clear to
// translucent black), the tip panel's icons, the unread badge's bubble, the
// empty-list picture and the loading strip's background and state icons.
#include <cstdio>
#include <filesystem>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace {

constexpr int kShadowWidth = 10;
constexpr int kShadowHeight = 1004;  // a portrait page


bool drawShadow(const std::filesystem::path& file) {
  auto context = pf::gfx::BitmapContext::create(kShadowWidth, kShadowHeight);
  if (!context) return false;
  context->drawLinearGradient({0, 0}, {double(kShadowWidth), 0}, pf::gfx::Color::rgba(0, 0, 0, 0),
                              pf::gfx::Color::rgba(0, 0, 0, 0.45), true, true);
  return nr_tools::writePngFile(*context, file);
}

// A white tick in a green disc (finished tips), 37 x 37.
bool drawTipSuccess(const std::filesystem::path& file) {
  auto c = pf::gfx::BitmapContext::create(37, 37);
  if (!c) return false;
  c->setFillColor(pf::gfx::Color::rgb255(76, 175, 80));
  c->fillEllipseInRect({1, 1, 35, 35});
  c->setStrokeColor(pf::gfx::Color::white());
  c->setLineWidth(4);
  c->setLineCap(pf::gfx::LineCap::Round);
  c->setLineJoin(pf::gfx::LineJoin::Round);
  c->beginPath();
  c->moveTo(10, 19);
  c->lineTo(16, 25);
  c->lineTo(27, 12);
  c->strokePath();
  return nr_tools::writePngFile(*c, file);
}

// A white cross in a red disc (failed tips), 37 x 37.
bool drawTipFailed(const std::filesystem::path& file) {
  auto c = pf::gfx::BitmapContext::create(37, 37);
  if (!c) return false;
  c->setFillColor(pf::gfx::Color::rgb255(220, 60, 50));
  c->fillEllipseInRect({1, 1, 35, 35});
  c->setStrokeColor(pf::gfx::Color::white());
  c->setLineWidth(4);
  c->setLineCap(pf::gfx::LineCap::Round);
  c->beginPath();
  c->moveTo(12, 12);
  c->lineTo(25, 25);
  c->moveTo(25, 12);
  c->lineTo(12, 25);
  c->strokePath();
  return nr_tools::writePngFile(*c, file);
}

// The unread bubble: a red capsule with a white rim, 25 x 20, stretched with
// caps of 12 and 10.
bool drawUnreadBubble(const std::filesystem::path& file) {
  auto c = pf::gfx::BitmapContext::create(25, 20);
  if (!c) return false;
  c->setFillColor(pf::gfx::Color::white());
  c->beginPath();
  c->addRoundedRect({0, 0, 25, 20}, 10);
  c->fillPath();
  c->setFillColor(pf::gfx::Color::rgb255(214, 40, 40));
  c->beginPath();
  c->addRoundedRect({1.5, 1.5, 22, 17}, 8.5);
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// The empty-list picture: a cup on a saucer in soft blue-grey, 148 x 162.
bool drawEmptyListPicture(const std::filesystem::path& file) {
  auto c = pf::gfx::BitmapContext::create(148, 162);
  if (!c) return false;
  const auto ink = pf::gfx::Color::rgb255(170, 192, 205);
  c->setFillColor(ink);
  c->fillEllipseInRect({14, 128, 120, 24});       // saucer
  c->beginPath();                                  // cup
  c->moveTo(30, 60);
  c->lineTo(118, 60);
  c->lineTo(108, 126);
  c->lineTo(40, 126);
  c->closePath();
  c->fillPath();
  c->setStrokeColor(ink);
  c->setLineWidth(8);
  c->strokeRect({116, 72, 18, 30});                // handle
  c->setLineWidth(4);
  c->setLineCap(pf::gfx::LineCap::Round);
  for (double x : {54.0, 74.0, 94.0}) {            // steam
    c->beginPath();
    c->moveTo(x, 50);
    c->addCurveTo(x - 10, 38, x + 10, 26, x, 12);
    c->strokePath();
  }
  return nr_tools::writePngFile(*c, file);
}

// The loading strip's background: pale yellow with a darker bottom rule,
// 201 x 28, stretched with caps of 100 and 10.
bool drawLoadingBackground(const std::filesystem::path& file) {
  auto c = pf::gfx::BitmapContext::create(201, 28);
  if (!c) return false;
  c->drawLinearGradient({0, 0}, {0, 28}, pf::gfx::Color::rgb255(255, 250, 222), pf::gfx::Color::rgb255(250, 238, 190),
                        true, true);
  c->setFillColor(pf::gfx::Color::rgb255(222, 205, 140));
  c->fillRect({0, 27, 201, 1});
  return nr_tools::writePngFile(*c, file);
}

// The loading strip's state icons, 16 x 18: a tick or an exclamation mark.
bool drawLoadingState(const std::filesystem::path& file, bool success) {
  auto c = pf::gfx::BitmapContext::create(16, 18);
  if (!c) return false;
  c->setFillColor(success ? pf::gfx::Color::rgb255(90, 160, 60) : pf::gfx::Color::rgb255(210, 80, 40));
  c->fillEllipseInRect({0, 1, 16, 16});
  c->setStrokeColor(pf::gfx::Color::white());
  c->setLineWidth(2);
  c->setLineCap(pf::gfx::LineCap::Round);
  c->beginPath();
  if (success) {
    c->moveTo(4, 9);
    c->lineTo(7, 12);
    c->lineTo(12, 6);
  } else {
    c->moveTo(8, 4);
    c->lineTo(8, 10);
    c->moveTo(8, 13.5);
    c->lineTo(8, 13.6);
  }
  c->strokePath();
  return nr_tools::writePngFile(*c, file);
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
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", images.c_str(), ec.message().c_str());
    return 1;
  }
  struct Job {
    const char* name;
    bool (*draw)(const std::filesystem::path&);
  };
  const Job jobs[] = {
      {"navigationCtr_shadow.png", drawShadow},
      {"TipsSucIcon.png", drawTipSuccess},
      {"TipsFailedIcon.png", drawTipFailed},
      {"img_left_navigation_bar_unread.png", drawUnreadBubble},
      {"img_public_cafe.png", drawEmptyListPicture},
      {"img_loadingBackgroud.png", drawLoadingBackground},
      {"img_loading_success.png", [](const std::filesystem::path& f) { return drawLoadingState(f, true); }},
      {"img_loading_error.png", [](const std::filesystem::path& f) { return drawLoadingState(f, false); }},
  };
  for (const Job& job : jobs) {
    const auto file = images / job.name;
    if (!job.draw(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("wrote %s\n", file.c_str());
  }
  return 0;
}
