#pragma once
// The editing steps that text fields and text views share: ranges of UTF-16
// units over UTF-8 text, clamped, replaced and stepped back over.

#include <cstddef>
#include <optional>
#include <string>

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

// Whether the keyboard stays up when `input` gives up the focus: asked of the
// modally presented controller that holds it (none: the keyboard goes). An
// input no longer in a window never keeps it up.
bool keyboardStaysUpAfterResign(const View& input);

}  // namespace pf::ui::editing
