#include "pf/gfx/Text.h"

#include <cairo.h>

#include <cmath>
#include <limits>
#include <optional>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "TextEngine.h"

namespace pf::gfx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::unique_ptr<text::Layout> plainLayout(std::string_view s, const Font& font, double width, double height,
                                          LineBreakMode mode, TextAlignment alignment,
                                          std::optional<Color> color = std::nullopt) {
  auto style = std::make_shared<ParagraphStyle>();
  style->lineBreakMode = mode;
  style->alignment = alignment;
  TextAttributes attrs;
  attrs.font = font.withSize(font.pointSize());
  attrs.paragraphStyle = style;
  attrs.foregroundColor = color;
  AttributedString string(s, attrs);
  return text::layout(string, {0, string.length()}, width, height, true);
}

double positive(double v) { return std::isnan(v) || v < 0 ? 0 : v; }

}  // namespace

Size sizeWithFont(std::string_view s, const Font& font) {
  if (Size size; text::measureSingleLine(s, font, size)) return size;
  auto l = plainLayout(s, font, kInf, kInf, LineBreakMode::Clip, TextAlignment::Left);
  return {l->usedWidth, l->usedHeight};
}

Size sizeWithFont(std::string_view s, const Font& font, Size constraint, LineBreakMode mode) {
  auto l = plainLayout(s, font, positive(constraint.width), positive(constraint.height), mode, TextAlignment::Left);
  return {l->usedWidth, l->usedHeight};
}

Size drawText(BitmapContext& context, std::string_view s, Point topLeft, const Font& font, Color color) {
  auto l = plainLayout(s, font, kInf, kInf, LineBreakMode::Clip, TextAlignment::Left, color);
  context.render([&](cairo_t* cr) { text::draw(*l, cr, topLeft); });
  return {l->usedWidth, l->usedHeight};
}

Size drawText(BitmapContext& context, std::string_view s, const Rect& rect, const Font& font, LineBreakMode mode,
              TextAlignment alignment, Color color) {
  Rect r = rect.standardized();
  auto l = plainLayout(s, font, r.width(), r.height(), mode, alignment, color);
  context.render([&](cairo_t* cr) { text::draw(*l, cr, r.origin); });
  return {l->usedWidth, l->usedHeight};
}

}  // namespace pf::gfx
