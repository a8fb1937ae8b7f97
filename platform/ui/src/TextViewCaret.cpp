// Text views: where the caret is drawn, where a tap puts it, and how the
// arrow keys, Home and End move it over the text as it is laid out.
#include "pf/ui/TextView.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "TextEditing.h"

namespace pf::ui {

using pf::gfx::Rect;

namespace {
// The positions a line holds for the caret: from its start to its end, but
// before its closing line break (the caret after it starts the next line).
std::pair<std::size_t, std::size_t> lineSpan(const pf::gfx::TextLine& line, const std::u16string& text) {
  std::size_t end = line.stringRange.end();
  if (end > line.stringRange.location && end <= text.size() && text[end - 1] == u'\n') --end;
  return {line.stringRange.location, end};
}
}  // namespace

std::shared_ptr<pf::gfx::TextFrame> TextView::layoutText() const {
  const double avail = std::max(1.0, bounds().size.width - 2 * kTextInset);
  auto style = std::make_shared<pf::gfx::ParagraphStyle>();
  style->lineBreakMode = pf::gfx::LineBreakMode::WordWrap;
  style->alignment = alignment_;
  pf::gfx::TextAttributes attrs;
  attrs.font = font_;
  attrs.paragraphStyle = style;
  auto string = std::make_shared<pf::gfx::AttributedString>(text_, attrs);
  return pf::gfx::TextLayouter(string).layoutFrame(Rect(0, 0, avail, pf::gfx::TextLayouter::kUnlimited));
}

Rect TextView::caretRect() const { return caretRectAt(selection_.location + selection_.length); }

Rect TextView::caretRectAt(std::size_t position) const {
  const double avail = std::max(1.0, bounds().size.width - 2 * kTextInset);
  const double lh = font_->lineHeight();
  // Where a line's start sits in the width, as the drawn text aligns it.
  auto lineStart = [&] {
    switch (alignment_) {
      case pf::gfx::TextAlignment::Center: return avail / 2;
      case pf::gfx::TextAlignment::Right: return avail;
      default: return 0.0;
    }
  };
  if (text_.empty()) return Rect(kTextInset + lineStart(), kTextInset, 2, lh);

  // The caret goes on the line that holds the character after it (at a
  // wrap, the start of the next line).
  const pf::gfx::AttributedString string(text_);
  const auto frame = layoutText();
  const auto& lines = frame->lines();
  const std::size_t at = std::min(position, string.length());
  const pf::gfx::TextLine* line = nullptr;
  for (const auto& l : lines) {
    if (at < l.stringRange.end()) {
      line = &l;
      break;
    }
  }
  if (!line) {
    // After a final line break the caret starts the empty line below.
    if (lines.empty() || text_.back() == '\n') {
      const double top = lines.empty() ? 0 : lines.back().frame.maxY();
      return Rect(kTextInset + lineStart(), kTextInset + top, 2, lh);
    }
    line = &lines.back();
  }
  const std::size_t from = std::min(line->stringRange.location, at);
  const std::string before = string.text({from, at - from});
  const double x = line->frame.minX() + pf::gfx::sizeWithFont(before, *font_).width;
  const double top = line->frame.minY() + std::max(0.0, line->frame.size.height - lh);
  return Rect(kTextInset + std::min(avail, x), kTextInset + top, 2, lh);
}

std::size_t TextView::caretIndexAtPoint(pf::gfx::Point point) const {
  const std::size_t n = utf16Length(text_);
  if (text_.empty()) return 0;
  const auto frame = layoutText();
  const auto& lines = frame->lines();
  if (lines.empty()) return n;
  const double y = point.y - kTextInset;
  if (y < lines.front().frame.minY()) return 0;
  // Below the last line: after a final line break the empty line there, else
  // the end of the text.
  if (y >= lines.back().frame.maxY()) return n;
  const pf::gfx::AttributedString string(text_);
  for (const auto& line : lines) {
    if (y >= line.frame.maxY()) continue;
    const auto [from, to] = lineSpan(line, string.utf16());
    // A wrapped line's last position is the next line's first: the caret
    // there belongs to the next line.
    const bool wrapped = to == line.stringRange.end() && to < n;
    auto positions = editing::caretPositions(text_, from, to);
    if (wrapped && positions.size() > 1) positions.pop_back();
    return editing::nearestPosition(positions, point.x, [&](std::size_t p) { return caretRectAt(p).minX(); });
  }
  return n;
}

bool TextView::moveCaret(CaretMove move) {
  const TextRange16 was = selection_;
  const std::size_t start = selection_.location, end = selection_.location + selection_.length;
  const std::size_t n = utf16Length(text_);
  std::size_t at = end;
  const auto lineOf = [&](std::size_t position) -> std::pair<std::size_t, std::size_t> {
    const Rect caret = caretRectAt(position);
    const std::size_t first = caretIndexAtPoint({-1e9, caret.midY()});
    const std::size_t last = caretIndexAtPoint({1e9, caret.midY()});
    return {first, last};
  };
  switch (move) {
    case CaretMove::Left: at = selection_.length ? start : editing::stepCaret(text_, start, false); break;
    case CaretMove::Right: at = selection_.length ? end : editing::stepCaret(text_, end, true); break;
    case CaretMove::LineStart: at = lineOf(start).first; break;
    case CaretMove::LineEnd: at = lineOf(end).second; break;
    case CaretMove::Up:
    case CaretMove::Down: {
      const Rect caret = caretRectAt(move == CaretMove::Up ? start : end);
      const double y = move == CaretMove::Up ? caret.minY() - caret.size.height / 2 : caret.maxY() + caret.size.height / 2;
      // Above the first line: the start; below the last: the end.
      if (y < kTextInset) at = 0;
      else if (y >= textHeightForWidth(bounds().size.width) - kTextInset) at = n;
      else at = caretIndexAtPoint({caret.minX(), y});
      break;
    }
  }
  setSelectedRange({at, 0});
  if (isFirstResponder()) scrollRangeToVisible(selection_);
  return !(selection_ == was);
}

}  // namespace pf::ui
