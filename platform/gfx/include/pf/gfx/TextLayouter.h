#pragma once
// Laying out attributed text into frames of lines and glyph runs.
//
// A paragraph ends after U+000A, U+2029 or U+000D; its style is the one of
// its first character. A line's height is ascent + descent + the font's
// leading, multiplied by the line-height multiple, then held between the
// minimum and maximum line heights; extra height goes above the text.
// Attachments take part in a line's ascent and descent like glyphs.
// Text is laid out left to right. Positions are in the coordinates of the
// frame's rectangle (lines of a frame at (x, y) start at y). String ranges
// count UTF-16 units of the layouter's string.
// See Text.h for thread safety: every call here may come from any thread.

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {

class BitmapContext;
namespace text {
struct Layout;
}  // namespace text

struct GlyphRun {
  TextRange stringRange;
  Rect frame;            // the run's box: from the top of its ascent to the bottom of its descent
  Point baselineOrigin;  // where its baseline starts
  double ascent = 0;
  double descent = 0;
  double width = 0;
  std::size_t glyphCount = 0;
  TextAttributesRef attributes;
};

struct TextLine {
  TextRange stringRange;   // includes a paragraph's closing line break
  Rect frame;              // the line's box: its origin x, its top, its width, its height
  Point baselineOrigin;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  std::vector<GlyphRun> runs;
};

class TextFrame {
 public:
  struct Impl;
  explicit TextFrame(std::unique_ptr<Impl> impl);
  ~TextFrame();

  const Rect& frame() const;
  // The range the frame was asked to lay out, and the part of it that fits.
  TextRange stringRange() const;
  TextRange visibleStringRange() const;
  const std::vector<TextLine>& lines() const;
  // The box of all lines (origin at the frame's origin): the widest line's
  // right edge and the last line's bottom.
  Size usedSize() const;
  std::shared_ptr<const AttributedString> attributedString() const;

  // Draws the lines (text, backgrounds, underlines, attachment pictures) at
  // their positions in the context's current coordinates.
  void draw(BitmapContext& context) const;

 private:
  std::unique_ptr<Impl> impl_;
};

class TextLayouter {
 public:
  static constexpr double kUnlimited = std::numeric_limits<double>::infinity();
  static constexpr std::size_t kToEnd = std::numeric_limits<std::size_t>::max();

  explicit TextLayouter(std::shared_ptr<const AttributedString> string);
  ~TextLayouter();
  TextLayouter(const TextLayouter&) = delete;
  TextLayouter& operator=(const TextLayouter&) = delete;

  std::shared_ptr<const AttributedString> attributedString() const { return string_; }
  void setAttributedString(std::shared_ptr<const AttributedString> string);

  // The size that holds the range (all of it by default) laid out at the width.
  Size suggestedFrameSize(double width, TextRange range = {0, kToEnd}) const;
  // The range from `start` on whose lines fit in the size (read from the
  // layout of the last suggestedFrameSize when it measured the text from
  // `start` at this width or gave it).
  TextRange fittingRange(Size size, std::size_t start = 0) const;
  // The range laid out into the rectangle: lines that do not fit in its
  // height are left out. Never null. A frame of the size suggestedFrameSize
  // just gave for the same range is made from the layout that measured it
  // (the text is not laid out twice).
  std::shared_ptr<TextFrame> layoutFrame(const Rect& rect, TextRange range = {0, kToEnd}) const;

 private:
  std::shared_ptr<const AttributedString> string_;
  // What the last suggestedFrameSize laid out, kept for the frame that
  // usually follows at the size it gave (until a frame takes it).
  mutable std::mutex lastMutex_;
  mutable const AttributedString* lastString_ = nullptr;
  mutable TextRange lastRange_;
  mutable double lastWidth_ = 0;
  mutable std::unique_ptr<text::Layout> last_;
};

}  // namespace pf::gfx
