// Draws the stand-in pictures of the profile screens (see CMakeLists.txt).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"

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

// One segment of the counter bar: a soft vertical gradient, a divider on its
// right edge (none on the last one) and, when active, a blue bar along the
// bottom.
void segment(BitmapContext& c, double w, double h, bool last, bool active) {
  c.drawLinearGradient({0, 0}, {0, h}, active ? rgb(255, 255, 255) : rgb(248, 248, 248),
                       active ? rgb(236, 242, 247) : rgb(235, 235, 235));
  if (!last) {
    c.setFillColor(rgb(0, 0, 0, 0.10));
    c.fillRect({w - 1, 6, 1, h - 12});
  }
  if (active) {
    c.setFillColor(rgb(51, 116, 152));
    c.fillRect({6, h - 3, w - 12, 3});
  }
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

  struct Segment {
    const char* normal;
    const char* active;
    int width;
    bool last;
  };
  const Segment segments[] = {
      {"leftImage.png", "leftImageH.png", 121, false},
      {"midImage.png", "midImageH.png", 120, false},
      {"rightImage.png", "rightImageH.png", 119, true},
  };
  for (const Segment& s : segments) {
    write(s.normal, s.width, 37, [&s](BitmapContext& c, double w, double h) { segment(c, w, h, s.last, false); });
    write(s.active, s.width, 37, [&s](BitmapContext& c, double w, double h) { segment(c, w, h, s.last, true); });
  }
  // The new-follower badge: a red rounded bubble with a small tail below.
  write("newfriendTip.png", 38, 30, [](BitmapContext& c, double w, double h) {
    c.setFillColor(rgb(226, 62, 52));
    c.beginPath();
    c.addRoundedRect({3, 1, w - 6, 21}, 10);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.moveTo(w / 2 - 5, 21);
    c.lineTo(w / 2, h - 3);
    c.lineTo(w / 2 + 5, 21);
    c.closePath();
    c.fillPath();
    c.setStrokeColor(Color::white());
    c.setLineWidth(1.5);
    c.beginPath();
    c.addRoundedRect({3.75, 1.75, w - 7.5, 19.5}, 9.5);
    c.closePath();
    c.strokePath();
  });
  return gFailures == 0 ? 0 : 1;
}
