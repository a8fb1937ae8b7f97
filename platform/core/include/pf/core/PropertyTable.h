#pragma once
// Key-value access: reading and storing an object's properties by name.
//
// Every class that is filled by name has one PropertyTable, written once in
// the class's .cpp with PropertyTable::Builder (PropertyTableBuilder.h) and
// registered with the class registry (ClassRegistry.h). The table of a derived
// class holds its base class's properties too.
//
// Conversions when storing (setValueForKey):
// - numeric properties (bool, 8/16/32/64-bit integers, float, double) take any
//   number (yes/no, integer, real). A real is cut toward zero first (held to
//   the 64-bit range of the property's signedness, NaN gives 0); an integer
//   is then narrowed to the property's width by keeping its low bits, so 300
//   stored into an unsigned 8-bit property gives 44 and -1 gives 255. A yes/no property is an 8-bit
//   value: it reads the number's low 8 bits as a signed byte and is yes when
//   they are non-zero (256 gives no, 0.5 gives no, 2 gives yes).
// - null into a numeric property fails with kKVNilForScalar and leaves it.
// - text, bytes, dates, objects, lists and dictionaries take only their own
//   kind. Null empties a property that cannot be absent (std::string, Bytes,
//   lists, dictionaries; a date goes back to 1970) and makes an optional or
//   object property absent.
// - object properties check the object's class; a list of objects checks
//   every element (null elements do not fit) and changes nothing when one
//   does not fit.
// - a pf::core::Value property takes anything.
// A failed store never changes the property.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {

// Result codes of key-value access (0 is success).
enum KeyValueResult : int {
  kKVOk = 0,
  kKVUnknownKey = -1,        // the class has no property of that name
  kKVTypeMismatch = -2,      // the value's kind does not fit the property
  kKVNilForScalar = -3,      // null stored into a number or yes/no property
  kKVNoPropertyTable = -4,   // the object's class has no property table
  kKVWrongClass = -5,        // the table belongs to a class the object is not
};

enum class PropertyType : std::uint8_t {
  Bool,
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Float,
  Double,
  String,          // std::string
  OptionalString,  // std::optional<std::string>
  Data,            // Bytes
  OptionalData,    // std::optional<Bytes>
  Date,            // Date
  Object,          // std::shared_ptr<T>, T derived from Object
  ObjectArray,     // std::vector<std::shared_ptr<T>>
  Array,           // Array
  Dictionary,      // Dictionary
  Value,           // Value (anything)
};

const char* propertyTypeName(PropertyType t);

// How a table reaches an object-typed member without knowing its class.
struct ObjectFieldOps {
  // Object: read the pointer; store one (false when it is of another class).
  ObjectRef (*get)(const void* field);
  bool (*set)(void* field, const ObjectRef& value);
  // ObjectArray: read as an Array of objects; store from one (checked first).
  pf::core::Array (*getList)(const void* field);
  bool (*setList)(void* field, const pf::core::Array& value);
};

class Property {
 public:
  const std::string& name() const { return name_; }
  PropertyType type() const { return type_; }

  // The member's address inside `obj` (obj must be of the table's class).
  void* locate(pf::core::Object& obj) const { return locate_(obj, *this); }
  // The member pointer the table was built with, as raw bytes.
  const unsigned char* memberBytes() const { return member_; }

 private:
  friend class PropertyTable;
  using Locator = void* (*)(pf::core::Object&, const Property&);

  std::string name_;
  PropertyType type_ = PropertyType::Value;
  Locator locate_ = nullptr;
  const ObjectFieldOps* ops_ = nullptr;
  alignas(std::max_align_t) unsigned char member_[2 * sizeof(void*)] = {};
};

class PropertyTable {
 public:
  template <class T>
  class Builder;  // PropertyTableBuilder.h

  using InstanceCheck = bool (*)(const pf::core::Object&);

  PropertyTable() = default;

  // Properties in declaration order, base class first.
  const std::vector<Property>& properties() const { return properties_; }
  const Property* find(std::string_view name) const;
  bool isInstance(const pf::core::Object& obj) const { return isInstance_ && isInstance_(obj); }
  // The class the table was built for (null for an empty table).
  const std::type_info* describedClass() const { return class_; }
  // False when a base class's table was missing while this one was built.
  bool isComplete() const { return complete_; }

  // Reads a property. On failure the value is null and *error (when given)
  // holds the KeyValueResult.
  pf::core::Value get(const pf::core::Object& obj, std::string_view key, int* error = nullptr) const;
  int set(pf::core::Object& obj, std::string_view key, const pf::core::Value& value) const;

  // One property, for callers that looked it up already.
  static pf::core::Value getProperty(const Property& p, const pf::core::Object& obj);
  static int setProperty(const Property& p, pf::core::Object& obj, const pf::core::Value& value);

 private:
  void addProperty(Property p);  // replaces a property of the same name
  static Property makeProperty(std::string_view name, PropertyType type, Property::Locator locate,
                               const ObjectFieldOps* ops, const void* member, std::size_t memberSize);

  std::vector<Property> properties_;
  std::vector<std::uint32_t> byName_;  // indices into properties_, sorted by name
  InstanceCheck isInstance_ = nullptr;
  const std::type_info* class_ = nullptr;
  bool complete_ = true;
};

// Key-value access through the table registered for the object's class.
pf::core::Value valueForKey(const pf::core::Object& obj, std::string_view key, int* error = nullptr);
int setValueForKey(pf::core::Object& obj, std::string_view key, const pf::core::Value& value);

}  // namespace pf::core
