#pragma once
// Declaring a class's property table. Include this only from the .cpp that
// builds the table:
//
//   pf::core::PropertyTable NRFoo::makePropertyTable() {
//     return pf::core::PropertyTable::Builder<NRFoo>()
//         .inherit<NRBase>()             // the base's table, from the registry
//         .add("msgId", &NRFoo::msgId)   // type taken from the member
//         .add("text", &NRFoo::text)
//         .build();
//   }
//
// Supported member types: bool, std::int8_t .. std::uint64_t, float, double,
// std::string, std::optional<std::string>, Bytes, std::optional<Bytes>, Date,
// std::shared_ptr<T> and std::vector<std::shared_ptr<T>> for T derived from
// Object, Array, Dictionary and Value. Any other member type fails to compile.

#include <cstring>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"

namespace pf::core {

namespace property_detail {

template <class U>
ObjectRef getObject(const void* field) {
  return *static_cast<const std::shared_ptr<U>*>(field);
}
template <class U>
bool setObject(void* field, const ObjectRef& value) {
  auto typed = std::dynamic_pointer_cast<U>(value);
  if (value && !typed) return false;
  *static_cast<std::shared_ptr<U>*>(field) = std::move(typed);
  return true;
}
template <class U>
Array getObjectList(const void* field) {
  const auto& list = *static_cast<const std::vector<std::shared_ptr<U>>*>(field);
  Array out;
  out.reserve(list.size());
  for (const auto& o : list) out.emplace_back(ObjectRef(o));
  return out;
}
template <class U>
bool setObjectList(void* field, const Array& value) {
  std::vector<std::shared_ptr<U>> list;
  list.reserve(value.size());
  for (const auto& v : value) {
    auto o = v.objectAs<U>();
    if (!o) return false;  // null elements and other classes do not fit
    list.push_back(std::move(o));
  }
  *static_cast<std::vector<std::shared_ptr<U>>*>(field) = std::move(list);
  return true;
}
template <class U>
inline const ObjectFieldOps kObjectOps{&getObject<U>, &setObject<U>, &getObjectList<U>, &setObjectList<U>};

template <class M>
struct Traits;  // no table entry for this member type

#define PF_CORE_PROPERTY_TRAIT(CppType, Kind) \
  template <>                                \
  struct Traits<CppType> {                   \
    static constexpr PropertyType type = PropertyType::Kind; \
    static const ObjectFieldOps* ops() { return nullptr; } \
  };
PF_CORE_PROPERTY_TRAIT(bool, Bool)
PF_CORE_PROPERTY_TRAIT(std::int8_t, Int8)
PF_CORE_PROPERTY_TRAIT(std::uint8_t, UInt8)
PF_CORE_PROPERTY_TRAIT(std::int16_t, Int16)
PF_CORE_PROPERTY_TRAIT(std::uint16_t, UInt16)
PF_CORE_PROPERTY_TRAIT(std::int32_t, Int32)
PF_CORE_PROPERTY_TRAIT(std::uint32_t, UInt32)
PF_CORE_PROPERTY_TRAIT(std::int64_t, Int64)
PF_CORE_PROPERTY_TRAIT(std::uint64_t, UInt64)
PF_CORE_PROPERTY_TRAIT(float, Float)
PF_CORE_PROPERTY_TRAIT(double, Double)
PF_CORE_PROPERTY_TRAIT(std::string, String)
PF_CORE_PROPERTY_TRAIT(std::optional<std::string>, OptionalString)
PF_CORE_PROPERTY_TRAIT(Bytes, Data)
PF_CORE_PROPERTY_TRAIT(std::optional<Bytes>, OptionalData)
PF_CORE_PROPERTY_TRAIT(pf::core::Date, Date)
PF_CORE_PROPERTY_TRAIT(pf::core::Array, Array)
PF_CORE_PROPERTY_TRAIT(pf::core::Dictionary, Dictionary)
PF_CORE_PROPERTY_TRAIT(pf::core::Value, Value)
#undef PF_CORE_PROPERTY_TRAIT

template <class U>
struct Traits<std::shared_ptr<U>> {
  static_assert(std::is_base_of_v<pf::core::Object, U>, "object properties hold platform objects");
  static constexpr PropertyType type = PropertyType::Object;
  static const ObjectFieldOps* ops() { return &kObjectOps<U>; }
};
template <class U>
struct Traits<std::vector<std::shared_ptr<U>>> {
  static_assert(std::is_base_of_v<pf::core::Object, U>, "object lists hold platform objects");
  static constexpr PropertyType type = PropertyType::ObjectArray;
  static const ObjectFieldOps* ops() { return &kObjectOps<U>; }
};

}  // namespace property_detail

template <class T>
class PropertyTable::Builder {
  static_assert(std::is_base_of_v<pf::core::Object, T>, "property tables describe platform objects");

 public:
  Builder() {
    table_.isInstance_ = &isInstanceOf;
    table_.class_ = &typeid(T);
  }

  // Takes over every property of `base` (T must derive from its class).
  Builder& inherit(const PropertyTable& base) {
    for (const auto& p : base.properties()) table_.addProperty(p);
    if (!base.complete_) table_.complete_ = false;
    return *this;
  }
  // The same with the table registered for class B. When B has none yet, the
  // built table is marked incomplete and the registry refuses it.
  template <class B>
  Builder& inherit() {
    static_assert(std::is_base_of_v<B, T>, "inherit from a base class");
    if (const PropertyTable* base = ClassRegistry::shared().propertyTable(typeid(B))) {
      inherit(*base);
    } else {
      table_.complete_ = false;
    }
    return *this;
  }

  template <class M, class C>
  Builder& add(std::string_view name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the class or a base");
    M T::*typed = member;
    using Tr = property_detail::Traits<std::remove_cv_t<M>>;
    table_.addProperty(PropertyTable::makeProperty(name, Tr::type, &locate<M>, Tr::ops(), &typed, sizeof typed));
    return *this;
  }

  PropertyTable build() { return std::move(table_); }

 private:
  static bool isInstanceOf(const pf::core::Object& obj) { return dynamic_cast<const T*>(&obj) != nullptr; }

  template <class M>
  static void* locate(pf::core::Object& obj, const Property& p) {
    static_assert(sizeof(M T::*) <= sizeof(void*) * 2);
    M T::*member;
    std::memcpy(&member, p.memberBytes(), sizeof member);
    return &(static_cast<T&>(obj).*member);
  }

  PropertyTable table_;
};

}  // namespace pf::core
