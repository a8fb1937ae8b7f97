/*
 * Measures line heights from the system font, giving 0 when there is no font.
 */
#include "UnitLayoutMetrics.h"

#include "pf/gfx/Font.h"

namespace richtext {

double systemLineHeight(double pointSize) {
  auto font = pf::gfx::Font::systemFont(pointSize);
  return font ? font->lineHeight() : 0;
}

double smallLineHeight() { return truncPoints(systemLineHeight(12)); }

}  // namespace richtext
