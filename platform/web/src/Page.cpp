/*
 * Turns HTML text into a page that can be laid out, drawn and searched for links, with litehtml
 * doing the work over an HtmlContainer. The constructor bounds the text, parse() builds the
 * document from it, and layout() then fixes the layout width and the scale that contentSize(),
 * draw() and linkAt() convert with. A sheet or picture handed in sets dirty_, so that the next
 * layout() runs even for an unchanged view. A new sheet also needs another parse() to reach the
 * elements. Without a document the queries return empty results and draw() does nothing.
 */
#include "src/Page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include <litehtml/litehtml.h>

#include "pf/gfx/BitmapContext.h"
#include "src/AsciiLower.h"
#include "src/DefaultStyle.h"
#include "src/HtmlContainer.h"
#include "pf/web/PageLimits.h"
#include "src/PageBounds.h"

namespace pf::web {

namespace {

// The engine's shared context holds the default style sheet, parsed once.
litehtml::context& engineContext() {
  // Made on first use and never deleted, so documents and the pointer parse() takes to its master
  // sheet cannot outlive it.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context();
    c->load_master_stylesheet(defaultStyleSheet());
    return c;
  }();
  return *context;
}

// Whether an element shown as `display` inside one shown as `parent` makes a
// table of its own: a table, or a table part out of its place, around which
// the engine makes up a table.
bool startsTable(litehtml::style_display display, litehtml::style_display parent) {
  // A cell right inside a table still counts as one more table, since its row is missing; a row or
  // caption there does not.
  const bool inTable = parent == litehtml::display_table || parent == litehtml::display_inline_table;
  switch (display) {
    case litehtml::display_table:
    case litehtml::display_inline_table:
      return true;
    case litehtml::display_table_caption:
    case litehtml::display_table_row_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_footer_group:
      return !inTable;
    case litehtml::display_table_column_group:
    case litehtml::display_table_column:
      return !inTable && parent != litehtml::display_table_column_group;
    case litehtml::display_table_row:
      return !inTable && parent != litehtml::display_table_row_group &&
             parent != litehtml::display_table_header_group && parent != litehtml::display_table_footer_group;
    case litehtml::display_table_cell:
      return parent != litehtml::display_table_row;
    default:
      return false;
  }
}

// Calls visit(element, depth, tables around and including it) for every
// element below `root` (depth 1) while visit returns true, without
// recursion: the tree may be deep.
template <typename Visit>
void walkTree(const litehtml::element::ptr& root, Visit visit) {
  struct Item {
    litehtml::element::ptr element;
    int depth;
    int tables;
    litehtml::style_display parentDisplay;
  };
  // The root counts as if inside a block, so a root shown as a table is already one table.
  std::vector<Item> pending{{root, 1, 0, litehtml::display_block}};
  while (!pending.empty()) {
    // Taken out by value, because the pushes below may move the vector's storage.
    Item item = std::move(pending.back());
    pending.pop_back();
    const litehtml::style_display display = item.element->get_display();
    const int tables = item.tables + (startsTable(display, item.parentDisplay) ? 1 : 0);
    // A false from visit ends the whole walk, not just this branch.
    if (!visit(item.element, item.depth, tables)) return;
    const int count = static_cast<int>(item.element->get_children_count());
    // Pushed last to first, so that the first child is popped first and elements are visited in
    // document order.
    for (int i = count - 1; i >= 0; --i)
      pending.push_back(Item{item.element->get_child(i), item.depth + 1, tables, display});
  }
}

struct TableSize {
  long rows = 0;
  long columns = 0;
};

}  // namespace

Page::Page(std::string html, std::string url)
    : html_(boundedPage(html)),
      url_(std::move(url)),
      depthLimit_(PageLimits().maxDepth),
      container_(std::make_unique<HtmlContainer>()) {
  // Uses the member, as the parameter has been moved from.
  container_->setDocumentUrl(url_);
}

// Defined here, where HtmlContainer is a complete type, which unique_ptr needs to delete it.
Page::~Page() {
  // The document refers to the container: it goes first.
  document_.reset();
}

void Page::setImageWanted(std::function<void(const std::string&)> wanted) {
  container_->onImageWanted = std::move(wanted);
}

std::set<std::string> Page::parse() {
  // At most three rounds; the document of the third is kept whatever its nesting.
  for (int round = 0;; ++round) {
    // The old document goes before the container state it was built with is reset.
    document_.reset();
    container_->beginStyleSheets();
    container_->resetTitle();
    // A <base href> met in an earlier parse may have replaced the base address.
    container_->setDocumentUrl(url_);
    container_->selectorWork().reset();
    container_->selectorWork().setUnlimitedSheet(&engineContext().master_css());
    document_ = litehtml::document::createFromUTF8(html_.c_str(), container_.get(), &engineContext());
    const int tooDeep = tooDeepTable();
    if (tooDeep == 0 || round == 2) break;
    // The page's style nests tables deeper than the tags do: parsed again
    // with everything from above that depth flattened, and at last within a
    // depth that cannot hold too many tables.
    PageLimits limits;
    // With a limit of 100 and the first offender at depth 40, the second round is bounded to
    // min(99, 37) = 37. The limit stays at least 1.
    depthLimit_ = round == 0 ? std::max(1, std::min(depthLimit_ - 1, tooDeep - 3))
                             : std::max(1, limits.maxTableNesting - 3);
    limits.maxDepth = depthLimit_;
    // The flattened text replaces the page's own, so later calls of parse() start from it and the
    // dropped tags do not come back.
    html_ = boundedPage(html_, limits);
  }
  dirty_ = true;
  return container_->missingStyleSheets();
}

// Depths start at 1, which leaves 0 free to mean that no element is too deep.
int Page::tooDeepTable() const {
  if (!document_ || !document_->root()) return 0;
  const int most = PageLimits().maxTableNesting;
  int found = 0;
  walkTree(document_->root(), [&](const litehtml::element::ptr&, int depth, int tables) {
    if (tables > most) found = depth;
    return found == 0;
  });
  return found;
}

void Page::addStyleSheet(const std::string& url, std::string text) {
  container_->addStyleSheet(url, text);
  dirty_ = true;
}

void Page::setImage(const std::string& url, std::shared_ptr<const pf::gfx::Image> image) {
  container_->setImage(url, std::move(image));
  dirty_ = true;
}

// The first viewport meta that has a content decides; later ones are not read, even when it names
// no usable width.
std::optional<int> Page::viewportWidth(double viewWidth) const {
  if (!document_ || !document_->root()) return std::nullopt;
  for (const auto& meta : document_->root()->select_all("meta")) {
    const char* name = meta->get_attr("name");
    const char* content = meta->get_attr("content");
    if (!name || !content || asciiLower(name) != "viewport") continue;
    std::string c = asciiLower(content);
    auto at = c.find("width");
    // Passes over a "width" that ends a longer word, such as the one in "min-width".
    while (at != std::string::npos && at > 0 && (std::isalnum(static_cast<unsigned char>(c[at - 1])) || c[at - 1] == '-'))
      at = c.find("width", at + 1);
    if (at == std::string::npos) return std::nullopt;
    auto eq = c.find('=', at);
    if (eq == std::string::npos) return std::nullopt;
    std::size_t v = eq + 1;
    while (v < c.size() && c[v] == ' ') ++v;
    // Compares only the prefix, so "device-width, initial-scale=1" matches too.
    if (c.compare(v, 12, "device-width") == 0) return static_cast<int>(viewWidth);
    // atof stops at the first character that is not part of the number: "320px" gives 320, and a
    // word gives 0, which the range below refuses. The range is tested before rounding, so huge
    // values never reach the conversion.
    double w = std::atof(c.c_str() + v);
    if (w >= 1 && w <= 10000) return static_cast<int>(std::lround(w));
    return std::nullopt;
  }
  return std::nullopt;
}

void Page::layout(pf::gfx::Size viewSize, bool scalesToFit) {
  if (!dirty_ && viewSize == viewSize_ && scalesToFit == scalesToFit_) return;
  viewSize_ = viewSize;
  scalesToFit_ = scalesToFit;
  // dirty_ stays set here, so the first call after parse() does the layout even for the same view.
  if (!document_) return;
  dirty_ = false;
  auto named = viewportWidth(viewSize.width);
  int viewWidth = static_cast<int>(std::floor(viewSize.width));
  // For a view 390 wide and a page that names no width, this gives 980 when fitting and 390
  // otherwise. A view without width also falls back to 980.
  if (scalesToFit || viewWidth <= 0)
    layoutWidth_ = named.value_or(kDefaultViewportWidth);
  else
    layoutWidth_ = named.value_or(viewWidth);
  layoutWidth_ = std::max(layoutWidth_, 1);
  scale_ = 1;
  int viewportHeight = static_cast<int>(viewSize.height);
  container_->setViewport(layoutWidth_, viewportHeight);
  document_->render(layoutWidth_);
  if (scalesToFit && viewWidth > 0) {
    // Content may be wider than the layout width, so the wider of the two is fitted. A view of 490
    // by 600 over a page 980 wide gives scale 0.5 and a viewport height of 1200 page pixels.
    double wide = std::max(layoutWidth_, document_->width());
    scale_ = viewSize.width / wide;
    container_->setViewport(layoutWidth_, static_cast<int>(viewSize.height / scale_));
  }
}

pf::gfx::Size Page::contentSize() const {
  if (!document_) return {};
  // The same maximum as in layout(), so a fitted page comes out as wide as the view.
  double w = std::max(layoutWidth_, document_->width());
  return {w * scale_, document_->height() * scale_};
}

void Page::draw(pf::gfx::BitmapContext& context) {
  if (!document_) return;
  context.saveGState();
  context.scale(scale_, scale_);
  // Read after scaling, so that the clip is in page pixels like the document.
  pf::gfx::Rect clip = context.clipBoundingBox();
  // The extra pixel covers what rounding origin and size apart can lose: a clip from 0.5 to 10.2
  // is 9.7 wide, and 0 plus 10 would end short of it.
  litehtml::position visible(static_cast<int>(std::floor(clip.minX())), static_cast<int>(std::floor(clip.minY())),
                             static_cast<int>(std::ceil(clip.width())) + 1, static_cast<int>(std::ceil(clip.height())) + 1);
  // set_clip and del_clip receive no context of their own, so the container must know it before
  // the document draws.
  container_->beginDrawing(context);
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &visible);
  container_->endDrawing();
  context.restoreGState();
}

// Goes from the innermost element at the point outwards to the nearest <a>; one without an address
// ends the search with no link. At scale 0.5, view point 100 is page pixel 200.
std::optional<std::string> Page::linkAt(pf::gfx::Point point) const {
  if (!document_ || !document_->root() || scale_ <= 0) return std::nullopt;
  int x = static_cast<int>(std::floor(point.x / scale_));
  int y = static_cast<int>(std::floor(point.y / scale_));
  for (auto el = document_->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
    const char* tag = el->get_tagName();
    if (!tag || asciiLower(tag) != "a") continue;
    const char* href = el->get_attr("href");
    if (!href || !*href) return std::nullopt;
    return container_->resolve(href);
  }
  return std::nullopt;
}

std::string Page::title() const { return container_->title(); }

// Covers only the last round of parse(), since each round resets the work.
long Page::selectorSteps() const { return container_->selectorWork().steps(); }

bool Page::styleRulesDropped() const { return container_->selectorWork().dropped(); }

PageShape Page::shape() const {
  PageShape shape;
  if (!document_ || !document_->root()) return shape;
  // Keyed by plain pointers, which stay valid because document_ holds the tree during the walk.
  std::map<const litehtml::element*, TableSize> tables;
  walkTree(document_->root(), [&](const litehtml::element::ptr& element, int depth, int tableLevels) {
    ++shape.elements;
    shape.depth = std::max(shape.depth, depth);
    shape.tableNesting = std::max(shape.tableNesting, tableLevels);
    const char* tag = element->get_tagName();
    if (!tag || asciiLower(tag) != "tr") return true;
    // Rows are found by tag, unlike the nesting, which goes by display. A row belongs to its
    // nearest table, so those of an inner table are not added to the outer one.
    auto table = element->parent();
    while (table && asciiLower(table->get_tagName() ? table->get_tagName() : "") != "table") table = table->parent();
    if (!table) return true;
    long columns = 0;
    for (int i = 0; i < static_cast<int>(element->get_children_count()); ++i) {
      auto cell = element->get_child(i);
      const std::string name = asciiLower(cell->get_tagName() ? cell->get_tagName() : "");
      if (name != "td" && name != "th") continue;
      const char* colspan = cell->get_attr("colspan");
      const char* rowspan = cell->get_attr("rowspan");
      // atol gives 0 for text that is no number, which counts as a span of 1.
      const long span = colspan ? std::max(1L, std::atol(colspan)) : 1;
      shape.largestSpan = std::max({shape.largestSpan, span, rowspan ? std::atol(rowspan) : 0L});
      columns += span;
    }
    TableSize& size = tables[table.get()];
    ++size.rows;
    size.columns = std::max(size.columns, columns);
    return true;
  });
  // The widest row counts for the whole table: two rows of 4 and 2 columns make 8 cells.
  for (const auto& [table, size] : tables) shape.tableCells += size.rows * size.columns;
  return shape;
}

}  // namespace pf::web
