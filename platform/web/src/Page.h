#pragma once
// One parsed page: its HTML (bounded by PageLimits before the engine sees
// it), the engine's document over an HtmlContainer, its layout for a view
// width (scaled to fit when asked) and drawing. The style sheets and
// pictures it names are fetched by the loader and handed in.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "pf/gfx/Geometry.h"

namespace litehtml {
class document;
}
namespace pf::gfx {
class BitmapContext;
class Image;
}  // namespace pf::gfx

namespace pf::web {

class HtmlContainer;

// The engine's tree of a parsed page as the limits see it.
struct PageShape {
  int depth = 0;           // elements from the root to the deepest, both counted
  long elements = 0;       // elements, words and spaces included
  long largestSpan = 0;    // of any cell
  long tableCells = 0;     // rows times columns, over all tables
  int tableNesting = 0;    // tables inside tables, by the display of each element
};

class Page {
 public:
  // The layout width of a page scaled to fit that names no width of its own.
  static constexpr int kDefaultViewportWidth = 980;

  Page(std::string html, std::string url);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  const std::string& url() const { return url_; }

  // Hears each picture address the page asks for, once.
  void setImageWanted(std::function<void(const std::string&)> wanted);
  // Parses the HTML with the style sheets handed in so far; returns the
  // addresses of imported style sheets that are still missing.
  std::set<std::string> parse();
  void addStyleSheet(const std::string& url, std::string text);
  void setImage(const std::string& url, std::shared_ptr<const pf::gfx::Image> image);

  // Lays the page out for a view of the size. Scaled to fit, the page is laid
  // out at the width its viewport names (kDefaultViewportWidth when none) and
  // scaled so that its width fills the view; otherwise at the viewport's
  // width or the view's, unscaled.
  void layout(pf::gfx::Size viewSize, bool scalesToFit);
  double scale() const { return scale_; }
  // The laid-out page in view points (scaled).
  pf::gfx::Size contentSize() const;

  // Draws the part of the page inside the context's clip; the context is in
  // view points with the page's top-left corner at the origin.
  void draw(pf::gfx::BitmapContext& context);
  // The resolved address of the link at a point in view points, if any.
  std::optional<std::string> linkAt(pf::gfx::Point point) const;

  std::string title() const;
  // The work of matching style rules to elements in the last parse (see
  // PageLimits::maxSelectorSteps), and whether the page's own rules were
  // cut short there.
  long selectorSteps() const;
  bool styleRulesDropped() const;
  // Walks the parsed tree (without recursion).
  PageShape shape() const;

 private:
  std::optional<int> viewportWidth(double viewWidth) const;
  // The depth of the first element inside more tables than PageLimits
  // allows; 0 when there is none.
  int tooDeepTable() const;

  std::string html_;
  std::string url_;
  int depthLimit_;  // the depth the page is bounded to
  std::unique_ptr<HtmlContainer> container_;
  std::shared_ptr<litehtml::document> document_;
  pf::gfx::Size viewSize_;
  bool scalesToFit_ = false;
  int layoutWidth_ = 0;
  double scale_ = 1;
  bool dirty_ = true;  // parsed, or given a picture or sheet, since the last layout
};

}  // namespace pf::web
