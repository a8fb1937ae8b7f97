#include "SamplePictures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Text.h"
#include "SampleGifCopies.h"

namespace sample {

namespace {

using pf::gfx::Color;
using pf::gfx::Rect;

// A small deterministic generator (the same number gives the same picture).
struct DiceInSamplePictures {
  std::uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  }
};

Color hue(double h, double s, double v) {
  const double c = v * s;
  const double hp = std::fmod(h, 1.0) * 6.0;
  const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  const double m = v - c;
  return Color::rgba(r + m, g + m, b + m);
}

// The first UTF-8 character of a text.
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return "?";
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.substr(0, n);
}

void centredText(pf::gfx::BitmapContext& cx, const std::string& text, const Rect& rect, double size, Color color) {
  auto font = pf::gfx::Font::boldSystemFont(size);
  const auto measured = pf::gfx::sizeWithFont(text, *font, rect.size, pf::gfx::LineBreakMode::TruncateTail);
  const Rect line(rect.origin.x, rect.origin.y + (rect.size.height - measured.height) / 2, rect.size.width,
                  measured.height);
  pf::gfx::drawText(cx, text, line, *font, pf::gfx::LineBreakMode::TruncateTail, pf::gfx::TextAlignment::Center, color);
}

std::shared_ptr<pf::gfx::Image> head(std::uint32_t number, const std::string& label, int side) {
  DiceInSamplePictures dice{number * 2654435761u + 7};
  const double s = side;
  const double inset = s / 12;
  auto cx = pf::gfx::BitmapContext::create(side, side);
  cx->setFillColor(hue(dice.next(), 0.45, 0.85));
  cx->fillRect(Rect(0, 0, s, s));
  cx->setFillColor(hue(dice.next(), 0.6, 0.55));
  const Rect disc(inset, inset, s - 2 * inset, s - 2 * inset);
  cx->fillEllipseInRect(disc);
  centredText(*cx, firstCharacter(label), disc, s * 52 / 120, Color::white());
  return cx->snapshot();
}

std::shared_ptr<pf::gfx::Image> landscape(std::uint32_t number, int width, int height) {
  DiceInSamplePictures dice{number * 2246822519u + 13};
  auto cx = pf::gfx::BitmapContext::create(width, height);
  const double skyHue = 0.5 + dice.next() * 0.2;
  cx->saveGState();
  cx->clipToRect(Rect(0, 0, width, height));
  cx->drawLinearGradient({0, 0}, {0, double(height)}, hue(skyHue, 0.5, 0.95), hue(skyHue + 0.05, 0.2, 1.0));
  cx->restoreGState();
  // The sun.
  cx->setFillColor(hue(0.1 + dice.next() * 0.05, 0.7, 1.0));
  const double r = height * (0.08 + dice.next() * 0.06);
  cx->fillEllipseInRect(Rect(width * (0.15 + dice.next() * 0.7) - r, height * (0.12 + dice.next() * 0.2), 2 * r, 2 * r));
  // Three rows of hills, nearer ones darker.
  for (int row = 0; row < 3; ++row) {
    const double base = height * (0.55 + row * 0.15);
    cx->setFillColor(hue(0.25 + dice.next() * 0.15, 0.5, 0.75 - row * 0.18));
    cx->beginPath();
    cx->moveTo(0, height);
    cx->lineTo(0, base);
    const int bumps = 3 + static_cast<int>(dice.next() * 3);
    for (int i = 1; i <= bumps; ++i) {
      const double x = width * i / bumps;
      const double peak = base - height * (0.08 + dice.next() * 0.18);
      cx->addQuadCurveTo(x - width / (2.0 * bumps), peak, x, base);
    }
    cx->lineTo(width, height);
    cx->closePath();
    cx->fillPath();
  }
  return cx->snapshot();
}

std::shared_ptr<pf::gfx::Image> banner(std::uint32_t number, const std::string& label) {
  auto picture = landscape(number + 1000, 728, 180);
  auto cx = pf::gfx::BitmapContext::create(728, 180);
  cx->drawImage(*picture, Rect(0, 0, 728, 180));
  cx->setFillColor(Color::rgba(0, 0, 0, 0.35));
  cx->fillRect(Rect(0, 120, 728, 60));
  centredText(*cx, label, Rect(20, 120, 688, 60), 28, Color::white());
  return cx->snapshot();
}

std::shared_ptr<pf::gfx::Image> icon(std::uint32_t number, const std::string& label) {
  DiceInSamplePictures dice{number * 40503u + 3};
  auto cx = pf::gfx::BitmapContext::create(96, 96);
  cx->setFillColor(hue(dice.next(), 0.55, 0.8));
  cx->beginPath();
  cx->addRoundedRect(Rect(0, 0, 96, 96), 18);
  cx->fillPath();
  centredText(*cx, firstCharacter(label), Rect(0, 0, 96, 96), 44, Color::white());
  return cx->snapshot();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> drawPicture(const std::string& kind, std::uint32_t number,
                                                     const std::string& label, int side) {
  // Commands run on several threads; drawing (fonts, text shaping) goes one at a time.
  static std::mutex drawing;
  std::lock_guard<std::mutex> g(drawing);
  std::shared_ptr<pf::gfx::Image> image;
  bool jpeg = false;
  if (kind == "head") {
    image = head(number, label, side > 0 ? side : 120);
  } else if (kind == "msg") {
    const auto [width, height] = messagePictureSize(number);
    image = landscape(number, width, height);
    jpeg = true;
  } else if (kind == "banner") {
    image = banner(number, label);
    jpeg = true;
  } else if (kind == "icon") {
    image = icon(number, label);
  }
  if (!image) return std::nullopt;
  auto bytes = jpeg ? pf::gfx::encodeJPEG(*image, 0.85) : pf::gfx::encodePNG(*image);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::pair<int, int> messagePictureSize(std::uint32_t number) {
  DiceInSamplePictures dice{number + 101};
  return dice.next() < 0.3 ? std::make_pair(480, 640) : std::make_pair(640, 480);
}

int scaledSide(const std::vector<std::uint8_t>& bytes) {
  const auto info = pf::gfx::readImageInfo(bytes.data(), bytes.size());
  if (!info || info->format == pf::gfx::ImageFormat::Unknown) return 0;
  const auto shown = info->size();
  const int longer = static_cast<int>(std::max(shown.width, shown.height));
  // A moving GIF is shown still below the played sizes: a copy there.
  if (info->format == pf::gfx::ImageFormat::GIF && gifBlocks(bytes).frames > 1)
    return std::max(longer, kSmallestPlayedSize);
  return longer;
}

int madeSize(int asked) {
  static constexpr int kSizes[] = {50, 60, 100, 150, 180, 216, 320, 460, 2000};
  if (asked <= 0) return 0;
  int made = kSizes[0];
  for (int size : kSizes)
    if (size <= asked) made = size;
  return made;
}

namespace {

// Whether any pixel of the picture lets what is behind it show.
bool seeThrough(const pf::gfx::Image& image) {
  if (!image.hasAlpha()) return false;
  return std::any_of(image.pixels().begin(), image.pixels().end(), [](std::uint32_t p) { return (p >> 24) != 0xFF; });
}

// The JPEG quality copies are written at.
constexpr int kCopyQuality = 85;

// A copy with at least this share of its picture's pixels (a scale of 0.9
// on each side) is no smaller than a JPEG written at this quality or below:
// at the copies' quality the same pixels take over a quarter more bytes,
// more than the fifth fewer pixels saves.
constexpr double kNearlyAllPixels = 0.81;
constexpr int kNoSmallerQuality = 70;

// The quality (1-100) a JPEG's first quantisation table was written at, as
// the common encoders scale the standard luminance table for it; 100 when it
// has none (nothing is then known of it).
int jpegQuality(const std::vector<std::uint8_t>& b) {
  static constexpr int kStandardSum = 3688;  // the standard luminance table's 64 steps together
  for (std::size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF;) {
    const std::uint8_t marker = b[at + 1];
    const std::size_t length = (std::size_t{b[at + 2]} << 8) | b[at + 3];
    if (marker == 0xDA || marker == 0xD9 || length < 2 || at + 2 + length > b.size()) break;
    if (marker == 0xDB && length >= 3) {
      const bool wide = (b[at + 4] >> 4) != 0;  // 16-bit steps
      if (length < 3 + (wide ? 128u : 64u)) break;
      long sum = 0;
      for (std::size_t i = 0; i < 64; ++i)
        sum += wide ? (long{b[at + 5 + 2 * i]} << 8) | b[at + 6 + 2 * i] : long{b[at + 5 + i]};
      // The encoders' scale in percent: 5000 / quality below 50, 200 - 2 * quality above.
      const double scale = 100.0 * static_cast<double>(sum) / kStandardSum;
      const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
      return std::clamp(static_cast<int>(std::lround(quality)), 1, 100);
    }
    at += 2 + length;
  }
  return 100;
}

// Whether a PNG of the copy may come out below `budget` bytes, estimated
// from a sample of its rows (six bands of up to eight rows, each row
// filtered as a PNG's rows are, deflated quickly), at
// a small share of what writing the PNG costs: noise and photographs come
// out far above, drawings and gradients far below.
bool pngMayFit(const pf::gfx::Image& copy, std::size_t budget) {
  constexpr int kBands = 6, kBandRows = 8;
  const int width = copy.pixelWidth(), height = copy.pixelHeight();
  const int channels = copy.hasAlpha() ? 4 : 3;
  const auto& px = copy.pixels();
  auto sample = [&](std::uint32_t p, int c) { return static_cast<std::uint8_t>(p >> (c == 3 ? 24 : 16 - 8 * c)); };
  // PNG's own filters bar the average: each sample less its left, its
  // upper or its Paeth neighbour.
  auto paeth = [](int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  std::vector<std::uint8_t> rows, filtered[3];
  int sampled = 0;
  for (int band = 0; band < kBands; ++band) {
    const int first = height <= kBands * kBandRows ? band * kBandRows
                                                   : static_cast<int>(std::int64_t{height - kBandRows} * band / (kBands - 1));
    // A band's first row is read as its second row's upper neighbours.
    for (int y = first + (first > 0 ? 1 : 0); y < std::min(height, first + kBandRows); ++y, ++sampled) {
      long sums[3] = {0, 0, 0};
      for (auto& f : filtered) f.clear();
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = px[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t l = x > 0 ? px[static_cast<std::size_t>(y) * width + x - 1] : 0;
        const std::uint32_t u = y > 0 ? px[static_cast<std::size_t>(y - 1) * width + x] : 0;
        const std::uint32_t ul = x > 0 && y > 0 ? px[static_cast<std::size_t>(y - 1) * width + x - 1] : 0;
        for (int c = 0; c < channels; ++c) {
          const int predicted[3] = {sample(l, c), sample(u, c), paeth(sample(l, c), sample(u, c), sample(ul, c))};
          for (int k = 0; k < 3; ++k) {
            const auto d = static_cast<std::uint8_t>(sample(p, c) - predicted[k]);
            filtered[k].push_back(d);
            sums[k] += std::min<int>(d, 256 - d);
          }
        }
      }
      const int best = static_cast<int>(std::min_element(sums, sums + 3) - sums);
      rows.insert(rows.end(), filtered[best].begin(), filtered[best].end());
    }
  }
  if (sampled == 0) return true;
  uLongf packed = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> out(packed);
  if (compress2(out.data(), &packed, rows.data(), static_cast<uLong>(rows.size()), 1) != Z_OK) return true;
  // Deflate at its quickest on a few bands overstates a PNG of the whole:
  // it may fit unless the estimate is four times the budget.
  const double estimate = static_cast<double>(packed) * height / sampled;
  return estimate < 4.0 * static_cast<double>(budget);
}

}  // namespace

pf::gfx::ImageDecodeLimits copyDecodeLimits(pf::gfx::ImageFormat format, int width, int height, double scale,
                                            std::int64_t copyPixels) {
  pf::gfx::ImageDecodeLimits limits = pf::gfx::screenPictureLimits();
  std::int64_t pixels = copyPixels;
  if (format == pf::gfx::ImageFormat::JPEG) {
    const int eighths = std::clamp(static_cast<int>(std::ceil(scale * 8 - 1e-9)), 1, 8);
    const std::int64_t w = (static_cast<std::int64_t>(width) * eighths + 7) / 8;
    const std::int64_t h = (static_cast<std::int64_t>(height) * eighths + 7) / 8;
    pixels = w * h;
  }
  limits.maxPixels = std::min(limits.maxPixels, std::max<std::int64_t>(pixels, 1));
  return limits;
}

std::vector<std::uint8_t> pictureAtSize(std::vector<std::uint8_t> bytes, int size) {
  if (size <= 0) return bytes;
  const auto info = pf::gfx::readImageInfo(bytes.data(), bytes.size());
  if (!info || info->format == pf::gfx::ImageFormat::Unknown) return bytes;
  const bool gif = info->format == pf::gfx::ImageFormat::GIF;
  const GifBlocks blocks = gif ? gifBlocks(bytes) : GifBlocks{};
  if (gif && blocks.frames == 0) return bytes;
  // A moving GIF is played at the played sizes and shown still below them.
  const bool still = !gif || blocks.frames == 1 || size < kSmallestPlayedSize;
  const auto shown = info->size();  // sides as displayed (a turned JPEG has them swapped)
  const double longer = std::max(shown.width, shown.height);
  if (longer <= size && (!gif || blocks.frames == 1 || !still)) return bytes;
  const double scale = std::min(1.0, size / longer);
  const int width = std::max(1, static_cast<int>(std::lround(shown.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(shown.height * scale)));
  // Found out from the header alone: a copy that keeps nearly every pixel
  // of a picture coded more coarsely than the copy would be (a JPEG of a
  // low quality, a moving GIF, whose frames the copy has in as many colours)
  // cannot be smaller than it, and is not made.
  if (scale * scale >= kNearlyAllPixels &&
      (gif ? !still : info->format == pf::gfx::ImageFormat::JPEG && jpegQuality(bytes) <= kNoSmallerQuality))
    return bytes;
  const pf::gfx::ImageDecodeLimits limits =
      copyDecodeLimits(info->format, info->pixelWidth, info->pixelHeight, scale, std::int64_t{width} * height);
  if (gif && !still) {
    auto moving = pf::gfx::decodeImage(bytes.data(), bytes.size(), limits);
    if (!moving || moving->frames().empty()) return bytes;
    auto written = writeMovingGif(*moving, blocks.colours, bytes.size());
    return written ? std::move(*written) : bytes;
  }
  // A still GIF copy is its first frame: the frames after it are not read.
  const std::vector<std::uint8_t> first = gif && blocks.frames > 1 ? firstFrameOf(bytes, blocks) : std::vector<std::uint8_t>{};
  const std::vector<std::uint8_t>& decoded = first.empty() ? bytes : first;
  auto image = pf::gfx::decodeImage(decoded.data(), decoded.size(), limits);
  if (!image) return bytes;
  // Decoded at the copy's size and as shown, the pixels are the copy;
  // otherwise (a JPEG's eighth, a turned one) they are drawn at its size.
  std::shared_ptr<pf::gfx::Image> copy = image;
  if (image->orientation() != pf::gfx::ImageOrientation::Up || image->pixelWidth() != width ||
      image->pixelHeight() != height) {
    auto cx = pf::gfx::BitmapContext::create(width, height);
    if (!cx) return bytes;
    cx->drawImage(*image, Rect(0, 0, width, height));
    copy = cx->snapshot();
  }
  // A copy is a JPEG, which is quick to write and small whatever the
  // picture holds, unless the picture lets the background show through
  // somewhere: that one stays a PNG.
  const bool clear = seeThrough(*copy);
  if (clear && !pngMayFit(*copy, bytes.size())) return bytes;
  auto encoded = clear ? pf::gfx::encodePNG(*copy) : pf::gfx::encodeJPEG(*copy, kCopyQuality / 100.0);
  // A copy is never larger than what it is made of. A picture a JPEG does
  // not make smaller (a drawing, a gradient, a small PNG) is tried as a PNG
  // when a sample of its rows says a PNG may be; one whose copy would
  // outgrow it whatever the format (noise, with clear pixels or not, a JPEG
  // of low quality) comes as it is, without writing the PNG.
  if (!clear && (!encoded || encoded->size() >= bytes.size()))
    encoded = pngMayFit(*copy, bytes.size()) ? pf::gfx::encodePNG(*copy) : std::nullopt;
  if (!encoded || encoded->size() >= bytes.size()) return bytes;
  return std::vector<std::uint8_t>(encoded->begin(), encoded->end());
}

std::string pictureType(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P') return "image/png";
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8) return "image/jpeg";
  if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') return "image/gif";
  return "application/octet-stream";
}

}  // namespace sample
