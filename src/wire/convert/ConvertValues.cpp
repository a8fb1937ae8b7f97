// Converters of texts, numbers, byte data, string maps and plain attributes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "convert/ConvertForms.h"
#include "pf/core/Unicode.h"
#include "wire/Converters.h"

namespace qor {

namespace {

// Whether bytes[0, n) is well-formed UTF-8 (and, with noZero, holds no zero
// byte). Well-formed one-, two- and three-byte sequences are checked here;
// the rest (four bytes, anything doubtful) by the platform's validator.
bool checkUtf8(const std::string& bytes, std::size_t n, bool noZero) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (n > bytes.size()) n = bytes.size();
  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  std::size_t i = 0;
  while (i < n) {
    // Eight bytes of ASCII (without a zero byte) at once.
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const bool zero = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
      if ((word & 0x8080808080808080ull) == 0 && !zero) {
        i += 8;
        continue;
      }
    }
    // A run of three-byte characters (leads E1 to EF but ED, which any two
    // continuation bytes complete), four bytes looked at at once.
    if constexpr (kLittleEndian) {
      // Two characters from each eight-byte word while the run lasts.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const unsigned lead0 = static_cast<unsigned>(word & 0xFFu);
        const unsigned lead1 = static_cast<unsigned>((word >> 24) & 0xFFu);
        if ((word & 0x0000C0C0F0C0C0F0ull) != 0x00008080E08080E0ull || lead0 == 0xE0u || lead0 == 0xEDu ||
            lead1 == 0xE0u || lead1 == 0xEDu) {
          break;
        }
        i += 6;
      }
      while (i + 4 <= n) {
        std::uint32_t word;
        std::memcpy(&word, p + i, 4);
        const std::uint32_t lead = word & 0xFFu;
        if ((word & 0x00C0C0F0u) != 0x008080E0u || lead == 0xE0u || lead == 0xEDu) break;
        i += 3;
      }
      if (i >= n) break;
    }
    const unsigned b0 = p[i];
    if (b0 < 0x80) {
      if (b0 == 0 && noZero) return false;
      ++i;
      continue;
    }
    if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && i + 2 < n) {
      // Any two continuation bytes make a valid character after these leads.
      if (((p[i + 1] & 0xC0u) == 0x80u) & ((p[i + 2] & 0xC0u) == 0x80u)) {
        i += 3;
        continue;
      }
    } else if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    // E0 and ED (overlong and surrogate limits), four-byte forms, errors.
    const std::size_t start = i;
    std::size_t next = i;
    const char32_t cp = pf::core::decodeUtf8(std::string_view(bytes).substr(0, n), next);
    if (cp == pf::core::kReplacementCharacter) {
      return !noZero && pf::core::isValidUtf8(std::string_view(bytes).substr(start, n - start));
    }
    i = next;
  }
  return true;
}

}  // namespace

bool convert::isValidUtf8(const std::string& bytes, std::size_t n) { return checkUtf8(bytes, n, false); }

namespace {

NROptString decodeUtf8(const std::string& bytes, std::size_t length) {
  if (!convert::isValidUtf8(bytes, length)) return std::nullopt;
  return bytes.substr(0, length);
}

}  // namespace

NROptString stringFromWire(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  // The text up to the first zero byte.
  std::size_t untilZero = bytes.find('\0');
  if (untilZero == std::string::npos) untilZero = bytes.size();
  NROptString text = decodeUtf8(bytes, untilZero);
  // A multi-byte character cut off at the end by a length limit: drop one,
  // then two trailing bytes.
  if (!text) text = decodeUtf8(bytes, bytes.size() - 1);
  if (!text && bytes.size() >= 2) text = decodeUtf8(bytes, bytes.size() - 2);
  // Records never hold an empty text.
  if (text && text->empty()) return std::nullopt;
  return text;
}

NROptString convert::takeText(std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  // What stringFromWire gives for a text without a zero byte that is
  // well-formed: the text itself.
  if (checkUtf8(bytes, bytes.size(), true)) return std::move(bytes);
  return stringFromWire(bytes);
}

NRStringList convert::takeTexts(std::vector<std::string>& wire) {
  if (wire.empty()) return nullptr;
  auto list = NRMakeList<std::string>();
  list->reserve(wire.size());
  for (std::string& element : wire) {
    if (NROptString text = takeText(element)) list->push_back(std::move(*text));
  }
  return list;
}

NRStringList stringArrayFromWire(const std::vector<std::string>& wire) {
  if (wire.empty()) return nullptr;
  auto list = NRMakeList<std::string>();
  list->reserve(wire.size());
  for (const std::string& element : wire) {
    if (NROptString text = stringFromWire(element)) list->push_back(std::move(*text));
  }
  return list;
}

NRList<std::int32_t> int32ArrayFromWire(const std::vector<std::int32_t>& wire) {
  if (wire.empty()) return nullptr;
  auto list = NRMakeList<std::int32_t>();
  list->reserve(4);
  list->insert(list->end(), wire.begin(), wire.end());
  return list;
}

NRBytes dataFromWire(const std::vector<std::uint8_t>& bytes) { return NRBytes(bytes.begin(), bytes.end()); }

std::optional<pf::core::Dictionary> stringMapFromWire(const std::map<std::string, std::string>& wire) {
  if (wire.empty()) return std::nullopt;
  pf::core::Dictionary dictionary;
  for (const auto& [key, value] : wire) {
    NROptString k = stringFromWire(key);
    NROptString v = stringFromWire(value);
    if (k && v) dictionary.insert_or_assign(std::move(*k), pf::core::Value(std::move(*v)));
  }
  return dictionary;
}

// ---- Plain attributes ---------------------------------------------------------

std::int32_t int32FromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::int32_t>(attrs, name, [](std::int32_t v) { return v; });
}

std::uint8_t charFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::int8_t>(attrs, name, [](std::int8_t v) { return static_cast<std::uint8_t>(v); });
}

bool boolFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<bool>(attrs, name, [](bool v) { return v; });
}

std::int32_t shortFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::int16_t>(attrs, name, [](std::int16_t v) { return std::int32_t{v}; });
}

std::int64_t int64FromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::int64_t>(attrs, name, [](std::int64_t v) { return v; });
}

NROptString stringFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::string>(attrs, name, &stringFromWire);
}

NRStringList stringArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::vector<std::string>>(attrs, name, &stringArrayFromWire);
}

NRList<std::int32_t> int32ArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<std::vector<std::int32_t>>(attrs, name, &int32ArrayFromWire);
}

NROptBytes dataFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<Bytes>(attrs, name, [](const Bytes& v) -> NROptBytes { return dataFromWire(v); });
}

NROptBytes rawDataFromAttr(AttrBundle& attrs, const std::string& name) { return dataFromAttr(attrs, name); }

std::optional<pf::core::Dictionary> stringMapFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::fromAttr<StringMap>(attrs, name, &stringMapFromWire);
}

}  // namespace qor
