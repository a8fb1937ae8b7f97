#pragma once
// Plain text measuring and drawing with one font (text in UTF-8).
//
// Thread safety: all text work of this library (these functions, fonts,
// layouters and frames) goes through one font map guarded by one process-wide
// lock, so any thread may measure, lay out and draw; calls from different
// threads are serialised.

#include <string_view>

#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {

class BitmapContext;
class Font;

// How lines are broken and cut.
enum class LineBreakMode : int {
  WordWrap = 0,        // break between words; a word longer than the line breaks between characters
  CharacterWrap = 1,   // break between any two characters
  Clip = 2,            // as word wrap; lines that do not fit are left out
  TruncateHead = 3,    // one line per paragraph, "…" replacing the start
  TruncateTail = 4,    // word wrap; the last line that fits ends with "…" when text is left out
  TruncateMiddle = 5,  // one line per paragraph, "…" replacing the middle
};

enum class TextAlignment : int { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

// The size of the text on one line (line breaks in the text still start new
// lines). Sizes are exact, not rounded.
Size sizeWithFont(std::string_view text, const Font& font);

// The size of the text broken into lines no wider than `constraint.width`
// and cut to the lines that fit in `constraint.height` (at least one line).
// The width is that of the widest line; the height the sum of the line heights.
Size sizeWithFont(std::string_view text, const Font& font, Size constraint, LineBreakMode mode);

// Draws one line with its top-left corner at the point; returns its size.
Size drawText(BitmapContext& context, std::string_view text, Point topLeft, const Font& font,
              Color color);

// Draws the text in the rectangle as sizeWithFont lays it out (lines aligned
// within the rectangle's width); returns the size drawn.
Size drawText(BitmapContext& context, std::string_view text, const Rect& rect, const Font& font,
              LineBreakMode mode, TextAlignment alignment, Color color);

}  // namespace pf::gfx
