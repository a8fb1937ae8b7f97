#include "pf/gfx/AttributedString.h"

#include <algorithm>

#include "pf/gfx/Font.h"

namespace pf::gfx {

namespace {

template <class T>
bool samePointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  return a == b || (a && b && *a == *b);
}

bool sameFont(const std::shared_ptr<const Font>& a, const std::shared_ptr<const Font>& b) {
  return a == b || (a && b && a->sameAs(*b));
}

const TextAttributesRef& emptyAttributes() {
  static const TextAttributesRef empty = std::make_shared<const TextAttributes>();
  return empty;
}

}  // namespace

const pf::core::Value& TextAttributes::value(std::string_view key) const {
  auto it = custom.find(key);
  return it == custom.end() ? pf::core::nullValue() : it->second;
}

bool operator==(const TextAttributes& a, const TextAttributes& b) {
  return sameFont(a.font, b.font) && a.foregroundColor == b.foregroundColor &&
         a.backgroundColor == b.backgroundColor && a.kerning == b.kerning &&
         samePointee(a.paragraphStyle, b.paragraphStyle) && a.underlineStyle == b.underlineStyle &&
         samePointee(a.attachment, b.attachment) && a.custom == b.custom;
}

std::u16string toUTF16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xfffd;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80; };
    auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3f); };
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xc2 && b < 0xe0 && cont(1)) {
      cp = (b & 0x1f) << 6 | at(1);
      len = 2;
    } else if (b >= 0xe0 && b < 0xf0 && cont(1) && cont(2)) {
      cp = (b & 0x0f) << 12 | at(1) << 6 | at(2);
      len = 3;
      if (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
    } else if (b >= 0xf0 && b < 0xf5 && cont(1) && cont(2) && cont(3)) {
      cp = (b & 0x07) << 18 | at(1) << 12 | at(2) << 6 | at(3);
      len = 4;
      if (cp < 0x10000 || cp > 0x10ffff) cp = 0xfffd;
    }
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string toUTF8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (s[i + 1] - 0xdc00);
      ++i;
    } else if (cp >= 0xd800 && cp <= 0xdfff) {
      cp = 0xfffd;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }
  return out;
}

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

TextRange AttributedString::clamp(TextRange r) const {
  std::size_t start = std::min(r.location, text_.size());
  std::size_t len = std::min(r.length, text_.size() - start);
  return {start, len};
}

TextAttributesRef AttributedString::attributesAt(std::size_t index, TextRange* effective) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                             [](std::size_t i, const Run& r) { return i < r.range.location; });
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
  std::size_t offset = text_.size();
  text_ += other.text_;
  for (const auto& r : other.runs_) runs_.push_back({{r.range.location + offset, r.range.length}, r.attributes});
  normalize();
}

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
  normalize();
}

void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
  updateAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::replaceCharacters(TextRange range, std::string_view utf8) {
  range = clamp(range);
  std::size_t from = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
  TextAttributesRef attrs = attributesAt(from);
  replaceCharacters(range, AttributedString(utf8, *attrs));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& replacement) {
  range = clamp(range);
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
