#pragma once
// Writes any described wire structure: the client itself writes only the
// structures its requests carry, the servers' side writes all of them.

#include <cstring>
#include <set>

#include "wire/BixOutputStream.h"
#include "wire/StructInfo.h"
#include "wire/WireTypes.h"

namespace nrloop {

// Writes the fields of any described structure, floats, nested structures
// and lists of structures included, leaving out the tags in omit (at the top
// level only).
class StructWriter {
 public:
  StructWriter& fields(const qor::StructInfo& info, const void* object,
                    const std::set<int>& omit = {}) {
    for (const qor::FieldInfo& f : info.fields) {
      if (omit.count(f.tag)) continue;
      field(f, object);
    }
    return *this;
  }
  // A structure as a field: begin head, fields, end head.
  StructWriter& structure(const qor::StructInfo& info, const void* object, std::uint8_t tag,
                       const std::set<int>& omit = {}) {
    out_.writeHead(qor::kBixStructBegin, tag);
    fields(info, object, omit);
    out_.writeHead(qor::kBixStructEnd, 0);
    return *this;
  }
  // A list of structures as a field.
  StructWriter& list(const qor::StructInfo& info, const void* list, std::uint8_t tag) {
    const std::size_t n = info.listSize(list);
    out_.writeHead(qor::kBixList, tag);
    out_.writeInt32(static_cast<std::int32_t>(n), 0);
    for (std::size_t i = 0; i < n; ++i) {
      structure(info, info.listAt(const_cast<void*>(list), i), 0);
    }
    return *this;
  }
  qor::BixOutputStream& stream() { return out_; }
  qor::Bytes bytes() {
    flush();
    return done_;
  }

 private:
  void field(const qor::FieldInfo& f, const void* o) {
    using qor::FieldKind;
    switch (f.kind) {
      case FieldKind::Char: out_.writeChar(f.value<std::int8_t>(o), f.tag); break;
      case FieldKind::Short: out_.writeShort(f.value<std::int16_t>(o), f.tag); break;
      case FieldKind::Int32: out_.writeInt32(f.value<std::int32_t>(o), f.tag); break;
      case FieldKind::Int64: out_.writeInt64(f.value<std::int64_t>(o), f.tag); break;
      case FieldKind::String: out_.writeString(f.value<std::string>(o), f.tag); break;
      case FieldKind::Bytes: out_.writeBytes(f.value<qor::Bytes>(o), f.tag); break;
      case FieldKind::StringList:
        out_.writeStringList(f.value<std::vector<std::string>>(o), f.tag);
        break;
      case FieldKind::Float: {
        // The stream writes no floats: the head through it, the payload raw.
        out_.writeHead(qor::kBixFloat, f.tag);
        flush();
        std::uint32_t bits;
        const float v = f.value<float>(o);
        std::memcpy(&bits, &v, 4);
        for (int shift = 24; shift >= 0; shift -= 8) {
          done_.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        break;
      }
      case FieldKind::Struct: structure(f.nested(), f.member(const_cast<void*>(o)), f.tag); break;
      case FieldKind::StructList: list(f.nested(), f.member(const_cast<void*>(o)), f.tag); break;
    }
  }
  void flush() {
    done_.insert(done_.end(), out_.data(), out_.data() + out_.length());
    out_.setLength(0);
  }

  qor::BixOutputStream out_;
  qor::Bytes done_;
};

}  // namespace nrloop
