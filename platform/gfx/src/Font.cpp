#include "pf/gfx/Font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "TextEngine.h"

namespace pf::gfx {

namespace {
constexpr const char* kSystemFamily = "Helvetica";
}

Font::Font(std::string family, double pointSize, bool bold)
    : family_(std::move(family)), size_(pointSize), bold_(bold) {
  std::lock_guard guard(text::lock());
  PangoFontDescription* d = text::newDescription(*this);
  PangoFontMetrics* m = pango_context_get_metrics(text::context(), d, nullptr);
  ascent_ = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
  descent_ = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  double height = double(pango_font_metrics_get_height(m)) / PANGO_SCALE;
  leading_ = std::max(0.0, height - ascent_ - descent_);
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
}

std::shared_ptr<const Font> Font::systemFont(double size) { return fontWithName(kSystemFamily, size, false); }
std::shared_ptr<const Font> Font::boldSystemFont(double size) { return fontWithName(kSystemFamily, size, true); }

std::shared_ptr<const Font> Font::fontWithName(std::string_view family, double size, bool bold) {
  if (family.empty() || !(size > 0) || !std::isfinite(size)) return nullptr;
  return std::make_shared<const Font>(std::string(family), size, bold);
}

std::shared_ptr<const Font> Font::withSize(double size) const { return fontWithName(family_, size, bold_); }
std::shared_ptr<const Font> Font::withBold(bool bold) const { return fontWithName(family_, size_, bold); }

bool Font::sameAs(const Font& o) const { return family_ == o.family_ && size_ == o.size_ && bold_ == o.bold_; }

}  // namespace pf::gfx
