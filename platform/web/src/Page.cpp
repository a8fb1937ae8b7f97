#include "src/Page.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <litehtml/litehtml.h>

#include "pf/gfx/BitmapContext.h"
#include "src/DefaultStyle.h"
#include "src/HtmlContainer.h"
#include "src/AsciiLower.h"

namespace pf::web {

namespace {

// The engine's shared context holds the default style sheet, parsed once.
litehtml::context& engineContext() {
  static litehtml::context* context = [] {
    auto* c = new litehtml::context();
    c->load_master_stylesheet(defaultStyleSheet());
    return c;
  }();
  return *context;
}

}  // namespace

Page::Page(std::string html, std::string url)
    : html_(std::move(html)), url_(std::move(url)), container_(std::make_unique<HtmlContainer>()) {
  container_->setDocumentUrl(url_);
}

Page::~Page() {
  // The document refers to the container: it goes first.
  document_.reset();
}

void Page::setImageWanted(std::function<void(const std::string&)> wanted) {
  container_->onImageWanted = std::move(wanted);
}

std::set<std::string> Page::parse() {
  document_.reset();
  container_->clearMissingStyleSheets();
  container_->resetTitle();
  container_->setDocumentUrl(url_);
  document_ = litehtml::document::createFromUTF8(html_.c_str(), container_.get(), &engineContext());
  dirty_ = true;
  return container_->missingStyleSheets();
}

void Page::addStyleSheet(const std::string& url, std::string text) {
  container_->styleSheets()[url] = std::move(text);
  dirty_ = true;
}

void Page::setImage(const std::string& url, std::shared_ptr<const pf::gfx::Image> image) {
  container_->setImage(url, std::move(image));
  dirty_ = true;
}

std::optional<int> Page::viewportWidth(double viewWidth) const {
  if (!document_ || !document_->root()) return std::nullopt;
  for (const auto& meta : document_->root()->select_all("meta")) {
    const char* name = meta->get_attr("name");
    const char* content = meta->get_attr("content");
    if (!name || !content || asciiLower(name) != "viewport") continue;
    std::string c = asciiLower(content);
    auto at = c.find("width");
    while (at != std::string::npos && at > 0 && (std::isalnum(static_cast<unsigned char>(c[at - 1])) || c[at - 1] == '-'))
      at = c.find("width", at + 1);
    if (at == std::string::npos) return std::nullopt;
    auto eq = c.find('=', at);
    if (eq == std::string::npos) return std::nullopt;
    std::size_t v = eq + 1;
    while (v < c.size() && c[v] == ' ') ++v;
    if (c.compare(v, 12, "device-width") == 0) return static_cast<int>(viewWidth);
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
  if (!document_) return;
  dirty_ = false;
  auto named = viewportWidth(viewSize.width);
  int viewWidth = static_cast<int>(std::floor(viewSize.width));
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
    double wide = std::max(layoutWidth_, document_->width());
    scale_ = viewSize.width / wide;
    container_->setViewport(layoutWidth_, static_cast<int>(viewSize.height / scale_));
  }
}

pf::gfx::Size Page::contentSize() const {
  if (!document_) return {};
  double w = std::max(layoutWidth_, document_->width());
  return {w * scale_, document_->height() * scale_};
}

void Page::draw(pf::gfx::BitmapContext& context) {
  if (!document_) return;
  context.saveGState();
  context.scale(scale_, scale_);
  pf::gfx::Rect clip = context.clipBoundingBox();
  litehtml::position visible(static_cast<int>(std::floor(clip.minX())), static_cast<int>(std::floor(clip.minY())),
                             static_cast<int>(std::ceil(clip.width())) + 1, static_cast<int>(std::ceil(clip.height())) + 1);
  container_->beginDrawing(context);
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &visible);
  container_->endDrawing();
  context.restoreGState();
}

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

}  // namespace pf::web
