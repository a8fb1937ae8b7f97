// Draws the stand-in pictures of the map's annotation views: white speech
// bubbles and cards with a soft shadow, round head rings coloured by gender
// with a point at the bottom, a framed picture with a red pin.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using Draw = std::function<void(BitmapContext&)>;

bool write(const std::filesystem::path& file, int w, int h, const Draw& draw) {
  auto c = BitmapContext::create(w, h);
  if (!c) return false;
  draw(*c);
  auto png = pf::gfx::encodePNG(*c->snapshot());
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

const Color kShadow = Color::rgba(0, 0, 0, 0.35);
const Color kEdge = Color::rgb255(190, 186, 180);

// A rounded plate with a tail whose tip is at (tipX, h).
void plateWithTail(BitmapContext& c, double w, double h, double tailH, double tipX, double radius, Color fill,
                   Color edge) {
  const double bottom = h - tailH - 2;
  c.setShadow({0, 1}, 2.5, kShadow);
  c.setFillColor(fill);
  c.beginPath();
  c.addRoundedRect({1.5, 1.5, w - 3, bottom - 1.5}, radius);
  c.fillPath();
  c.clearShadow();
  c.beginPath();
  const double base = std::max(tipX, 2.0);
  c.moveTo(base, bottom - 1);
  c.lineTo(tipX, h - 1);
  c.lineTo(base + 16, bottom - 1);
  c.closePath();
  c.fillPath();
  c.setStrokeColor(edge);
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect({1.5, 1.5, w - 3, bottom - 1.5}, radius);
  c.strokePath();
  c.setFillColor(fill);
  c.fillRect({base + 1, bottom - 2, 14, 2});
  c.beginPath();
  c.moveTo(base, bottom);
  c.lineTo(tipX, h - 1);
  c.lineTo(base + 16, bottom);
  c.strokePath();
}

void bubble(BitmapContext& c, bool pressed) {
  plateWithTail(c, 72, 60, 10, 1.5, 10, pressed ? Color::rgb255(214, 232, 250) : Color::rgb255(255, 255, 255),
                pressed ? Color::rgb255(110, 160, 220) : kEdge);
}

void thumbnailFrame(BitmapContext& c) {
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.fillRect({0, 0, 64, 64});
  c.setStrokeColor(Color::rgb255(205, 200, 194));
  c.setLineWidth(1);
  c.strokeRect({0.5, 0.5, 63, 63});
}

void defaultFace(BitmapContext& c) {
  c.setFillColor(Color::rgb255(206, 210, 216));
  c.fillRect({0, 0, 50, 50});
  c.setFillColor(Color::rgb255(245, 246, 248));
  c.fillEllipseInRect({16, 9, 18, 18});
  c.fillEllipseInRect({8, 29, 34, 30});
}

void ringPicture(BitmapContext& c, Color colour) {
  // Ring around the head at (8, 8, 50, 50), point at the bottom centre (33, 76).
  c.setShadow({0, 1}, 2, kShadow);
  c.setFillColor(colour);
  c.beginPath();
  c.moveTo(24, 60);
  c.lineTo(33, 75);
  c.lineTo(42, 60);
  c.closePath();
  c.fillPath();
  c.beginPath();
  c.addEllipseInRect({3, 3, 60, 60});
  c.addEllipseInRect({8, 8, 50, 50});
  c.fillPath(pf::gfx::FillRule::EvenOdd);
  c.clearShadow();
  c.setStrokeColor(Color::rgba(1, 1, 1, 0.9));
  c.setLineWidth(1.5);
  c.beginPath();
  c.addEllipseInRect({7.5, 7.5, 51, 51});
  c.strokePath();
}

void vipMark(BitmapContext& c) {
  c.setFillColor(Color::rgb255(247, 160, 30));
  c.fillEllipseInRect({0.5, 0.5, 15, 15});
  c.setStrokeColor(Color::rgb255(255, 255, 255));
  c.setLineWidth(2);
  c.beginPath();
  c.moveTo(4, 5);
  c.lineTo(8, 11.5);
  c.lineTo(12, 5);
  c.strokePath();
}

void pictureFrame(BitmapContext& c) {
  c.setShadow({0, 1.5}, 3, kShadow);
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.beginPath();
  c.addRoundedRect({2, 5, 108, 92}, 4);
  c.fillPath();
  c.clearShadow();
  c.setFillColor(Color::rgb255(236, 234, 230));
  c.fillRect({7, 12, 98, 71});
}

void pin(BitmapContext& c) {
  c.setStrokeColor(Color::rgb255(120, 120, 126));
  c.setLineWidth(2);
  c.beginPath();
  c.moveTo(11, 14);
  c.lineTo(11, 29);
  c.strokePath();
  c.setShadow({0, 1}, 1.5, kShadow);
  c.setFillColor(Color::rgb255(220, 48, 40));
  c.fillEllipseInRect({2, 1, 18, 16});
  c.clearShadow();
  c.setFillColor(Color::rgba(1, 1, 1, 0.6));
  c.fillEllipseInRect({6, 4, 5, 4});
}

void closeButton(BitmapContext& c) {
  c.setFillColor(Color::rgb255(150, 150, 156, 0.9));
  c.fillEllipseInRect({12, 12, 20, 20});
  c.setStrokeColor(Color::rgb255(255, 255, 255));
  c.setLineWidth(2.2);
  c.beginPath();
  c.moveTo(17.5, 17.5);
  c.lineTo(26.5, 26.5);
  c.moveTo(26.5, 17.5);
  c.lineTo(17.5, 26.5);
  c.strokePath();
}

void card(BitmapContext& c, double w, double h, bool tail) {
  if (tail) {
    plateWithTail(c, w, h, 12, 1.5, 12, Color::rgb255(255, 255, 255), kEdge);
    return;
  }
  c.setShadow({0, 1.5}, 3, kShadow);
  c.setFillColor(Color::rgb255(255, 255, 255));
  c.beginPath();
  c.addRoundedRect({2, 2, w - 4, h - 5}, 10);
  c.fillPath();
  c.clearShadow();
  c.setStrokeColor(kEdge);
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect({2.5, 2.5, w - 5, h - 6}, 10);
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_map_images <resources folder>\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "images";
  std::filesystem::create_directories(dir);
  struct Item {
    const char* name;
    int w, h;
    Draw draw;
  } items[] = {
      {"pelto_around_msg_bg.png", 72, 60, [](BitmapContext& c) { bubble(c, false); }},
      {"pelto_around_msg_bg_pressed.png", 72, 60, [](BitmapContext& c) { bubble(c, true); }},
      {"pelto_around_msg_thumbnail_bg.png", 64, 64, thumbnailFrame},
      {"t_pelto_around_people_default_face.png", 50, 50, defaultFace},
      {"t_pelto_around_people_head_male_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(52, 132, 228)); }},
      {"t_pelto_around_people_head_male_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"t_pelto_around_people_head_female_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(236, 88, 140)); }},
      {"t_pelto_around_people_head_female_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"t_pelto_around_people_head_neutral_default.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(140, 146, 152)); }},
      {"t_pelto_around_people_head_neutral_pressed.png", 66, 76,
       [](BitmapContext& c) { ringPicture(c, Color::rgb255(247, 150, 30)); }},
      {"icon_authen_user.png", 16, 16, vipMark},
      {"pelto_around_pic_msg_bg.png", 112, 101, pictureFrame},
      {"pelto_around_pic_msg_pin.png", 22, 30, pin},
      {"pelto_map_dilixinxi_close.png", 42, 42, closeButton},
      {"pelto_map_hotplace_bg.png", 90, 60, [](BitmapContext& c) { card(c, 90, 60, true); }},
      {"pelto_map_travel_dest_bg.png", 61, 61, [](BitmapContext& c) { card(c, 61, 61, false); }},
  };
  for (const auto& item : items) {
    if (!write(dir / item.name, item.w, item.h, item.draw)) {
      std::fprintf(stderr, "could not write %s\n", item.name);
      return 1;
    }
  }
  return 0;
}
