#pragma once
// Text with attributes over ranges. Positions and ranges count UTF-16 code
// units, as the callers index their text. Ranges past the end are clamped to
// the end. Adjacent runs with equal attributes are kept as one run.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Text.h"

namespace pf::gfx {

class Font;
class Image;

struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
  bool contains(std::size_t index) const { return index >= location && index < end(); }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  double defaultTabInterval = 0;     // 0: the text engine's default
  std::vector<double> tabStops;      // positions in points
  double lineHeightMultiple = 0;     // 0: none
  double minimumLineHeight = 0;      // 0: none
  double maximumLineHeight = 0;      // 0: none
  double lineSpacing = 0;            // added below every line but a paragraph's last
  double paragraphSpacing = 0;       // added after a paragraph
  double paragraphSpacingBefore = 0; // added before a paragraph (not the first one laid out)
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  int baseWritingDirection = -1;     // -1 natural, 0 left to right, 1 right to left
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// An inline object in place of one character (by convention U+FFFC): it
// reserves `width` on its line, `ascent` above and `descent` below the
// baseline, and its picture (if any) is drawn into that box.
struct TextAttachment {
  double ascent = 0;
  double descent = 0;
  double width = 0;
  std::shared_ptr<const Image> image;
  friend bool operator==(const TextAttachment&, const TextAttachment&) = default;
};

struct TextAttributes {
  std::shared_ptr<const Font> font;            // none: Helvetica 12
  std::optional<Color> foregroundColor;        // none: black
  std::optional<Color> backgroundColor;        // none: no background
  std::optional<double> kerning;               // extra space between characters, points
  std::shared_ptr<const ParagraphStyle> paragraphStyle;  // none: the defaults
  int underlineStyle = 0;                      // 0 none, 1 single, 2 double
  std::shared_ptr<const TextAttachment> attachment;
  pf::core::Dictionary custom;                 // the caller's own keys

  // A custom value; null when absent.
  const pf::core::Value& value(std::string_view key) const;
  friend bool operator==(const TextAttributes& a, const TextAttributes& b);
};

using TextAttributesRef = std::shared_ptr<const TextAttributes>;

class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributesRef attributes;
  };

  AttributedString() = default;
  explicit AttributedString(std::string_view utf8, const TextAttributes& attributes = {});
  explicit AttributedString(std::u16string utf16, const TextAttributes& attributes = {});

  std::size_t length() const { return text_.size(); }
  const std::u16string& utf16() const { return text_; }
  std::string text() const;
  std::string text(TextRange range) const;

  // The attributes at the index (never null; empty attributes past the end)
  // and, when asked, the longest range around it with the same attributes.
  TextAttributesRef attributesAt(std::size_t index, TextRange* effectiveRange = nullptr) const;
  const std::vector<Run>& runs() const { return runs_; }

  void append(std::string_view utf8, const TextAttributes& attributes);
  void append(const AttributedString& other);
  // Appends the text with these attributes, shared rather than copied (null
  // stands for empty attributes); a run equal to the last one joins it.
  void append(std::u16string_view utf16, TextAttributesRef attributes);
  // Removes all text and runs (the buffers keep their room for reuse; a copy
  // of the string takes only the room it needs).
  void clear();
  void setAttributes(TextRange range, const TextAttributes& attributes);
  // Changes the attributes of every run in the range by `edit`.
  void updateAttributes(TextRange range, const std::function<void(TextAttributes&)>& edit);
  // Replaces the characters; the new ones take the attributes of the first
  // replaced character, or of the one before when the range is empty.
  void replaceCharacters(TextRange range, std::string_view utf8);
  void replaceCharacters(TextRange range, const AttributedString& replacement);
  void deleteCharacters(TextRange range);
  AttributedString substring(TextRange range) const;

  friend bool operator==(const AttributedString& a, const AttributedString& b);

 private:
  TextRange clamp(TextRange r) const;
  void normalize();
  std::u16string text_;
  std::vector<Run> runs_;  // cover the text without gaps, in order
};

// UTF-8 <-> UTF-16 (bad sequences become U+FFFD).
std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view utf16);

}  // namespace pf::gfx
