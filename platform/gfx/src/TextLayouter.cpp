#include "pf/gfx/TextLayouter.h"

#include <mutex>

#include "pf/gfx/BitmapContext.h"
#include "TextEngine.h"

namespace pf::gfx {

struct TextFrame::Impl {
  Impl(const Rect& r, std::shared_ptr<const AttributedString> s, text::Layout&& l)
      : rect(r), string(std::move(s)), layout(std::move(l)) {}

  Rect rect;
  std::shared_ptr<const AttributedString> string;
  text::Layout layout;  // lines and runs only: nothing of Pango's
  // The public line records, made from the layout's lines when first asked
  // for (laying a cell out never reads them; its views do).
  std::once_flag linesMade;
  std::vector<TextLine> lines;

  void makeLines() {
    const Point o = rect.origin;
    lines.reserve(layout.lines.size());
    for (const text::Line& l : layout.lines) {
      TextLine line;
      line.stringRange = l.range;
      line.frame = Rect(o.x + l.x, o.y + l.top, l.width, l.height);
      const double baseline = l.baseline();
      line.baselineOrigin = {o.x + l.x, o.y + baseline};
      line.ascent = l.ascent;
      line.descent = l.descent;
      line.leading = l.leading;
      line.runs.reserve(l.runCount);
      for (const text::Run* r = layout.runsBegin(l); r != layout.runsEnd(l); ++r) {
        GlyphRun run;
        run.stringRange = r->range;
        run.attributes = string->attributesAt(r->range.location);
        run.ascent = text::runAscent(*run.attributes);
        run.descent = text::runDescent(*run.attributes);
        run.frame = Rect(o.x + r->x, o.y + baseline - run.ascent, r->width, run.ascent + run.descent);
        run.baselineOrigin = {o.x + r->x, o.y + baseline};
        run.width = r->width;
        run.glyphCount = r->glyphs;
        line.runs.push_back(std::move(run));
      }
      lines.push_back(std::move(line));
    }
  }
};

TextFrame::TextFrame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TextFrame::~TextFrame() = default;

const Rect& TextFrame::frame() const { return impl_->rect; }
TextRange TextFrame::stringRange() const { return impl_->layout.requested; }
TextRange TextFrame::visibleStringRange() const {
  std::size_t start = impl_->layout.requested.location;
  return {start, impl_->layout.visibleEnd - start};
}
const std::vector<TextLine>& TextFrame::lines() const {
  std::call_once(impl_->linesMade, [this] { impl_->makeLines(); });
  return impl_->lines;
}
Size TextFrame::usedSize() const { return {impl_->layout.usedWidth, impl_->layout.usedHeight}; }
std::shared_ptr<const AttributedString> TextFrame::attributedString() const { return impl_->string; }

void TextFrame::draw(BitmapContext& context) const {
  // The frame keeps its lines only; the text is laid out again for drawing,
  // as it was laid out for the frame (the same lines, with their colours).
  const text::Layout& kept = impl_->layout;
  if (kept.lines.empty()) return;
  auto drawn = text::layout(*impl_->string, kept.requested, kept.width, kept.height, kept.atLeastOneLine, true);
  context.render([&](cairo_t* cr) { text::draw(*drawn, impl_->string.get(), cr, impl_->rect.origin); });
}

namespace {
std::shared_ptr<const AttributedString> orEmpty(std::shared_ptr<const AttributedString> s) {
  return s ? std::move(s) : std::make_shared<const AttributedString>();
}
}  // namespace

TextLayouter::TextLayouter(std::shared_ptr<const AttributedString> string) : string_(orEmpty(std::move(string))) {}

TextLayouter::~TextLayouter() = default;

void TextLayouter::setAttributedString(std::shared_ptr<const AttributedString> string) {
  string_ = orEmpty(std::move(string));
  std::unique_ptr<text::Layout> dropped;
  std::lock_guard guard(lastMutex_);
  dropped = std::move(last_);
}

Size TextLayouter::suggestedFrameSize(double width, TextRange range) const {
  width = width > 0 ? width : 0;
  std::unique_ptr<text::Layout> l;
  {
    // The leading lines of the text measured last at this width (the part
    // of a text that fits beside a picture) need no layout of their own.
    std::lock_guard guard(lastMutex_);
    if (last_ && lastString_ == string_.get() && lastWidth_ == width) l = text::leadingLines(*last_, *string_, range);
  }
  if (!l) l = text::layout(*string_, range, width, kUnlimited, false, false);
  const Size size{l->usedWidth, l->usedHeight};
  std::unique_ptr<text::Layout> dropped;  // freed outside the lock
  std::lock_guard guard(lastMutex_);
  dropped = std::move(last_);
  if (l->reusableAtUsedWidth) {
    lastString_ = string_.get();
    lastRange_ = range;
    lastWidth_ = width;
    last_ = std::move(l);
  }
  return size;
}

TextRange TextLayouter::fittingRange(Size size, std::size_t start) const {
  const double width = size.width > 0 ? size.width : 0;
  const double height = size.height > 0 ? size.height : 0;
  {
    // The lines just measured for the same text from the same start, at this
    // width or at the width they took, tell what fits without a new layout.
    std::lock_guard guard(lastMutex_);
    const text::Layout* last = last_.get();
    if (last && lastString_ == string_.get() && lastRange_ == TextRange{start, kToEnd} &&
        (width == lastWidth_ || width == last->usedWidth)) {
      const std::size_t from = last->requested.location;
      return {from, text::fittingEnd(*last, height) - from};
    }
  }
  auto l = text::layout(*string_, {start, kToEnd}, width, height, false, false);
  return {l->requested.location, l->visibleEnd - l->requested.location};
}

std::shared_ptr<TextFrame> TextLayouter::layoutFrame(const Rect& rect, TextRange range) const {
  Rect r = rect.isNull() ? Rect() : rect.standardized();
  std::unique_ptr<text::Layout> last;  // freed outside the lock when not used
  std::unique_ptr<text::Layout> taken;
  {
    std::lock_guard guard(lastMutex_);
    last = std::move(last_);
    // All of the measured lines fit, at the width measured or the width they
    // took: laying out again would give the same lines.
    if (last && lastString_ == string_.get() && lastRange_ == range && r.height() >= last->usedHeight &&
        (r.width() == lastWidth_ || r.width() == last->usedWidth))
      taken = std::move(last);
  }
  if (!taken) taken = text::layout(*string_, range, r.width(), r.height(), false, false);
  return std::make_shared<TextFrame>(std::make_unique<TextFrame::Impl>(r, string_, std::move(*taken)));
}

}  // namespace pf::gfx
