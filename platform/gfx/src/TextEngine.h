#pragma once
// The text engine under fonts, measuring and frames: one Pango font map over
// the application's private fontconfig set, and the paragraph and line
// layout shared by plain and attributed text. Every function here takes the
// text lock itself; callers that hold Pango objects across calls hold it too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace pf::gfx {

class Font;

namespace text {

// The one lock of all text work.
std::recursive_mutex& lock();
// The shared Pango context (call with the lock held).
PangoContext* context();
// A new description of the font (the caller frees it).
PangoFontDescription* newDescription(const Font& font);
// The font runs without a font attribute use (Helvetica 12).
const std::shared_ptr<const Font>& defaultFont();

// A glyph run: a stretch of one line in one attribute run of the string (its
// attributes are the string's at range.location; its ascent and descent
// those of its font or attachment).
struct Run {
  TextRange range;
  double x = 0;  // from the left of the laid-out box
  double width = 0;
  std::uint32_t glyphs = 0;
};

struct Line {
  TextRange range;
  double x = 0;       // left edge of the line's text
  double width = 0;
  double top = 0;
  double height = 0;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double drawX = 0;   // where Pango's line origin goes
  std::uint32_t paragraph = 0;
  std::int32_t lineIndex = 0;  // within its paragraph's Pango layout
  std::uint32_t firstRun = 0;  // its runs: Layout::runs[firstRun, firstRun + runCount)
  std::uint32_t runCount = 0;
  double baseline() const { return top + height - descent; }  // from the top of the box
};

// The lines of a laid-out range and their glyph runs, in two arrays of
// exactly their size (a kept frame holds these and nothing of Pango's).
struct Layout {
  Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  Layout(Layout&& other) noexcept;
  Layout& operator=(Layout&&) = delete;
  ~Layout();

  const Run* runsBegin(const Line& l) const { return runs.data() + l.firstRun; }
  const Run* runsEnd(const Line& l) const { return runs.data() + l.firstRun + l.runCount; }

  std::vector<PangoLayout*> paragraphs;  // none when laid out for measuring only
  std::vector<Line> lines;
  std::vector<Run> runs;
  TextRange requested;
  // What it was laid out with: laying `requested` out again with these gives
  // these lines.
  double width = 0;
  double height = 0;
  std::size_t visibleEnd = 0;  // index after the last line that fits
  double usedWidth = 0;        // right edge of the widest line
  double usedHeight = 0;       // bottom of the last line
  bool atLeastOneLine = false;
  // Laying the same range out again at usedWidth (or the same width) and a
  // height of at least usedHeight gives these very lines: every line is set
  // left to right from the left edge, unjustified and untruncated.
  bool reusableAtUsedWidth = true;
};

// The ascent and descent of a run with these attributes: its attachment's,
// or its font's.
double runAscent(const TextAttributes& attributes);
double runDescent(const TextAttributes& attributes);

// The description of the font, made once with the font (do not free it).
const PangoFontDescription* description(const Font& font);

// Lays out `range` of the string at `width` (may be infinite), keeping the
// lines whose bottom is within `height` (may be infinite); with
// `atLeastOneLine` the first line is kept even when it is taller. Without
// `forDrawing` colours and underlines are left out (they move no line or
// run) and the Pango layouts are let go once the lines are recorded: such a
// layout measures but does not draw.
std::unique_ptr<Layout> layout(const AttributedString& string, TextRange range, double width, double height,
                               bool atLeastOneLine, bool forDrawing = true);

// The layout `layout` would give for `range` of the same string at the same
// width and unlimited height, taken from `whole` (made that way from the
// same start), or null when that cannot be told from it: the range must end
// where one of its lines ends, on a character that is not white space (Pango
// zeroes the width of a wrapped line's final white space, a last line keeps
// it), and `whole` must be set left to right from the left edge, unjustified
// and untruncated. Lines are broken from the start of a paragraph on, so the
// lines before such an end are the same either way.
std::unique_ptr<Layout> leadingLines(const Layout& whole, const AttributedString& string, TextRange range);

// Where the lines of a layout made with unlimited height would stop had it
// been made with `height`: the end of the last line that fits, as
// Layout::visibleEnd (the layout's own range start when none fits).
std::size_t fittingEnd(const Layout& layout, double height);

// The size of a text of one line in one font, as `layout` would give it
// (unlimited width and height, default paragraph style), measured on one
// Pango layout without the attributed string and line records. False, and
// nothing measured, when the text is not one line of valid UTF-8 without NUL
// (a line break, paragraph separator or bad sequence): such texts go through
// `layout`.
bool measureSingleLine(std::string_view utf8, const Font& font, Size& size);

// Whether a glyph item inside one attribute run is recorded from its glyph
// string at once (the default) or character by character, as other items are
// (for the test that compares the two).
void setWholeItemRuns(bool on);

// Draws the lines with the box's top-left corner at `origin`; `string` is the
// one laid out (its attachment pictures are drawn; null for a text without
// attachments).
void draw(const Layout& layout, const AttributedString* string, cairo_t* cr, Point origin);

}  // namespace text
}  // namespace pf::gfx
