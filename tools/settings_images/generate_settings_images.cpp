// Draws the settings pages' pictures (see CMakeLists.txt).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

using pf::gfx::BitmapContext;
using pf::gfx::Color;

namespace {

bool save(const std::shared_ptr<BitmapContext>& c, const std::filesystem::path& file) {
  auto png = pf::gfx::encodePNG(*c->snapshot());
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

// A blue tick on a clear ground.
std::shared_ptr<BitmapContext> check() {
  auto c = BitmapContext::create(22, 22);
  c->setStrokeColor(Color::rgb255(38, 110, 210));
  c->setLineWidth(3);
  c->beginPath();
  c->moveTo(4, 11.5);
  c->lineTo(9, 16.5);
  c->lineTo(18, 5.5);
  c->strokePath();
  return c;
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
  if (ec || !save(check(), images / "t_pelto_setting_font_check.png")) {
    std::fprintf(stderr, "cannot write into %s\n", images.c_str());
    return 1;
  }
  return 0;
}
