// Draws the bundle pictures that the message cell layouts measure: picture and
// video placeholders, the location and music marks, the refresh and repost
// buttons, the letter arrows of the private-message list, the wall sign and
// the verified mark. Each is drawn at the size its place in the cell calls for.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "foundation/MessageRecordTool.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "richtext/NRLexer.h"
#include "richtext/NRMsgDetailedCellLayout.h"

#include "PngFile.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Path = std::filesystem::path;
using Layout = NRMsgDetailedCellLayout;

constexpr double kPi = std::numbers::pi;


// A picture placeholder: a pale frame holding a sun over two hills.
bool drawPicturePlaceholder(const Path& file, int width, int height) {
  auto c = BitmapContext::create(width, height);
  if (!c) return false;
  const double w = width, h = height;
  c->setFillColor(Color::rgb255(236, 238, 240));
  c->fillRect({0, 0, w, h});
  c->setStrokeColor(Color::rgb255(208, 212, 216));
  c->setLineWidth(1);
  c->strokeRect({0.5, 0.5, w - 1, h - 1});
  const double s = std::min(w, h) / 3;  // the motif's size
  const double x = (w - 1.4 * s) / 2, y = (h - s) / 2;
  const auto ink = Color::rgb255(196, 202, 208);
  c->setFillColor(ink);
  c->fillEllipseInRect({x + 0.95 * s, y, 0.35 * s, 0.35 * s});
  c->beginPath();
  c->moveTo(x, y + s);
  c->lineTo(x + 0.45 * s, y + 0.35 * s);
  c->lineTo(x + 0.8 * s, y + 0.75 * s);
  c->lineTo(x + 1.0 * s, y + 0.55 * s);
  c->lineTo(x + 1.4 * s, y + s);
  c->closePath();
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// The video placeholder: dark, with a white play triangle in a ring.
bool drawVideoPlaceholder(const Path& file, int side) {
  auto c = BitmapContext::create(side, side);
  if (!c) return false;
  const double s = side;
  c->setFillColor(Color::rgb255(58, 62, 68));
  c->fillRect({0, 0, s, s});
  const double r = s / 6, cx = s / 2, cy = s / 2;
  c->setStrokeColor(Color::white());
  c->setLineWidth(std::max(2.0, s / 60));
  c->beginPath();
  c->addEllipseInRect({cx - r, cy - r, 2 * r, 2 * r});
  c->strokePath();
  c->setFillColor(Color::white());
  c->beginPath();
  c->moveTo(cx - 0.35 * r, cy - 0.5 * r);
  c->lineTo(cx + 0.55 * r, cy);
  c->lineTo(cx - 0.35 * r, cy + 0.5 * r);
  c->closePath();
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// The location mark: a blue map pin, 12 x 14.
bool drawLocationMark(const Path& file) {
  auto c = BitmapContext::create(12, 14);
  if (!c) return false;
  c->setFillColor(Color::rgb255(70, 130, 200));
  c->beginPath();
  c->addArc(6, 5.5, 5, kPi * 0.8, kPi * 0.2, true);
  c->lineTo(6, 14);
  c->closePath();
  c->fillPath();
  c->setFillColor(Color::white());
  c->fillEllipseInRect({4, 3.5, 4, 4});
  return nr_tools::writePngFile(*c, file);
}

// The music mark: a purple note, 14 x 14.
bool drawMusicMark(const Path& file) {
  auto c = BitmapContext::create(14, 14);
  if (!c) return false;
  const auto ink = Color::rgb255(150, 90, 190);
  c->setFillColor(ink);
  c->fillEllipseInRect({1, 9, 6, 4.5});
  c->fillRect({5.5, 1, 1.6, 10.5});
  c->beginPath();
  c->moveTo(5.5, 1);
  c->lineTo(12.5, 2.5);
  c->lineTo(12.5, 5.5);
  c->lineTo(7.1, 4.2);
  c->closePath();
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// The refresh button of the detail footer: a grey round arrow on a light
// disc, 32 x 32.
bool drawRefreshButton(const Path& file) {
  auto c = BitmapContext::create(32, 32);
  if (!c) return false;
  c->setFillColor(Color::rgb255(240, 242, 244));
  c->fillEllipseInRect({1, 1, 30, 30});
  const auto ink = Color::rgb255(110, 120, 130);
  c->setStrokeColor(ink);
  c->setLineWidth(2.5);
  c->setLineCap(pf::gfx::LineCap::Round);
  c->beginPath();
  c->addArc(16, 16, 8, -kPi * 0.35, kPi * 1.35, true);
  c->strokePath();
  // The arrow head at the arc's start.
  const double ax = 16 + 8 * std::cos(-kPi * 0.35), ay = 16 + 8 * std::sin(-kPi * 0.35);
  c->setFillColor(ink);
  c->beginPath();
  c->moveTo(ax + 4, ay - 3.5);
  c->lineTo(ax + 3, ay + 4);
  c->lineTo(ax - 3.5, ay + 0.5);
  c->closePath();
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// The repost icon of a comment row: two arrows in a loop, 16 x 16.
bool drawRepostIcon(const Path& file) {
  auto c = BitmapContext::create(16, 16);
  if (!c) return false;
  const auto ink = Color::rgb255(100, 118, 131);
  c->setStrokeColor(ink);
  c->setFillColor(ink);
  c->setLineWidth(1.6);
  c->setLineJoin(pf::gfx::LineJoin::Round);
  c->beginPath();
  c->moveTo(2, 8);
  c->lineTo(2, 4);
  c->lineTo(12, 4);
  c->moveTo(14, 8);
  c->lineTo(14, 12);
  c->lineTo(4, 12);
  c->strokePath();
  c->beginPath();
  c->moveTo(11, 1);
  c->lineTo(15, 4);
  c->lineTo(11, 7);
  c->closePath();
  c->moveTo(5, 9);
  c->lineTo(1, 12);
  c->lineTo(5, 15);
  c->closePath();
  c->fillPath();
  return nr_tools::writePngFile(*c, file);
}

// A letter arrow of the private-message list, 16 x 16: an arrow pointing
// right (a letter sent) or left (a letter received).
bool drawLetterArrow(const Path& file, bool right) {
  auto c = BitmapContext::create(16, 16);
  if (!c) return false;
  c->setFillColor(right ? Color::rgb255(90, 160, 90) : Color::rgb255(70, 130, 200));
  c->saveGState();
  if (!right) {
    c->translate(16, 0);
    c->scale(-1, 1);
  }
  c->beginPath();
  c->moveTo(2, 6);
  c->lineTo(8, 6);
  c->lineTo(8, 2);
  c->lineTo(14, 8);
  c->lineTo(8, 14);
  c->lineTo(8, 10);
  c->lineTo(2, 10);
  c->closePath();
  c->fillPath();
  c->restoreGState();
  return nr_tools::writePngFile(*c, file);
}

// The wall sign: a yellow warning-style triangle with a dark mark, 16 x 16.
bool drawWallSign(const Path& file) {
  auto c = BitmapContext::create(16, 16);
  if (!c) return false;
  c->setFillColor(Color::rgb255(245, 200, 40));
  c->beginPath();
  c->moveTo(8, 1);
  c->lineTo(15, 14.5);
  c->lineTo(1, 14.5);
  c->closePath();
  c->fillPath();
  c->setFillColor(Color::rgb255(90, 70, 10));
  c->fillRect({7.2, 5, 1.6, 5.5});
  c->fillRect({7.2, 11.5, 1.6, 1.6});
  return nr_tools::writePngFile(*c, file);
}

// The verified mark after a nickname: a white V on an orange disc, 16 x 16.
bool drawVerifiedMark(const Path& file) {
  auto c = BitmapContext::create(16, 16);
  if (!c) return false;
  c->setFillColor(Color::rgb255(240, 140, 30));
  c->fillEllipseInRect({0.5, 0.5, 15, 15});
  c->setStrokeColor(Color::white());
  c->setLineWidth(2);
  c->setLineCap(pf::gfx::LineCap::Round);
  c->setLineJoin(pf::gfx::LineJoin::Round);
  c->beginPath();
  c->moveTo(4.5, 4.5);
  c->lineTo(8, 11.5);
  c->lineTo(11.5, 4.5);
  c->strokePath();
  return nr_tools::writePngFile(*c, file);
}

// The file name of a bundle picture: names without a type are PNG files.
std::string fileName(std::string name) {
  if (!Path(name).has_extension()) name += ".png";
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const Path images = std::filesystem::absolute(argv[1]) / "images";
  std::error_code ec;
  std::filesystem::create_directories(images, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", images.c_str(), ec.message().c_str());
    return 1;
  }
  struct Job {
    std::string name;
    bool (*draw)(const Path&);
  };
  const Job jobs[] = {
      {Layout::kDetailDefaultImage, [](const Path& f) { return drawPicturePlaceholder(f, 290, 290); }},
      {Layout::kDetailDefaultVideo, [](const Path& f) { return drawVideoPlaceholder(f, 290); }},
      {Layout::kConversationDefaultImage, [](const Path& f) { return drawPicturePlaceholder(f, 110, 91); }},
      {Layout::kLocationIconImage, drawLocationMark},
      {Layout::kMusicIconImage, drawMusicMark},
      {Layout::kRefreshButtonImage, drawRefreshButton},
      {Layout::kRetweetButtonImage, drawRepostIcon},
      {Layout::kLetterArrowRightImage, [](const Path& f) { return drawLetterArrow(f, true); }},
      {Layout::kLetterArrowLeftImage, [](const Path& f) { return drawLetterArrow(f, false); }},
      {NRLexer::kWallSignImageName, drawWallSign},
      {MessageRecordTool::kVipMarkImageName, drawVerifiedMark},
  };
  for (const Job& job : jobs) {
    const Path file = images / fileName(job.name);
    if (!job.draw(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("wrote %s\n", file.c_str());
  }
  return 0;
}
