#pragma once
// Helpers of the wire tests and benchmarks: hex fixtures, a writer for any
// described structure (the client itself writes only ten of them), and
// sample values for every field.

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "loopback/StructWriter.h"
#include "wire/BixOutputStream.h"
#include "wire/StructInfo.h"
#include "wire/WireTypes.h"

namespace wiretest {

inline qor::Bytes hex(std::string_view text) {
  qor::Bytes out;
  int high = -1;
  for (const char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string hexOf(const std::uint8_t* data, std::size_t length) {
  std::string out;
  char cell[4];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", data[i]);
    out += cell;
  }
  return out;
}
inline std::string hexOf(const qor::Bytes& bytes) { return hexOf(bytes.data(), bytes.size()); }
inline std::string hexOf(const qor::BixOutputStream& out) { return hexOf(out.data(), out.length()); }

inline qor::Bytes bytesOf(const qor::BixOutputStream& out) {
  return qor::Bytes(out.data(), out.data() + out.length());
}

// The writer of any described structure lives with the loopback servers.
using AnyWriter = nrloop::StructWriter;

// Fills every field with a value that differs from its default and from the
// same field under another seed; integers take their widest wire form.
inline void fillSample(const qor::StructInfo& info, void* object, int seed) {
  using qor::FieldKind;
  for (const qor::FieldInfo& f : info.fields) {
    const int k = seed * 100 + f.tag;
    switch (f.kind) {
      case FieldKind::Char: f.value<std::int8_t>(object) = static_cast<std::int8_t>(-1 - (k % 100)); break;
      case FieldKind::Short: f.value<std::int16_t>(object) = static_cast<std::int16_t>(-30000 + k); break;
      case FieldKind::Int32: f.value<std::int32_t>(object) = -2000000000 + k; break;
      case FieldKind::Int64: f.value<std::int64_t>(object) = (std::int64_t{1} << 40) * (k + 1) + k; break;
      case FieldKind::Float: f.value<float>(object) = 0.5f + static_cast<float>(k); break;
      case FieldKind::String:
        f.value<std::string>(object) = std::string(f.name) + "-\xE5\xBE\xAE" + std::to_string(k);
        break;
      case FieldKind::Bytes:
        f.value<qor::Bytes>(object) = {0x00, 0xFF, static_cast<std::uint8_t>(k)};
        break;
      case FieldKind::StringList:
        f.value<std::vector<std::string>>(object) = {std::string(f.name), "", std::to_string(k)};
        break;
      case FieldKind::Struct: fillSample(f.nested(), f.member(object), k); break;
      case FieldKind::StructList: {
        const qor::StructInfo& element = f.nested();
        void* list = f.member(object);
        element.listResize(list, 2);
        fillSample(element, element.listAt(list, 0), k);
        fillSample(element, element.listAt(list, 1), k + 7);
        break;
      }
    }
  }
}

// A structure of the described type with every field filled from `seed`.
template <class T>
T sample(int seed = 1) {
  T value;
  fillSample(T::info(), &value, seed);
  return value;
}

// "tag kind name R|O; ..." of a described structure.
inline std::string signature(const qor::StructInfo& info) {
  std::string out;
  for (const qor::FieldInfo& f : info.fields) {
    if (!out.empty()) out += "; ";
    out += std::to_string(f.tag) + " ";
    if (f.kind == qor::FieldKind::Struct) {
      out += std::string("struct<") + f.nested().name + ">";
    } else if (f.kind == qor::FieldKind::StructList) {
      out += std::string("list<") + f.nested().name + ">";
    } else {
      out += qor::fieldKindName(f.kind);
    }
    out += std::string(" ") + f.name + (f.required ? " R" : " O");
  }
  return out;
}

}  // namespace wiretest
