// Draws the 105 emoticon pictures of the bundle: a round face in a colour of
// its own, two eyes, and the picture's number where the mouth would be; and
// writes the bundle's emoticon key table "faceIconConfig.plist", which gives
// each code of the client's list the number of its picture.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pf/core/PropertyList.h"
#include "pf/core/Value.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Resources.h"
#include "pf/gfx/Text.h"
#include "richtext/NRFaceIconManager.h"

#include "PngFile.h"

namespace {

constexpr int kCount = 105;
constexpr int kSide = 24;

// Hue in degrees, saturation and value from 0 to 1.
pf::gfx::Color fromHSV(double hue, double saturation, double value) {
  const double c = value * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) { r = c; g = x; }
  else if (h < 2) { r = x; g = c; }
  else if (h < 3) { g = c; b = x; }
  else if (h < 4) { g = x; b = c; }
  else if (h < 5) { r = x; b = c; }
  else { r = c; b = x; }
  const double m = value - c;
  return pf::gfx::Color::rgba(r + m, g + m, b + m);
}

bool drawFace(int number, const pf::gfx::Font& font, const std::filesystem::path& file) {
  auto context = pf::gfx::BitmapContext::create(kSide, kSide);
  if (!context) return false;
  // Spread the colours with the golden angle so neighbours differ.
  context->setFillColor(fromHSV(number * 137.508, 0.55, 0.95));
  context->fillEllipseInRect({1, 1, kSide - 2.0, kSide - 2.0});
  context->setStrokeColor(pf::gfx::Color::rgb255(90, 60, 20));
  context->setLineWidth(1);
  context->beginPath();
  context->addEllipseInRect({1.5, 1.5, kSide - 3.0, kSide - 3.0});
  context->strokePath();
  context->setFillColor(pf::gfx::Color::rgb255(40, 30, 20));
  context->fillEllipseInRect({7, 6, 3, 3});
  context->fillEllipseInRect({14, 6, 3, 3});

  char label[8];
  std::snprintf(label, sizeof label, "%d", number);
  const pf::gfx::Size size = pf::gfx::sizeWithFont(label, font);
  pf::gfx::drawText(*context, label, {(kSide - size.width) / 2, 11}, font, pf::gfx::Color::rgb255(40, 30, 20));

  return nr_tools::writePngFile(*context, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path resources = std::filesystem::absolute(argv[1]);
  pf::gfx::setResourceDirectory(resources.string());
  const std::filesystem::path images = resources / "images";
  std::error_code ec;
  std::filesystem::create_directories(images, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", images.c_str(), ec.message().c_str());
    return 1;
  }
  auto font = pf::gfx::Font::boldSystemFont(8);
  if (!font) return 1;
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "h%03d.png", i);
    if (!drawFace(i, *font, images / name)) {
      std::fprintf(stderr, "cannot write %s\n", (images / name).c_str());
      return 1;
    }
  }
  // Code i of the list is face number i and shows picture i.
  const auto& codes = NRFaceIconManager::faceIconArray();
  if (codes.size() != kCount) {
    std::fprintf(stderr, "the code list has %zu codes, not %d\n", codes.size(), kCount);
    return 1;
  }
  pf::core::Dictionary table;
  for (int i = 0; i < kCount; ++i) table[codes[i]] = pf::core::Value(std::int32_t(i));
  const std::filesystem::path config = resources / (std::string(NRFaceIconManager::kConfigResourceName) + "." +
                                                    NRFaceIconManager::kConfigResourceType);
  if (pf::core::writePropertyListFile(config.string(), pf::core::Value(std::move(table))) != pf::core::PlistError{}) {
    std::fprintf(stderr, "cannot write %s\n", config.c_str());
    return 1;
  }
  std::printf("wrote %d pictures to %s and the key table %s\n", kCount, images.c_str(), config.c_str());
  return 0;
}
