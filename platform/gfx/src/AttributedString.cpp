/*
 * Keeps UTF-16 text beside a list of attribute runs that is sorted, without gaps or empty runs,
 * and covers the text exactly; empty text has no runs. Edits extend or rebuild that list and join
 * neighbours whose attributes are equal, so equal strings end up with equal lists and can be
 * compared run by run. Attribute sets are shared between runs and strings and are not changed in
 * place: an edit works on a copy and stores it under a new pointer. Replacing and deleting are put
 * together from substring and append.
 */
#include "pf/gfx/AttributedString.h"

#include <algorithm>

#include "pf/core/Unicode.h"
#include "pf/gfx/Font.h"

namespace pf::gfx {

namespace {

// Two nulls are equal, a null and a set pointer are not; otherwise the values decide.
template <class T>
bool samePointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  return a == b || (a && b && *a == *b);
}

bool sameFont(const std::shared_ptr<const Font>& a, const std::shared_ptr<const Font>& b) {
  return a == b || (a && b && a->sameAs(*b));
}

// One set for the whole process, so that text without attributes can still be handed a reference
// that is not null.
const TextAttributesRef& emptyAttributes() {
  static const TextAttributesRef empty = std::make_shared<const TextAttributes>();
  return empty;
}

}  // namespace

// The reference points into the map or at the shared null value, so it must not be kept beyond
// this set.
const pf::core::Value& TextAttributes::value(std::string_view key) const {
  auto it = custom.find(key);
  return it == custom.end() ? pf::core::nullValue() : it->second;
}

// normalize() joins runs that compare equal here and keeps only the first one's set, so a field
// left out of this comparison would be lost on merging.
bool operator==(const TextAttributes& a, const TextAttributes& b) {
  return sameFont(a.font, b.font) && a.foregroundColor == b.foregroundColor &&
         a.backgroundColor == b.backgroundColor && a.kerning == b.kerning &&
         samePointee(a.paragraphStyle, b.paragraphStyle) && a.underlineStyle == b.underlineStyle &&
         samePointee(a.attachment, b.attachment) && a.custom == b.custom;
}

std::u16string toUTF16(std::string_view s) { return pf::core::utf8ToUtf16(s); }

std::string toUTF8(std::u16string_view s) { return pf::core::utf16ToUtf8(s); }

AttributedString::AttributedString(std::string_view utf8, const TextAttributes& attributes)
    : AttributedString(toUTF16(utf8), attributes) {}

AttributedString::AttributedString(std::u16string utf16, const TextAttributes& attributes) : text_(std::move(utf16)) {
  if (!text_.empty()) runs_.push_back({{0, text_.size()}, std::make_shared<const TextAttributes>(attributes)});
}

std::string AttributedString::text() const { return toUTF8(text_); }

std::string AttributedString::text(TextRange r) const {
  r = clamp(r);
  return toUTF8(std::u16string_view(text_).substr(r.location, r.length));
}

// The length is held against what is left after the start, never added to it, so a huge length
// cannot overflow. In a text of 5 units {3, max} becomes {3, 2} and {9, 4} becomes {5, 0}.
TextRange AttributedString::clamp(TextRange r) const {
  std::size_t start = std::min(r.location, text_.size());
  std::size_t len = std::min(r.length, text_.size() - start);
  return {start, len};
}

TextAttributesRef AttributedString::attributesAt(std::size_t index, TextRange* effective) const {
  // Finds the first run that starts after the index; the run before it holds the index. With runs
  // starting at 0 and 4, index 4 finds the end of the list and steps back to the run at 4.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                             [](std::size_t i, const Run& r) { return i < r.range.location; });
  // An index at or past the end belongs to no run, not even the last one.
  if (it == runs_.begin() || index >= text_.size()) {
    if (effective) *effective = {text_.size(), 0};
    return emptyAttributes();
  }
  --it;
  if (effective) *effective = it->range;
  return it->attributes;
}

void AttributedString::normalize() {
  std::vector<Run> merged;
  for (auto& r : runs_) {
    if (r.range.length == 0) continue;
    if (!merged.empty() && (merged.back().attributes == r.attributes || *merged.back().attributes == *r.attributes))
      merged.back().range.length += r.range.length;
    else
      merged.push_back(std::move(r));
  }
  runs_ = std::move(merged);
}

void AttributedString::append(std::string_view utf8, const TextAttributes& attributes) {
  append(AttributedString(utf8, attributes));
}

void AttributedString::append(const AttributedString& other) {
  // Taken before the text grows: the appended runs count from 0 and must be moved by the old
  // length.
  std::size_t offset = text_.size();
  text_ += other.text_;
  for (const auto& r : other.runs_) runs_.push_back({{r.range.location + offset, r.range.length}, r.attributes});
  normalize();
}

void AttributedString::append(std::u16string_view utf16, TextAttributesRef attributes) {
  if (utf16.empty()) return;
  // Runs must not hold a null set, since merging and comparing dereference it.
  if (!attributes) attributes = emptyAttributes();
  const std::size_t offset = text_.size();
  text_.append(utf16);
  // The list is already merged, so only the last run can match the new text; that saves the full
  // pass of normalize() on each append.
  if (!runs_.empty() && (runs_.back().attributes == attributes || *runs_.back().attributes == *attributes)) {
    runs_.back().range.length += utf16.size();
    return;
  }
  runs_.push_back({{offset, utf16.size()}, std::move(attributes)});
}

void AttributedString::clear() {
  text_.clear();
  runs_.clear();
}

// Splits the runs that cross the range's borders and calls the edit once for each run touched. A
// run {0, 10} edited over {3, 4} becomes {0, 3}, {3, 4} and {7, 3}, of which only the middle one
// gets a new set.
void AttributedString::updateAttributes(TextRange range, const std::function<void(TextAttributes&)>& edit) {
  range = clamp(range);
  if (range.length == 0) return;
  std::vector<Run> out;
  for (const auto& r : runs_) {
    std::size_t a = r.range.location, b = r.range.end();
    std::size_t ia = std::max(a, range.location), ib = std::min(b, range.end());
    if (ia >= ib) {
      out.push_back(r);
      continue;
    }
    if (a < ia) out.push_back({{a, ia - a}, r.attributes});
    TextAttributes changed = *r.attributes;
    edit(changed);
    out.push_back({{ia, ib - ia}, std::make_shared<const TextAttributes>(std::move(changed))});
    if (ib < b) out.push_back({{ib, b - ib}, r.attributes});
  }
  runs_ = std::move(out);
  // The edit may have made neighbours equal, which must not stay split.
  normalize();
}

void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
  updateAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::replaceCharacters(TextRange range, std::string_view utf8) {
  range = clamp(range);
  // New text takes the attributes of the first character replaced; a pure insertion takes those of
  // the character before it, or at position 0 those of the first character.
  std::size_t from = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
  TextAttributesRef attrs = attributesAt(from);
  replaceCharacters(range, AttributedString(utf8, *attrs));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& replacement) {
  range = clamp(range);
  // Built apart and moved in at the end, so the replacement may be this very string.
  AttributedString result = substring({0, range.location});
  result.append(replacement);
  result.append(substring({range.end(), text_.size() - range.end()}));
  *this = std::move(result);
}

void AttributedString::deleteCharacters(TextRange range) { replaceCharacters(range, AttributedString()); }

AttributedString AttributedString::substring(TextRange range) const {
  range = clamp(range);
  AttributedString out;
  out.text_ = text_.substr(range.location, range.length);
  // Cutting a merged list leaves it merged, so no normalize() is needed here.
  for (const auto& r : runs_) {
    std::size_t a = std::max(r.range.location, range.location), b = std::min(r.range.end(), range.end());
    if (a < b) out.runs_.push_back({{a - range.location, b - a}, r.attributes});
  }
  return out;
}

bool operator==(const AttributedString& a, const AttributedString& b) {
  if (a.text_ != b.text_ || a.runs_.size() != b.runs_.size()) return false;
  for (std::size_t i = 0; i < a.runs_.size(); ++i)
    if (a.runs_[i].range != b.runs_[i].range || !(*a.runs_[i].attributes == *b.runs_[i].attributes)) return false;
  return true;
}

}  // namespace pf::gfx
