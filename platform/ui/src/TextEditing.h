#pragma once
// The editing steps that text fields and text views share: ranges of UTF-16
// units over UTF-8 text, clamped, replaced and stepped back over.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/TextField.h"

namespace pf::ui::editing {

// The range cut down to fit the text.
TextRange16 clamp(const std::string& text, TextRange16 range);

// Whether the range lies wholly within the text.
bool fits(const std::string& text, TextRange16 range);

// Replaces `range` (which fits the text) with `replacement`; returns the
// caret after the inserted text.
TextRange16 replace(std::string& text, TextRange16 range, const std::string& replacement);

// What a backward delete removes: a non-empty selection as it is, otherwise
// the character before the caret (a surrogate pair is one character).
// Nothing when the caret is at the start.
std::optional<TextRange16> backwardDeletion(const std::string& text, TextRange16 selection);

// The caret position one character on (forward) or back from `position`: a
// surrogate pair is one character. Kept at the text's ends.
std::size_t stepCaret(const std::string& text, std::size_t position, bool forward);

// The caret position among `positions` (ascending) whose x, as `xAt` gives
// it, lies nearest `x`.
template <typename XAt>
std::size_t nearestPosition(const std::vector<std::size_t>& positions, double x, XAt xAt) {
  std::size_t best = positions.empty() ? 0 : positions.front();
  double bestDistance = -1;
  for (std::size_t p : positions) {
    const double d = std::abs(xAt(p) - x);
    if (bestDistance < 0 || d < bestDistance) best = p, bestDistance = d;
  }
  return best;
}

// The caret positions from `from` to `to` (UTF-16 units), a whole character
// apart.
std::vector<std::size_t> caretPositions(const std::string& text, std::size_t from, std::size_t to);

// Whether the keyboard stays up when `input` gives up the focus: asked of the
// modally presented controller that holds it (none: the keyboard goes). An
// input no longer in a window never keeps it up.
bool keyboardStaysUpAfterResign(const View& input);

}  // namespace pf::ui::editing
