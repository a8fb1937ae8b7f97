/*
 * Converts between UTF-8 bytes, in which text is stored, and UTF-16 units, in which ranges and
 * carets are given, and builds the shared editing steps on that. Edits turn a range into byte
 * offsets, change the string and return the new caret in units. Callers check or clamp a range
 * before replacing it. The last function walks up the view tree to decide whether the keyboard
 * outlives an input's focus.
 */
#include "TextEditing.h"

#include "pf/ui/ViewController.h"

#include <algorithm>

namespace pf::ui {

namespace {

// Bytes of the sequence a lead byte starts; a stray byte counts as one.
std::size_t sequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  // Counting one byte for a stray keeps the scanning loops moving forward on malformed text.
  return 1;
}

}  // namespace

std::size_t utf16Length(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    // A four-byte sequence lies beyond the 16-bit range and takes a surrogate pair, hence two
    // units.
    n += len == 4 ? 2 : 1;
    i += len;
  }
  return n;
}

// A position inside a surrogate pair lands after the character: for "a" and a four-byte character,
// position 2 gives byte 5. Positions past the end give the text's size.
std::size_t utf8OffsetOfUtf16(const std::string& text, std::size_t position) {
  std::size_t units = 0, i = 0;
  while (i < text.size() && units < position) {
    const std::size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    units += len == 4 ? 2 : 1;
    // A sequence cut off at the end of the text must not carry the offset past it.
    i = std::min(text.size(), i + len);
  }
  return i;
}

namespace editing {

TextRange16 clamp(const std::string& text, TextRange16 range) {
  const std::size_t n = utf16Length(text);
  range.location = std::min(range.location, n);
  range.length = std::min(range.length, n - range.location);
  return range;
}

bool fits(const std::string& text, TextRange16 range) {
  const std::size_t n = utf16Length(text);
  // Compared by subtraction, as location plus length could overflow.
  return range.location <= n && range.length <= n - range.location;
}

TextRange16 replace(std::string& text, TextRange16 range, const std::string& replacement) {
  const std::size_t a = utf8OffsetOfUtf16(text, range.location);
  // Both offsets are taken before the text changes, since the replacement would shift the second.
  const std::size_t b = utf8OffsetOfUtf16(text, range.location + range.length);
  text.replace(a, b - a, replacement);
  return {range.location + utf16Length(replacement), 0};
}

std::optional<TextRange16> backwardDeletion(const std::string& text, TextRange16 selection) {
  if (selection.length > 0) return selection;
  if (selection.location == 0) return std::nullopt;
  const std::size_t end = utf8OffsetOfUtf16(text, selection.location);
  std::size_t begin = end - 1;
  while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  const std::size_t character = std::max<std::size_t>(1, utf16Length(text.substr(begin, end - begin)));
  const std::size_t units = std::min(selection.location, character);
  return TextRange16{selection.location - units, units};
}

std::size_t stepCaret(const std::string& text, std::size_t position, bool forward) {
  const std::size_t n = utf16Length(text);
  position = std::min(position, n);
  const std::size_t byte = utf8OffsetOfUtf16(text, position);
  if (forward) {
    if (byte >= text.size()) return n;
    return std::min(n, position + (sequenceLength(static_cast<unsigned char>(text[byte])) == 4 ? 2 : 1));
  }
  if (position == 0 || byte == 0) return 0;
  std::size_t begin = byte - 1;
  while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
  const std::size_t units = sequenceLength(static_cast<unsigned char>(text[begin])) == 4 ? 2 : 1;
  return position - std::min(position, units);
}

std::vector<std::size_t> caretPositions(const std::string& text, std::size_t from, std::size_t to) {
  std::vector<std::size_t> positions;
  // The starting position is included even if it is past `to`. With a pair after one letter and
  // another letter behind it, 0 to 4 gives 0, 1, 3, 4.
  for (std::size_t p = from;; p = stepCaret(text, p, true)) {
    positions.push_back(p);
    if (p >= to || stepCaret(text, p, true) == p) break;
  }
  return positions;
}

bool keyboardStaysUpAfterResign(const View& input) {
  // An input that has left the window (its page popped, dismissed or
  // replaced) takes the keyboard with it, wherever it was.
  if (!input.window()) return false;
  // Holds the superview that v points at, so it stays alive during the step.
  std::shared_ptr<const View> held;
  for (const View* v = &input; v; held = v->superview(), v = held.get()) {
    auto controller = std::dynamic_pointer_cast<ViewController>(v->viewController());
    if (!controller) continue;
    // The outermost container of the controller is what was presented.
    while (auto parent = controller->parentViewController()) controller = parent;
    // A controller that was not presented does not settle it; the walk goes on to the views above.
    if (controller->presentingViewController()) return controller->disablesAutomaticKeyboardDismissal();
  }
  return false;
}

}  // namespace editing

}  // namespace pf::ui
