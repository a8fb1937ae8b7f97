#pragma once
// RGBA colours with components from 0 to 1, not premultiplied.

#include <cstdint>

namespace pf::gfx {

struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // Components from 0 to 1; values outside are clamped.
  static Color rgba(double red, double green, double blue, double alpha = 1);
  // Components from 0 to 255, alpha from 0 to 1.
  static Color rgb255(int red, int green, int blue, double alpha = 1);
  static Color whiteLevel(double white, double alpha = 1);

  static Color black();
  static Color white();
  static Color clear();
  static Color red();
  static Color green();
  static Color blue();
  static Color yellow();
  static Color cyan();
  static Color magenta();
  static Color orange();
  static Color purple();
  static Color brown();
  static Color gray();       // 0.5 white
  static Color darkGray();   // 1/3 white
  static Color lightGray();  // 2/3 white

  Color withAlpha(double alpha) const;
  // One premultiplied 0xAARRGGBB word, the pixel format of bitmap contexts.
  std::uint32_t premultipliedARGB() const;
  static Color fromPremultipliedARGB(std::uint32_t pixel);

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace pf::gfx
