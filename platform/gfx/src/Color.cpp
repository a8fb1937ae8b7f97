/*
 * Builds colours from components held to 0..1 and converts them to and from 32-bit words with
 * alpha in the top byte and red, green and blue below it, each multiplied by alpha.
 */
#include "pf/gfx/Color.h"

#include <algorithm>
#include <cmath>

namespace pf::gfx {

namespace {
// std::clamp would pass a NaN through, and rounding one to an integer has no defined result, so it
// becomes 0 here.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }
std::uint32_t byte(double v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255)); }
}  // namespace

Color Color::rgba(double r, double g, double b, double a) {
  return {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
}
Color Color::rgb255(int r, int g, int b, double a) { return rgba(r / 255.0, g / 255.0, b / 255.0, a); }
Color Color::whiteLevel(double w, double a) { return rgba(w, w, w, a); }

Color Color::black() { return {0, 0, 0, 1}; }
Color Color::white() { return {1, 1, 1, 1}; }
Color Color::clear() { return {0, 0, 0, 0}; }
Color Color::red() { return {1, 0, 0, 1}; }
Color Color::green() { return {0, 1, 0, 1}; }
Color Color::blue() { return {0, 0, 1, 1}; }
Color Color::yellow() { return {1, 1, 0, 1}; }
Color Color::cyan() { return {0, 1, 1, 1}; }
Color Color::magenta() { return {1, 0, 1, 1}; }
Color Color::orange() { return {1, 0.5, 0, 1}; }
Color Color::purple() { return {0.5, 0, 0.5, 1}; }
Color Color::brown() { return {0.6, 0.4, 0.2, 1}; }
Color Color::gray() { return whiteLevel(0.5); }
Color Color::darkGray() { return whiteLevel(1.0 / 3); }
Color Color::lightGray() { return whiteLevel(2.0 / 3); }

Color Color::withAlpha(double alpha) const { return rgba(r, g, b, alpha); }

// Multiplies before rounding: red at alpha 0.5 gives 127.5, rounded to 128, in both bytes, so
// 0x80800000.
std::uint32_t Color::premultipliedARGB() const {
  double al = clamp01(a);
  return byte(al) << 24 | byte(r * al) << 16 | byte(g * al) << 8 | byte(b * al);
}

// Zero alpha holds no recoverable colour and would divide by zero. A channel above its alpha
// clamps to 1. Low alpha loses detail: at alpha byte 1, a channel can only come back as 0 or 1.
Color Color::fromPremultipliedARGB(std::uint32_t p) {
  double al = (p >> 24) / 255.0;
  if (al == 0) return clear();
  auto ch = [&](int shift) { return clamp01(((p >> shift) & 0xff) / 255.0 / al); };
  return {ch(16), ch(8), ch(0), al};
}

}  // namespace pf::gfx
