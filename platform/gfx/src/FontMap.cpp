// The private font set: the resources' fontconfig file loaded into a
// configuration of our own, used by a Pango font map of our own.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdio>

#include "pf/gfx/Font.h"
#include "pf/gfx/Resources.h"
#include "TextEngine.h"

// Pango keeps fontconfig patterns in caches of its own that the leak checker
// cannot follow, and the checker's quick stacks stop inside fontconfig, so
// the reports are matched by that library's name. This code allocates nothing
// there itself but the configuration, which lives for the process. (Weak, so
// that another library's list can take its place.)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace pf::gfx::text {

std::recursive_mutex& lock() {
  static std::recursive_mutex m;
  return m;
}

namespace {

FcConfig* loadConfig() {
  std::string path = resourceDirectory() + "/fonts/fonts.conf";
  FcConfig* config = FcConfigCreate();
  if (config && FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) &&
      FcConfigBuildFonts(config))
    return config;
  if (config) FcConfigDestroy(config);
  // Without the file text still works, on the machine's own font set.
  std::fprintf(stderr, "pf::gfx: cannot load the font configuration %s; using the system fonts\n", path.c_str());
  return FcInitLoadConfigAndFonts();
}

PangoContext* makeContext() {
  static FcConfig* config = loadConfig();
  // Ours is the process's current configuration too, before the first font
  // map is made: the font map otherwise has a thread load the system's
  // configuration and fonts, which nothing here uses.
  if (config) FcConfigSetCurrent(config);
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map && PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  PangoContext* ctx = pango_font_map_create_context(map);
  g_object_unref(map);  // the context keeps it
  pango_cairo_context_set_resolution(ctx, 72);  // one point is one pixel
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(ctx, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx, FALSE);
  pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
  pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
  return ctx;
}

}  // namespace

PangoContext* context() {
  static PangoContext* ctx = makeContext();
  return ctx;
}

PangoFontDescription* newDescription(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, font.familyName().c_str());
  pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return d;
}

const std::shared_ptr<const Font>& defaultFont() {
  static std::shared_ptr<const Font> font = Font::fontWithName("Helvetica", 12);
  return font;
}

}  // namespace pf::gfx::text
