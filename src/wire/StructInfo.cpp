/*
 * Reads and writes any described structure by walking its field table, so the structures need no
 * serialisation code of their own. Each row's kind selects the stream call, and the row's accessor
 * finds the member inside the untyped object. Reading handles all ten kinds, writing seven of
 * them.
 */
#include "wire/StructInfo.h"

#include <cassert>
#include <string>
#include <vector>

#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace qor {

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Char: return "char";
    case FieldKind::Short: return "short";
    case FieldKind::Int32: return "int32";
    case FieldKind::Int64: return "int64";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Bytes: return "bytes";
    case FieldKind::StringList: return "list<string>";
    case FieldKind::Struct: return "struct";
    case FieldKind::StructList: return "list<struct>";
  }
  // Reached only when kind holds none of the values listed above.
  return "?";
}

// object must point to the very type that info describes, since the table's accessors cast the
// pointer without a check. Fields are read in table order, each with its own tag and required
// flag.
void readFields(BixInputStream& in, const StructInfo& info, void* object) {
  for (const FieldInfo& f : info.fields) {
    switch (f.kind) {
      case FieldKind::Char: in.readChar(f.value<std::int8_t>(object), f.tag, f.required); break;
      case FieldKind::Short: in.readShort(f.value<std::int16_t>(object), f.tag, f.required); break;
      case FieldKind::Int32: in.readInt32(f.value<std::int32_t>(object), f.tag, f.required); break;
      case FieldKind::Int64: in.readInt64(f.value<std::int64_t>(object), f.tag, f.required); break;
      case FieldKind::Float: in.readFloat(f.value<float>(object), f.tag, f.required); break;
      case FieldKind::String: in.readString(f.value<std::string>(object), f.tag, f.required); break;
      case FieldKind::Bytes: in.readBytes(f.value<Bytes>(object), f.tag, f.required); break;
      case FieldKind::StringList:
        in.readList(f.value<std::vector<std::string>>(object), f.tag, f.required);
        break;
      // The table stores a null nested pointer for every kind but Struct and StructList, so
      // nested() belongs in these two cases alone.
      case FieldKind::Struct: in.readStruct(f.nested(), f.member(object), f.tag, f.required); break;
      case FieldKind::StructList:
        // member() gives the address of the vector itself; the element's StructInfo carries the
        // functions that size, resize and index it without knowing its type here.
        in.readStructList(f.nested(), f.member(object), f.tag, f.required);
        break;
    }
  }
}

// Output follows table order, and required plays no part: optional fields are written too, even
// when zero or empty.
void writeFields(BixOutputStream& out, const StructInfo& info, const void* object) {
  for (const FieldInfo& f : info.fields) {
    switch (f.kind) {
      case FieldKind::Char: out.writeChar(f.value<std::int8_t>(object), f.tag); break;
      case FieldKind::Short: out.writeShort(f.value<std::int16_t>(object), f.tag); break;
      case FieldKind::Int32: out.writeInt32(f.value<std::int32_t>(object), f.tag); break;
      case FieldKind::Int64: out.writeInt64(f.value<std::int64_t>(object), f.tag); break;
      case FieldKind::String: out.writeString(f.value<std::string>(object), f.tag); break;
      case FieldKind::Bytes: out.writeBytes(f.value<Bytes>(object), f.tag); break;
      case FieldKind::StringList:
        out.writeStringList(f.value<std::vector<std::string>>(object), f.tag);
        break;
      case FieldKind::Float:
      case FieldKind::Struct:
      case FieldKind::StructList:
        // No structure the client sends has such a field.
        assert(!"field kind is never written");
        break;
    }
  }
}

}  // namespace qor
