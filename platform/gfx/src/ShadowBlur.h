#pragma once
// Blurs the alpha channel of an ARGB32 bitmap in place (three box passes,
// close to a Gaussian whose spread matches the blur radius of a shadow).

namespace pf::gfx {

void blurAlpha(unsigned char* data, int width, int height, int stride, double blur);

}  // namespace pf::gfx
