#pragma once
// The bridge between the HTML engine and pf::gfx: fonts, text measuring and
// drawing, pictures, backgrounds, borders and list markers, clipping, the
// page's title and base address, and the style sheets and pictures a page
// asks for (looked up in what the loader has fetched; what is missing is
// reported so the loader can fetch it).

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <litehtml/litehtml.h>

#include "pf/gfx/Font.h"
#include "src/StyleMatching.h"

namespace pf::gfx {
class BitmapContext;
class Image;
}  // namespace pf::gfx

namespace pf::web {

class HtmlContainer final : public litehtml::document_container {
 public:
  HtmlContainer();
  ~HtmlContainer();

  // The address relative references resolve against until the page names
  // another with <base href>.
  void setDocumentUrl(const std::string& url);
  const std::string& baseUrl() const { return baseUrl_; }
  // `reference` resolved against `elementBase` (an element's own base, may
  // be empty) and the page's base.
  std::string resolve(const std::string& reference, const std::string& elementBase = {}) const;

  // The viewport the page is laid out in (CSS pixels).
  void setViewport(int width, int height);

  // A style sheet fetched (empty when it failed), by its address; kept
  // bounded as the engine gets it. Links and imports of sheets not handed
  // in yet are recorded in missingStyleSheets() and read as empty.
  void addStyleSheet(const std::string& url, std::string_view text);
  const std::set<std::string>& missingStyleSheets() const { return missingSheets_; }
  // Before each parse: nothing missing, nothing imported yet.
  void beginStyleSheets();

  // Pictures: `onImageWanted` hears each address the page asks for once.
  std::function<void(const std::string& url)> onImageWanted;
  void setImage(const std::string& url, std::shared_ptr<const pf::gfx::Image> image);

  const std::string& title() const { return title_; }
  void resetTitle() { title_.clear(); }

  // The style matching work of the document being made; its elements are
  // made by create_element.
  SelectorWork& selectorWork() { return *selectorWork_; }
  const SelectorWork& selectorWork() const { return *selectorWork_; }

  // litehtml::document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct FontEntry {
    pf::gfx::FontRef font;
    unsigned decoration = 0;
    int ascent = 0;
    int descent = 0;
  };
  const FontEntry* fontOf(litehtml::uint_ptr handle) const;
  std::shared_ptr<const pf::gfx::Image> imageFor(const std::string& src, const std::string& base) const;
  static pf::gfx::BitmapContext& contextOf(litehtml::uint_ptr hdc);

  std::shared_ptr<SelectorWork> selectorWork_;
  std::string documentUrl_;
  std::string baseUrl_;
  std::string title_;
  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
  std::vector<FontEntry> fonts_;  // handle = index + 1; freed slots hold no font
  std::map<std::string, std::string> styleSheets_;  // bounded
  std::set<std::string> missingSheets_;
  // The sheets handed to the engine in this parse, by the base address each
  // was handed with (its own address with a fragment of its own): the
  // addresses of the sheets from the outermost one down to it. The engine
  // parses a sheet's imports with that base, so an import names the sheets
  // it is made from.
  std::map<std::string, std::vector<std::string>> handedSheets_;
  std::size_t importedBytes_ = 0;
  unsigned long sheetsHanded_ = 0;
  std::set<std::string> wantedImages_;
  std::map<std::string, std::shared_ptr<const pf::gfx::Image>> images_;
  // The context being drawn into (clips are pushed onto it).
  pf::gfx::BitmapContext* drawing_ = nullptr;
  int clipDepth_ = 0;

 public:
  // Set around a draw of the document.
  void beginDrawing(pf::gfx::BitmapContext& context) { drawing_ = &context; clipDepth_ = 0; }
  void endDrawing();
};

}  // namespace pf::web
