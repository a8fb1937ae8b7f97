#pragma once
// One description per wire structure: its fields with tag, name, wire kind and
// reader flag. Reading and writing of every structure are derived from it, and
// so is anything else that walks a structure field by field.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qor {

class BixInputStream;
class BixOutputStream;

// The C++ type of a field follows from its kind:
//   Char int8_t, Short int16_t, Int32 int32_t, Int64 int64_t, Float float,
//   String std::string, Bytes qor::Bytes, StringList std::vector<std::string>,
//   Struct the nested structure, StructList std::vector of the structure.
enum class FieldKind : std::uint8_t {
  Char,
  Short,
  Int32,
  Int64,
  Float,
  String,
  Bytes,
  StringList,
  Struct,
  StructList,
};

// Name of a kind as used in the structure tables ("int64", "list<string>", ...).
const char* fieldKindName(FieldKind kind);

struct StructInfo;

struct FieldInfo {
  std::uint8_t tag;
  const char* name;
  FieldKind kind;
  bool required;
  // Address of this field inside a structure of the owning type.
  void* (*member)(void* object);
  // Struct and StructList: the nested structure's description; otherwise null.
  const StructInfo& (*nested)();

  template <class V>
  V& value(void* object) const {
    return *static_cast<V*>(member(object));
  }
  template <class V>
  const V& value(const void* object) const {
    return *static_cast<const V*>(member(const_cast<void*>(object)));
  }
};

struct StructInfo {
  const char* name;       // "Msg"
  const char* className;  // "brisel.Msg"; null for structures that only travel nested
  std::span<const FieldInfo> fields;  // ascending tag order
  // A std::vector of this structure, behind a type-erased pointer.
  std::size_t (*listSize)(const void* list);
  void (*listResize)(void* list, std::size_t count);
  void* (*listAt)(void* list, std::size_t index);
};

// Reads every described field from the stream, in tag order, with the typed
// read of its kind and its reader flag.
void readFields(BixInputStream& in, const StructInfo& info, void* object);

// Writes every described field, defaults included, in tag order. Only the
// kinds that written structures use are supported (no float, no nested
// structure, no list of structures).
void writeFields(BixOutputStream& out, const StructInfo& info, const void* object);

}  // namespace qor
