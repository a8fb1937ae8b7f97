/*
 * Answers the HTML engine's callbacks: it measures and paints text, markers, backgrounds and
 * borders through pf::gfx, and supplies pictures and style sheets by address. Nothing is fetched
 * here. A picture not yet held is announced through onImageWanted and a missing sheet is noted in
 * missingSheets_; setImage and addStyleSheet put the results where later callbacks look them up.
 * Addresses are resolved the same way on both sides, since they are the lookup keys. Painting
 * works on the context passed as a handle, while clipping uses drawing_ and counts its saved
 * states so that endDrawing can undo what is left open.
 */
#include "src/HtmlContainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "pf/web/PageLimits.h"
#include "src/StyleSheetBounds.h"
#include "src/WebUrl.h"

namespace pf::web {

using pf::gfx::BitmapContext;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

constexpr int kDefaultFontSize = 16;
// The least side of a repeated background tile (points).
constexpr double kMinTileSide = 64;

Color colorOf(const litehtml::web_color& c) {
  return Color::rgb255(c.red, c.green, c.blue, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

// Takes the first name of a CSS family list and trims blanks and quotes at both ends: "Courier
// New", monospace gives Courier New. An empty result falls back to Helvetica.
std::string firstFamily(const char* faceName) {
  std::string list = faceName ? faceName : "";
  std::string first = list.substr(0, list.find(','));
  auto notSpaceOrQuote = [](unsigned char c) { return !std::isspace(c) && c != '"' && c != '\''; };
  first.erase(first.begin(), std::find_if(first.begin(), first.end(), notSpaceOrQuote));
  first.erase(std::find_if(first.rbegin(), first.rend(), notSpaceOrQuote).base(), first.end());
  return first.empty() ? std::string("Helvetica") : first;
}

// A sheet is the same whatever fragment its address names.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

// One step budget is created per container and passed to the elements made in create_element, so
// they draw on it together.
HtmlContainer::HtmlContainer()
    : selectorWork_(std::make_shared<SelectorWork>(PageLimits().maxSelectorSteps)) {}
HtmlContainer::~HtmlContainer() = default;

// Also drops a base address set by an earlier page; set_base_url may then replace baseUrl_ while
// documentUrl_ stays.
void HtmlContainer::setDocumentUrl(const std::string& url) {
  documentUrl_ = url;
  baseUrl_ = url;
}

// The element's base may itself be relative, for instance to the page, so it is resolved first and
// the reference against the result.
std::string HtmlContainer::resolve(const std::string& reference, const std::string& elementBase) const {
  std::string base = elementBase.empty() ? baseUrl_ : resolveUrl(baseUrl_, elementBase);
  return resolveUrl(base, reference);
}

void HtmlContainer::setViewport(int width, int height) {
  viewportWidth_ = width;
  viewportHeight_ = height;
}

// The key must be the resolved address that onImageWanted was given. A null picture is kept as an
// entry too: it draws nothing and stops load_image from asking again.
void HtmlContainer::setImage(const std::string& url, std::shared_ptr<const pf::gfx::Image> image) {
  images_[url] = std::move(image);
}

// Undoes clips the engine opened and did not close, so the context returns to its owner with its
// states balanced. This must come before drawing_ is cleared, since restoring needs it.
void HtmlContainer::endDrawing() {
  while (drawing_ && clipDepth_ > 0) {
    drawing_->restoreGState();
    --clipDepth_;
  }
  drawing_ = nullptr;
}

// The engine's drawing handle is the address of a BitmapContext; whoever starts the drawing must
// pass exactly that.
BitmapContext& HtmlContainer::contextOf(litehtml::uint_ptr hdc) { return *reinterpret_cast<BitmapContext*>(hdc); }

// Handles are positions in fonts_ plus one, which leaves 0 to mean no font. A deleted font keeps
// its slot with an empty pointer and is also answered with null.
const HtmlContainer::FontEntry* HtmlContainer::fontOf(litehtml::uint_ptr handle) const {
  if (handle == 0 || handle > fonts_.size()) return nullptr;
  const FontEntry& e = fonts_[handle - 1];
  return e.font ? &e : nullptr;
}

std::shared_ptr<const pf::gfx::Image> HtmlContainer::imageFor(const std::string& src, const std::string& base) const {
  auto it = images_.find(resolve(src, base));
  return it == images_.end() ? nullptr : it->second;
}

litehtml::uint_ptr HtmlContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm) {
  auto font = pf::gfx::Font::fontWithName(firstFamily(faceName), size > 0 ? size : kDefaultFontSize, weight >= 600);
  if (!font) font = pf::gfx::Font::systemFont(kDefaultFontSize);
  FontEntry e;
  e.font = font;
  e.decoration = decoration;
  // The engine works in whole pixels, so both parts are rounded up separately: an ascent of 12.3
  // and a descent of 3.2 give 13 + 4 = 17 for the height.
  e.ascent = static_cast<int>(std::ceil(font->ascent()));
  e.descent = static_cast<int>(std::ceil(font->descent()));
  if (fm) {
    fm->ascent = e.ascent;
    fm->descent = e.descent;
    fm->height = e.ascent + e.descent;
    // An estimate, half the point size: 8 for a 16-point font.
    fm->x_height = static_cast<int>(std::lround(font->pointSize() * 0.5));
    // Spaces of decorated text must be drawn too, or an underline would break between words.
    fm->draw_spaces = decoration != 0;
  }
  fonts_.push_back(std::move(e));
  return fonts_.size();
}

void HtmlContainer::delete_font(litehtml::uint_ptr hFont) {
  // The slot is emptied, not erased: erasing would shift later fonts and make their handles name
  // the wrong ones.
  if (hFont > 0 && hFont <= fonts_.size()) fonts_[hFont - 1].font.reset();
}

int HtmlContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  const FontEntry* f = fontOf(hFont);
  if (!f || !text) return 0;
  // Rounded up so that the box the engine reserves is not narrower than the text.
  return static_cast<int>(std::ceil(pf::gfx::sizeWithFont(text, *f->font).width));
}

void HtmlContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos) {
  const FontEntry* f = fontOf(hFont);
  if (!f || !text) return;
  BitmapContext& ctx = contextOf(hdc);
  // The baseline is measured up from the bottom of the box with the rounded descent, then the
  // text's top with the exact ascent. For a bottom of 100, a descent of 4 and an ascent of 12.3,
  // the baseline is 96 and the top 83.7.
  double baseline = pos.bottom() - f->descent;
  Color c = colorOf(color);
  pf::gfx::drawText(ctx, text, {double(pos.x), baseline - f->font->ascent()}, *f->font, c);
  if (f->decoration) {
    // Grows with the font but stays at least one point: size 16 gives 1, size 28 gives 2.
    double thickness = std::max(1.0, std::round(f->font->pointSize() / 14));
    ctx.saveGState();
    ctx.setFillColor(c);
    if (f->decoration & litehtml::font_decoration_underline)
      ctx.fillRect(Rect(pos.x, baseline + 1, pos.width, thickness));
    if (f->decoration & litehtml::font_decoration_linethrough)
      ctx.fillRect(Rect(pos.x, baseline - f->font->pointSize() * 0.3, pos.width, thickness));
    if (f->decoration & litehtml::font_decoration_overline) ctx.fillRect(Rect(pos.x, pos.y, pos.width, thickness));
    ctx.restoreGState();
  }
}

// CSS counts 96 pixels and 72 points to the inch, so 12pt becomes 16px.
int HtmlContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int HtmlContainer::get_default_font_size() const { return kDefaultFontSize; }

const litehtml::tchar_t* HtmlContainer::get_default_font_name() const { return "Helvetica"; }

void HtmlContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  BitmapContext& ctx = contextOf(hdc);
  Rect box = rectOf(marker.pos);
  if (!marker.image.empty()) {
    // Until the marker's picture has arrived, the marker type below is drawn in its place.
    if (auto image = imageFor(marker.image, marker.baseurl ? marker.baseurl : "")) {
      ctx.drawImage(*image, box);
      return;
    }
  }
  ctx.saveGState();
  ctx.setFillColor(colorOf(marker.color));
  ctx.setStrokeColor(colorOf(marker.color));
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      break;
    case litehtml::list_style_type_circle:
      ctx.setLineWidth(1);
      ctx.beginPath();
      // Half the line width is taken off each side, because a stroke is centred on its path and
      // would otherwise spill out of the box.
      ctx.addEllipseInRect(Rect(box.minX() + 0.5, box.minY() + 0.5, box.width() - 1, box.height() - 1));
      ctx.strokePath();
      break;
    case litehtml::list_style_type_square:
      ctx.fillRect(box);
      break;
    case litehtml::list_style_type_disc:
      ctx.fillEllipseInRect(box);
      break;
    // Types without a case above, letters and Roman numerals included, are shown as decimal
    // numbers.
    default: {
      // Numbered lists: the number in the marker's font, ending at the box.
      const FontEntry* f = fontOf(marker.font);
      if (!f) {
        ctx.fillEllipseInRect(box);
        break;
      }
      std::string label = std::to_string(marker.index) + ".";
      double w = pf::gfx::sizeWithFont(label, *f->font).width;
      // Places the baseline on the bottom edge of the box. The label is right-aligned: 14 wide
      // with the box ending at 40, it starts at 26.
      double top = box.maxY() - f->font->ascent();
      pf::gfx::drawText(ctx, label, {box.maxX() - w, top}, *f->font, colorOf(marker.color));
      break;
    }
  }
  ctx.restoreGState();
}

void HtmlContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  if (!src || !*src) return;
  std::string url = resolve(src, baseurl ? baseurl : "");
  // wantedImages_ remembers addresses already asked for, so a picture used many times, or still on
  // its way, is requested once.
  if (images_.count(url) || !wantedImages_.insert(url).second) return;
  if (onImageWanted) onImageWanted(url);
}

void HtmlContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  auto image = src ? imageFor(src, baseurl ? baseurl : "") : nullptr;
  // A size of zero stands for a picture not there yet; a layout made now has to be repeated once
  // it arrives to give it its natural size.
  if (!image) {
    sz.width = sz.height = 0;
    return;
  }
  sz.width = static_cast<int>(image->size().width);
  sz.height = static_cast<int>(image->size().height);
}

void HtmlContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  BitmapContext& ctx = contextOf(hdc);
  ctx.saveGState();
  Rect clipBox = rectOf(bg.clip_box);
  // One radius serves all corners, the largest horizontal one: 4, 0, 0 and 12 round every corner
  // by 12.
  double radius = std::max({bg.border_radius.top_left_x, bg.border_radius.top_right_x,
                            bg.border_radius.bottom_left_x, bg.border_radius.bottom_right_x});
  ctx.beginPath();
  if (radius > 0)
    ctx.addRoundedRect(clipBox, radius);
  else
    ctx.addRect(clipBox);
  // Colour and picture are both cut to this shape; the restore at the end lifts the clip again.
  ctx.clip();
  if (bg.color.alpha > 0) {
    ctx.setFillColor(colorOf(bg.color));
    ctx.fillRect(clipBox);
  }
  auto image = bg.image.empty() ? nullptr : imageFor(bg.image, bg.baseurl);
  // Zero sizes must not get further: they are divisors below and the steps of the drawing loops.
  if (image && bg.image_size.width > 0 && bg.image_size.height > 0) {
    double w = bg.image_size.width, h = bg.image_size.height;
    // The engine gives the picture's position on the page, origin included.
    double x0 = bg.position_x;
    double y0 = bg.position_y;
    bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
    bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
    std::shared_ptr<const pf::gfx::Image> tile = image;
    if (repeatX || repeatY) {
      // A small picture is first repeated into a larger tile, so a large box
      // takes few draws.
      int nx = repeatX ? std::max(1, static_cast<int>(std::ceil(kMinTileSide / w))) : 1;
      // Enough copies to reach 64 points: a picture 10 high is repeated ceil(64 / 10) = 7 times,
      // giving a tile 70 high.
      int ny = repeatY ? std::max(1, static_cast<int>(std::ceil(kMinTileSide / h))) : 1;
      if (nx * ny > 1) {
        // If the bitmap can't be made, the single picture stays the tile and w and h keep its
        // size, so the result is the same with more draws.
        if (auto big = BitmapContext::create(static_cast<int>(std::ceil(nx * w)), static_cast<int>(std::ceil(ny * h)))) {
          for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) big->drawImage(*image, Rect(i * w, j * h, w, h));
          tile = big->snapshot();
          w *= nx;
          h *= ny;
        }
      }
    }
    // Shifts the start by whole tiles to the left edge of the box or less than one tile before it,
    // keeping the pattern in phase. With x0 = 25, an edge at 0 and w = 10, ceil(2.5) = 3 tiles
    // move it to -5.
    if (repeatX) x0 -= std::ceil((x0 - clipBox.minX()) / w) * w;
    if (repeatY) y0 -= std::ceil((y0 - clipBox.minY()) / h) * h;
    // Without repetition the end lies one point past the start, so the loop runs once.
    double x1 = repeatX ? clipBox.maxX() : x0 + 1;
    double y1 = repeatY ? clipBox.maxY() : y0 + 1;
    // Includes the clip now in force, so tiles of a tall box that are scrolled out of sight are
    // skipped.
    Rect visible = clipBox.intersection(ctx.clipBoundingBox());
    for (double y = y0; y < y1; y += h) {
      if (repeatY && (y + h < visible.minY() || y > visible.maxY())) continue;
      for (double x = x0; x < x1; x += w) {
        if (repeatX && (x + w < visible.minX() || x > visible.maxX())) continue;
        ctx.drawImage(*tile, Rect(x, y, w, h));
      }
    }
  }
  ctx.restoreGState();
}

// Sides are filled as plain rectangles, whatever their visible style, and rounded corners are not
// followed. Left and right are painted after top and bottom and span the full height, so their
// colours take the corners.
void HtmlContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                                 bool) {
  BitmapContext& ctx = contextOf(hdc);
  auto visible = [](const litehtml::border& side) {
    return side.width > 0 && side.style != litehtml::border_style_none && side.style != litehtml::border_style_hidden;
  };
  ctx.saveGState();
  if (visible(b.top)) {
    ctx.setFillColor(colorOf(b.top.color));
    ctx.fillRect(Rect(pos.x, pos.y, pos.width, b.top.width));
  }
  if (visible(b.bottom)) {
    ctx.setFillColor(colorOf(b.bottom.color));
    ctx.fillRect(Rect(pos.x, pos.bottom() - b.bottom.width, pos.width, b.bottom.width));
  }
  if (visible(b.left)) {
    ctx.setFillColor(colorOf(b.left.color));
    ctx.fillRect(Rect(pos.x, pos.y, b.left.width, pos.height));
  }
  if (visible(b.right)) {
    ctx.setFillColor(colorOf(b.right.color));
    ctx.fillRect(Rect(pos.right() - b.right.width, pos.y, b.right.width, pos.height));
  }
  ctx.restoreGState();
}

void HtmlContainer::set_caption(const litehtml::tchar_t* caption) { title_ = caption ? caption : ""; }

void HtmlContainer::set_base_url(const litehtml::tchar_t* base_url) {
  // Resolved against the document's address and not the current base, so repeated calls don't
  // build on each other.
  if (base_url && *base_url) baseUrl_ = resolveUrl(documentUrl_, base_url);
}

void HtmlContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

// Taps are found by the view itself (it asks the delegate first).
void HtmlContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}

void HtmlContainer::set_cursor(const litehtml::tchar_t*) {}

void HtmlContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // Letters outside ASCII keep their case.
  switch (tt) {
    case litehtml::text_transform_uppercase:
      // The cast to unsigned char is needed: bytes of UTF-8 text above 7F can be negative as char,
      // which toupper does not accept.
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    case litehtml::text_transform_lowercase:
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      break;
    case litehtml::text_transform_capitalize:
      if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      break;
    default:
      break;
  }
}

// The sheet is bounded once, when stored, so the byte counts in import_css are those of the
// bounded text.
void HtmlContainer::addStyleSheet(const std::string& url, std::string_view text) {
  const PageLimits limits;
  styleSheets_[withoutFragment(url)] =
      boundedStyleSheet(text, StyleSheetLimits{limits.maxSelectorParts, limits.maxSelectorBytes, limits.maxLength});
}

// Starts the accounting of a new parse. Stored sheets are kept, so a page parsed again finds those
// that arrived meanwhile, and missingSheets_ then lists just what this parse lacked.
void HtmlContainer::beginStyleSheets() {
  missingSheets_.clear();
  handedSheets_.clear();
  importedBytes_ = 0;
}

// Called for a <link> (with an empty base) and for each @import, with the
// base the importing sheet was handed with (empty in a page's own sheets).
// The engine parses the text handed back at once, imports included.
void HtmlContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
  // Cleared first, so every early return below hands the engine an empty sheet.
  text.clear();
  const PageLimits limits;
  const std::string address = withoutFragment(resolve(url, baseurl));
  std::vector<std::string> chain;
  // The chain lists the sheets from the page down to the importing one. If the page links A and A
  // imports B, B is asked for with the chain [A]; B asking for A again is then refused. An unknown
  // base means the page itself and leaves the chain empty.
  if (auto from = handedSheets_.find(baseurl); from != handedSheets_.end()) chain = from->second;
  // Itself or a sheet above it, too deep, or past the bytes: left out, as
  // a sheet that failed (and not fetched for it).
  if (static_cast<int>(chain.size()) >= limits.maxStyleSheetDepth ||
      std::find(chain.begin(), chain.end(), address) != chain.end() ||
      importedBytes_ >= limits.maxImportedStyleBytes)
    return;
  const auto it = styleSheets_.find(address);
  if (it == styleSheets_.end()) {
    missingSheets_.insert(address);
    return;
  }
  // The test above guarantees that the subtraction can't wrap. A sheet that doesn't fit is dropped
  // whole: of two 700 KiB sheets under the 1 MiB limit, the second is left out.
  if (it->second.size() > limits.maxImportedStyleBytes - importedBytes_) return;
  importedBytes_ += it->second.size();
  text = it->second;
  // The counter makes each handing-over its own key, so a sheet reached by two routes keeps two
  // separate chains. As a fragment it doesn't affect how addresses inside the sheet resolve.
  baseurl = address + "#sheet-" + std::to_string(++sheetsHanded_);
  chain.push_back(address);
  handedSheets_[baseurl] = std::move(chain);
}

void HtmlContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                             bool valid_y) {
  // The engine passes no context here, so clips apply to drawing_ and are ignored outside a
  // drawing.
  if (!drawing_) return;
  drawing_->saveGState();
  ++clipDepth_;
  Rect r = rectOf(pos);
  // A direction that is not clipped keeps the whole plane.
  constexpr double kFar = 1e7;
  // With only the vertical direction valid, the rectangle keeps its top and height and runs from
  // -1e7 to 1e7 across.
  if (!valid_x) r = Rect(-kFar, r.minY(), 2 * kFar, r.height());
  if (!valid_y) r = Rect(r.minX(), -kFar, r.width(), 2 * kFar);
  drawing_->clipToRect(r);
}

void HtmlContainer::del_clip() {
  // The depth check keeps an extra call from restoring a state that set_clip did not save, such as
  // the caller's own.
  if (!drawing_ || clipDepth_ == 0) return;
  drawing_->restoreGState();
  --clipDepth_;
}

void HtmlContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, viewportWidth_, viewportHeight_);
}

std::shared_ptr<litehtml::element> HtmlContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                 const litehtml::string_map&,
                                                                 const std::shared_ptr<litehtml::document>& doc) {
  // The engine sets the attributes.
  return createCountedElement(tag_name, doc, selectorWork_);
}

void HtmlContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = viewportWidth_;
  media.height = viewportHeight_;
  // Device sizes equal the viewport, so media queries on the device see the size of the view and
  // not of the screen.
  media.device_width = viewportWidth_;
  media.device_height = viewportHeight_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  // Matches the 96 pixels to the inch that pt_to_px uses.
  media.resolution = 96;
}

void HtmlContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  // Fixed answers, independent of the device's language and the page's.
  language = "zh";
  culture = "zh-CN";
}

}  // namespace pf::web
