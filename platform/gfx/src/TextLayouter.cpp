#include "pf/gfx/TextLayouter.h"

#include <mutex>

#include "pf/gfx/BitmapContext.h"
#include "TextEngine.h"

namespace pf::gfx {

struct TextFrame::Impl {
  Rect rect;
  std::shared_ptr<const AttributedString> string;
  std::unique_ptr<text::Layout> layout;
  // The public line records, made from the layout's lines when first asked
  // for (laying a cell out never reads them; its views do).
  std::once_flag linesMade;
  std::vector<TextLine> lines;

  void makeLines() {
    const Point o = rect.origin;
    lines.reserve(layout->lines.size());
    for (const text::Line& l : layout->lines) {
      TextLine line;
      line.stringRange = l.range;
      line.frame = Rect(o.x + l.x, o.y + l.top, l.width, l.height);
      line.baselineOrigin = {o.x + l.x, o.y + l.baseline};
      line.ascent = l.ascent;
      line.descent = l.descent;
      line.leading = l.leading;
      line.runs.reserve(l.runs.size());
      for (const text::Run& r : l.runs) {
        GlyphRun run;
        run.stringRange = r.range;
        run.frame = Rect(o.x + r.x, o.y + l.baseline - r.ascent, r.width, r.ascent + r.descent);
        run.baselineOrigin = {o.x + r.x, o.y + l.baseline};
        run.ascent = r.ascent;
        run.descent = r.descent;
        run.width = r.width;
        run.glyphCount = r.glyphs;
        run.attributes = r.attributes;
        line.runs.push_back(std::move(run));
      }
      lines.push_back(std::move(line));
    }
  }
};

TextFrame::TextFrame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TextFrame::~TextFrame() = default;

const Rect& TextFrame::frame() const { return impl_->rect; }
TextRange TextFrame::stringRange() const { return impl_->layout->requested; }
TextRange TextFrame::visibleStringRange() const {
  std::size_t start = impl_->layout->requested.location;
  return {start, impl_->layout->visibleEnd - start};
}
const std::vector<TextLine>& TextFrame::lines() const {
  std::call_once(impl_->linesMade, [this] { impl_->makeLines(); });
  return impl_->lines;
}
Size TextFrame::usedSize() const { return {impl_->layout->usedWidth, impl_->layout->usedHeight}; }
std::shared_ptr<const AttributedString> TextFrame::attributedString() const { return impl_->string; }

void TextFrame::draw(BitmapContext& context) const {
  // The frame keeps its lines only; the text is laid out again for drawing,
  // as it was laid out for the frame (the same lines, with their colours).
  const text::Layout& kept = *impl_->layout;
  if (kept.lines.empty()) return;
  auto drawn = text::layout(*impl_->string, kept.requested, kept.width, kept.height, kept.atLeastOneLine, true);
  context.render([&](cairo_t* cr) { text::draw(*drawn, cr, impl_->rect.origin); });
}

namespace {
std::shared_ptr<const AttributedString> orEmpty(std::shared_ptr<const AttributedString> s) {
  return s ? std::move(s) : std::make_shared<const AttributedString>();
}
}  // namespace

// What the last suggestedFrameSize laid out, kept for the frame that usually
// follows at the size it gave.
struct TextLayouter::LastMeasure {
  std::mutex mutex;
  const AttributedString* string = nullptr;
  TextRange range;
  double width = 0;
  std::unique_ptr<text::Layout> layout;
};

TextLayouter::TextLayouter(std::shared_ptr<const AttributedString> string)
    : string_(orEmpty(std::move(string))), last_(std::make_shared<LastMeasure>()) {}

void TextLayouter::setAttributedString(std::shared_ptr<const AttributedString> string) {
  string_ = orEmpty(std::move(string));
  std::unique_ptr<text::Layout> dropped;
  std::lock_guard guard(last_->mutex);
  dropped = std::move(last_->layout);
}

Size TextLayouter::suggestedFrameSize(double width, TextRange range) const {
  width = width > 0 ? width : 0;
  std::unique_ptr<text::Layout> l;
  {
    // The leading lines of the text measured last at this width (the part
    // of a text that fits beside a picture) need no layout of their own.
    std::lock_guard guard(last_->mutex);
    if (last_->layout && last_->string == string_.get() && last_->width == width)
      l = text::leadingLines(*last_->layout, *string_, range);
  }
  if (!l) l = text::layout(*string_, range, width, kUnlimited, false, false);
  const Size size{l->usedWidth, l->usedHeight};
  std::unique_ptr<text::Layout> dropped;  // freed outside the lock
  std::lock_guard guard(last_->mutex);
  dropped = std::move(last_->layout);
  if (l->reusableAtUsedWidth) {
    last_->string = string_.get();
    last_->range = range;
    last_->width = width;
    last_->layout = std::move(l);
  }
  return size;
}

TextRange TextLayouter::fittingRange(Size size, std::size_t start) const {
  const double width = size.width > 0 ? size.width : 0;
  const double height = size.height > 0 ? size.height : 0;
  {
    // The lines just measured for the same text from the same start, at this
    // width or at the width they took, tell what fits without a new layout.
    std::lock_guard guard(last_->mutex);
    const text::Layout* last = last_->layout.get();
    if (last && last_->string == string_.get() && last_->range == TextRange{start, kToEnd} &&
        (width == last_->width || width == last->usedWidth)) {
      const std::size_t from = last->requested.location;
      return {from, text::fittingEnd(*last, height) - from};
    }
  }
  auto l = text::layout(*string_, {start, kToEnd}, width, height, false, false);
  return {l->requested.location, l->visibleEnd - l->requested.location};
}

std::shared_ptr<TextFrame> TextLayouter::layoutFrame(const Rect& rect, TextRange range) const {
  Rect r = rect.isNull() ? Rect() : rect.standardized();
  auto impl = std::make_unique<TextFrame::Impl>();
  impl->rect = r;
  impl->string = string_;
  std::unique_ptr<text::Layout> last;  // freed outside the lock when not used
  {
    std::lock_guard guard(last_->mutex);
    last = std::move(last_->layout);
    // All of the measured lines fit, at the width measured or the width they
    // took: laying out again would give the same lines.
    if (last && last_->string == string_.get() && last_->range == range && r.height() >= last->usedHeight &&
        (r.width() == last_->width || r.width() == last->usedWidth))
      impl->layout = std::move(last);
  }
  if (!impl->layout) impl->layout = text::layout(*string_, range, r.width(), r.height(), false, false);
  return std::make_shared<TextFrame>(std::move(impl));
}

}  // namespace pf::gfx
