// Draws the stand-in pictures of the picture viewers (see CMakeLists.txt).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"

#include "PngFile.h"

namespace fs = std::filesystem;
using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

fs::path gImages;
int gFailures = 0;

void draw(const std::string& name, int w, int h, const std::function<void(BitmapContext&)>& body) {
  auto c = BitmapContext::create(w, h);
  body(*c);
  if (!nr_tools::writePngFile(*c, gImages / name)) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    ++gFailures;
  }
}

void tile(BitmapContext& c) {
  c.setFillColor(Color{0.12, 0.12, 0.12, 0.85});
  c.beginPath();
  c.addRoundedRect(Rect(1, 1, 51, 51), 8);
  c.fillPath();
  c.setStrokeColor(Color{1, 1, 1, 0.35});
  c.setLineWidth(1);
  c.beginPath();
  c.addRoundedRect(Rect(1.5, 1.5, 50, 50), 8);
  c.strokePath();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  gImages = fs::path(argv[1]) / "images";
  fs::create_directories(gImages);
  const Color white{1, 1, 1, 0.9};
  draw("img_icon_save_default.png", 53, 53, [&](BitmapContext& c) {
    tile(c);
    c.setStrokeColor(white);
    c.setLineWidth(3);
    c.beginPath();
    c.moveTo(26.5, 11);
    c.lineTo(26.5, 31);
    c.moveTo(18, 23);
    c.lineTo(26.5, 31.5);
    c.lineTo(35, 23);
    c.moveTo(13, 33);
    c.lineTo(13, 41);
    c.lineTo(40, 41);
    c.lineTo(40, 33);
    c.strokePath();
  });
  draw("img_icon_vphoto_default.png", 53, 53, [&](BitmapContext& c) {
    tile(c);
    c.setStrokeColor(white);
    c.setLineWidth(2);
    c.beginPath();
    c.addRect(Rect(16, 12, 24, 20));
    c.strokePath();
    c.setFillColor(Color{0.12, 0.12, 0.12, 1});
    c.beginPath();
    c.addRect(Rect(11, 18, 26, 22));
    c.fillPath();
    c.beginPath();
    c.addRect(Rect(11, 18, 26, 22));
    c.strokePath();
    c.setFillColor(white);
    c.beginPath();
    c.moveTo(14, 37);
    c.lineTo(21, 27);
    c.lineTo(26, 33);
    c.lineTo(29, 30);
    c.lineTo(34, 37);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.addEllipseInRect(Rect(28, 21, 5, 5));
    c.fillPath();
  });
  return gFailures == 0 ? 0 : 1;
}
