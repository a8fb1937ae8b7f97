// Draws the pictures of the navigation kit: the shadow a detail page casts
// to the left of its edge, a horizontal fade from clear to translucent black.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

constexpr int kShadowWidth = 10;
constexpr int kShadowHeight = 1004;  // a portrait page

bool writePNG(const pf::gfx::BitmapContext& context, const std::filesystem::path& file) {
  auto png = pf::gfx::encodePNG(*context.snapshot());
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

bool drawShadow(const std::filesystem::path& file) {
  auto context = pf::gfx::BitmapContext::create(kShadowWidth, kShadowHeight);
  if (!context) return false;
  context->drawLinearGradient({0, 0}, {double(kShadowWidth), 0}, pf::gfx::Color::rgba(0, 0, 0, 0),
                              pf::gfx::Color::rgba(0, 0, 0, 0.45), true, true);
  return writePNG(*context, file);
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
  const auto file = images / "navigationCtr_shadow.png";
  if (!drawShadow(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("wrote %s\n", file.c_str());
  return 0;
}
