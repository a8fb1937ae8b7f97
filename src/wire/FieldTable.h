#pragma once
// Builds the field tables of the wire structures from their field lists. The
// kind of each field follows from its C++ type, so a row cannot name a kind
// that disagrees with the member it describes.

#include <string>
#include <type_traits>
#include <vector>

#include "wire/StructInfo.h"
#include "wire/WireTypes.h"

namespace qor::detail {

template <class>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
  using Class = C;
  using Value = V;
};

template <class V>
struct KindOf {  // any other type is a nested structure
  static constexpr FieldKind kind = FieldKind::Struct;
};
template <> struct KindOf<std::int8_t> { static constexpr FieldKind kind = FieldKind::Char; };
template <> struct KindOf<std::int16_t> { static constexpr FieldKind kind = FieldKind::Short; };
template <> struct KindOf<std::int32_t> { static constexpr FieldKind kind = FieldKind::Int32; };
template <> struct KindOf<std::int64_t> { static constexpr FieldKind kind = FieldKind::Int64; };
template <> struct KindOf<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct KindOf<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct KindOf<Bytes> { static constexpr FieldKind kind = FieldKind::Bytes; };
template <>
struct KindOf<std::vector<std::string>> {
  static constexpr FieldKind kind = FieldKind::StringList;
};
template <class T>
struct KindOf<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::StructList;
};

template <auto M>
void* memberOf(void* object) {
  using C = typename MemberTraits<decltype(M)>::Class;
  return &(static_cast<C*>(object)->*M);
}

template <class V>
constexpr auto nestedOf() -> const StructInfo& (*)() {
  if constexpr (KindOf<V>::kind == FieldKind::Struct) {
    return &V::info;
  } else if constexpr (KindOf<V>::kind == FieldKind::StructList) {
    return &V::value_type::info;
  } else {
    return nullptr;
  }
}

template <auto M>
constexpr FieldInfo makeField(std::uint8_t tag, const char* name, bool required) {
  using V = typename MemberTraits<decltype(M)>::Value;
  return FieldInfo{tag, name, KindOf<V>::kind, required, &memberOf<M>, nestedOf<V>()};
}

template <class T>
constexpr StructInfo makeInfo(const char* name, const char* className,
                              std::span<const FieldInfo> fields) {
  return StructInfo{
      name,
      className,
      fields,
      [](const void* list) { return static_cast<const std::vector<T>*>(list)->size(); },
      [](void* list, std::size_t count) { static_cast<std::vector<T>*>(list)->resize(count); },
      [](void* list, std::size_t index) -> void* {
        return &(*static_cast<std::vector<T>*>(list))[index];
      },
  };
}

}  // namespace qor::detail

// One table row per field, from the field list macro of the structure's header.
#define BRISEL_TABLE_ROW(tag, type, name, required) \
  ::qor::detail::makeField<&Self::name>(tag, #name, required),

// Defines the field table, info() and className() of structure S, whose
// fields are listed by the macro FIELDS; CLASS_NAME is null for structures
// that only travel nested.
#define BRISEL_DEFINE_STRUCT(S, CLASS_NAME, FIELDS)                                       \
  namespace {                                                                             \
  struct S##Table {                                                                       \
    using Self = S;                                                                       \
    static constexpr ::qor::FieldInfo fields[] = {FIELDS(BRISEL_TABLE_ROW)};               \
  };                                                                                      \
  }                                                                                       \
  const ::qor::StructInfo& S::info() {                                                    \
    static constexpr ::qor::StructInfo kInfo =                                            \
        ::qor::detail::makeInfo<S>(#S, CLASS_NAME, S##Table::fields);                     \
    return kInfo;                                                                         \
  }

#define BRISEL_DEFINE_CLASS_NAME(S) \
  std::string S::className() { return info().className; }

#define BRISEL_DEFINE_READ(S) \
  void S::readFrom(::qor::BixInputStream& in) { ::qor::readFields(in, info(), this); }

#define BRISEL_DEFINE_WRITE(S) \
  void S::writeTo(::qor::BixOutputStream& out) const { ::qor::writeFields(out, info(), this); }
