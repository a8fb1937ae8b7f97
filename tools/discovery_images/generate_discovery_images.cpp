// Draws the stand-in pictures of the discovery screens (see CMakeLists.txt).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"
#include "pf/gfx/Text.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;
using Path = std::filesystem::path;

Path gOut;
int gFailures = 0;

void write(const std::string& name, int w, int h, const std::function<void(BitmapContext&, double, double)>& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) {
    ++gFailures;
    return;
  }
  draw(*c, w, h);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  std::ofstream out(gOut / name, std::ios::binary | std::ios::trunc);
  if (!png || !out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
    ++gFailures;
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
  }
}

Color rgb(int r, int g, int b, double a = 1) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

void roundedFill(BitmapContext& c, const Rect& r, double radius, Color fill) {
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.fillPath();
}

void roundedStroke(BitmapContext& c, const Rect& r, double radius, Color stroke, double width) {
  c.setStrokeColor(stroke);
  c.setLineWidth(width);
  c.beginPath();
  c.addRoundedRect(r, radius);
  c.closePath();
  c.strokePath();
}

// A channel icon: a rounded tile in the channel's colour with a soft top
// light and one white character.
void channelIcon(BitmapContext& c, double w, Color top, Color bottom, const char* glyph) {
  const Rect tile{8, 5, w - 16, w - 16};
  c.saveGState();
  c.beginPath();
  c.addRoundedRect(tile, 11);
  c.closePath();
  c.clip();
  c.drawLinearGradient({0, tile.origin.y}, {0, tile.origin.y + tile.size.height}, top, bottom);
  c.restoreGState();
  roundedStroke(c, {8.5, 5.5, w - 17, w - 17}, 11, rgb(0, 0, 0, 0.12), 1);
  pf::gfx::drawText(c, glyph, Rect(tile.origin.x, tile.origin.y + 9, tile.size.width, tile.size.height - 9),
                    *pf::gfx::Font::boldSystemFont(24), pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center,
                    Color::white());
}

void chevron(BitmapContext& c, double w, double h, bool up) {
  c.setStrokeColor(rgb(120, 132, 144));
  c.setLineWidth(2.5);
  c.beginPath();
  const double x0 = w / 2 - 8, x1 = w / 2 + 8, mid = w / 2;
  if (up) {
    c.moveTo(x0, h - 2);
    c.lineTo(mid, 2);
    c.lineTo(x1, h - 2);
  } else {
    c.moveTo(x0, 2);
    c.lineTo(mid, h - 2);
    c.lineTo(x1, 2);
  }
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  pf::gfx::setResourceDirectory(argv[1]);
  gOut = Path(argv[1]) / "images";
  std::filesystem::create_directories(gOut);

  struct Icon {
    const char* name;
    Color top, bottom;
    const char* glyph;
  };
  const Icon icons[] = {
      {"t_pelto_guangchang_icon_remenhuati_pressed.png", rgb(255, 150, 80), rgb(232, 96, 52), "#"},
      {"t_pelto_guangchang_icon_aroundpeople_pressed.png", rgb(96, 196, 120), rgb(52, 150, 84), "人"},
      {"t_pelto_guangchang_icon_aroundpelto_pressed.png", rgb(92, 186, 214), rgb(44, 136, 180), "附"},
      {"t_pelto_guangchang_icon_remenguangbo_pressed.png", rgb(240, 104, 110), rgb(200, 56, 70), "播"},
      {"t_pelto_guangchang_icon_remenyonghu_pressed.png", rgb(120, 148, 232), rgb(72, 96, 200), "热"},
      {"t_pelto_guangchang_icon_mingren_pressed.png", rgb(246, 192, 70), rgb(220, 146, 30), "名"},
      {"t_pelto_guangchang_icon_guess_pressed.png", rgb(180, 124, 220), rgb(132, 76, 184), "猜"},
  };
  for (const auto& icon : icons) {
    write(icon.name, 64, 67, [&icon](BitmapContext& c, double w, double) {
      channelIcon(c, w, icon.top, icon.bottom, icon.glyph);
    });
  }
  // The frame behind a server channel's fetched icon (icon at 7, 4, 50 by 50).
  write("t_pelto_guangchang_pindao_dedault.png", 64, 67, [](BitmapContext& c, double, double) {
    roundedFill(c, {5, 2, 54, 56}, 9, rgb(0, 0, 0, 0.10));
    roundedFill(c, {5, 1, 54, 55}, 9, Color::white());
    roundedStroke(c, {5.5, 1.5, 53, 54}, 9, rgb(200, 208, 216), 1);
  });
  // The glow behind the selected channel.
  write("t_pelto_guangchang_pindao_pressed.png", 64, 67, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {1, 0, w - 2, h - 1}, 12, rgb(74, 144, 226, 0.22));
    roundedStroke(c, {1.5, 0.5, w - 3, h - 2}, 12, rgb(74, 144, 226, 0.55), 1);
  });
  // The light strip behind the titles of a row.
  write("t_pelto_guangchang_title_muban.png", 462, 40, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h}, 8, rgb(255, 255, 255, 0.55));
    roundedStroke(c, {0.5, 0.5, w - 1, h - 1}, 8, rgb(206, 214, 220), 1);
  });
  // The shadow under the navigation at the top of the panel.
  write("t_pelto_guangchang_mid_top.png", 480, 10, [](BitmapContext& c, double w, double h) {
    c.drawLinearGradient({0, 0}, {0, h}, rgb(0, 0, 0, 0.14), rgb(0, 0, 0, 0));
    (void)w;
  });
  // The arrow bar: a tab hanging under the panel with a thin rule above it.
  write("t_pelto_guangchang_title_down.png", 480, 34, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(223, 230, 234));
    c.fillRect({0, 0, w, 10});
    c.setFillColor(rgb(196, 206, 214));
    c.fillRect({0, 9, w, 1});
    const double tw = 90, tx = (w - tw) / 2;
    roundedFill(c, {tx, 0, tw, h - 4}, 8, rgb(223, 230, 234));
    c.setStrokeColor(rgb(196, 206, 214));
    c.setLineWidth(1);
    c.beginPath();
    c.moveTo(tx + 0.5, 10);
    c.lineTo(tx + 0.5, h - 12);
    c.addArcToPoint(tx + 0.5, h - 4.5, tx + 8, h - 4.5, 8);
    c.lineTo(tx + tw - 8, h - 4.5);
    c.addArcToPoint(tx + tw - 0.5, h - 4.5, tx + tw - 0.5, h - 12, 8);
    c.lineTo(tx + tw - 0.5, 10);
    c.strokePath();
  });
  write("t_pelto_guangchang_title_down_icon_up.png", 34, 11,
        [](BitmapContext& c, double w, double h) { chevron(c, w, h, true); });
  write("t_pelto_guangchang_title_down_icon_down.png", 34, 11,
        [](BitmapContext& c, double w, double h) { chevron(c, w, h, false); });
  // The reference mark between a topic and its message count.
  write("hot_topic_ref_icon.png", 18, 16, [](BitmapContext& c, double w, double h) {
    roundedFill(c, {0, 0, w, h - 4}, 3, rgb(115, 165, 195));
    c.beginPath();
    c.moveTo(4, h - 5);
    c.lineTo(4, h);
    c.lineTo(9, h - 5);
    c.closePath();
    c.fillPath();
    c.setFillColor(Color::white());
    for (int i = 0; i < 3; ++i) c.fillRect({4 + 4.0 * i, 5, 2, 2});
  });
  return gFailures == 0 ? 0 : 1;
}
