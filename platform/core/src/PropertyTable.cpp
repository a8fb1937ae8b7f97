/*
 * Reads and writes object fields by property name, converting between typed C++ members and Value.
 * A PropertyTable holds the properties of a class and a sorted index for lookup by name; each
 * Property has a locator that turns an object into a field address, and its type selects the cast
 * used on that address. valueForKey and setValueForKey get the table from the shared
 * ClassRegistry, then the table checks the object's class, finds the property and hands over to
 * getProperty or setProperty. Problems are reported as kKV codes.
 */
#include "pf/core/PropertyTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "pf/core/ClassRegistry.h"

namespace pf::core {

namespace {

// The integer a narrowing store starts from: yes/no as 1/0, integers as
// their 64 bits, reals cut toward zero and held to the range of the target's
// signedness (a signed target saturates at the 64-bit limits, an unsigned one
// at 0..2^64-1 except that negative reals wrap like negative integers).
std::uint64_t integerBits(const Value& v, bool signedTarget) {
  // The range tests come before the casts because converting a double that does not fit the
  // integer type is undefined. Callers then keep the low bits their field has room for.
  switch (v.kind()) {
    case Value::Kind::Bool: return v.toBool() ? 1 : 0;
    case Value::Kind::Integer: return v.toUInt64();
    case Value::Kind::Real: {
      double d = v.toDouble();
      constexpr double two63 = 9223372036854775808.0;
      constexpr double two64 = 18446744073709551616.0;
      constexpr auto minBits = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
      if (std::isnan(d)) return 0;
      if (d < -two63) return minBits;
      // Goes through int64 since a negative double cannot be cast to unsigned directly. -1.5
      // becomes -1, which a uint8 field stores as 255.
      if (d < 0) return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
      // The limit is that of 64 bits, not of the field: 1e20 gives the int64 maximum, whose low 32
      // bits store -1 in an int32 field.
      if (signedTarget) return d >= two63 ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                          : static_cast<std::uint64_t>(d);
      return d >= two64 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(d);
    }
    default: return 0;
  }
}

// Narrowing a double beyond float's range is undefined, so 1e39 is turned into infinity first. NaN
// fails both comparisons and passes through the cast.
float toFloat(double d) {
  constexpr double maxFloat = std::numeric_limits<float>::max();
  if (d > maxFloat) return std::numeric_limits<float>::infinity();
  if (d < -maxFloat) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Relies on the enum order: numeric types, bool included, come up to Double and the others after
// it. A new numeric type placed later would skip the null and number tests in setProperty.
bool isScalar(PropertyType t) { return t <= PropertyType::Double; }

template <class T>
T& at(void* field) {
  return *static_cast<T*>(field);
}
template <class T>
const T& at(const void* field) {
  return *static_cast<const T*>(field);
}

}  // namespace

// names is indexed by the enum value, so its order must follow PropertyType. Values past the end
// give "?".
const char* propertyTypeName(PropertyType t) {
  static const char* const names[] = {"bool",   "int8",   "uint8",          "int16",  "uint16",       "int32",
                                      "uint32", "int64",  "uint64",         "float",  "double",       "string",
                                      "optional string",  "data",           "optional data",        "date",
                                      "object", "object array",             "array",  "dictionary", "value"};
  auto i = static_cast<std::size_t>(t);
  return i < std::size(names) ? names[i] : "?";
}

// The bytes behind member are copied, so the caller's pointer need not outlive the call, and the
// copy is capped at the size of member_. Object and ObjectArray properties need ops, since
// getProperty and setProperty call through it without a test.
Property PropertyTable::makeProperty(std::string_view name, PropertyType type, Property::Locator locate,
                                     const ObjectFieldOps* ops, const void* member, std::size_t memberSize) {
  Property p;
  p.name_ = std::string(name);
  p.type_ = type;
  p.locate_ = locate;
  p.ops_ = ops;
  std::memcpy(p.member_, member, std::min(memberSize, sizeof p.member_));
  return p;
}

void PropertyTable::addProperty(Property p) {
  // byName_ holds indices into properties_, sorted by the names they refer to. With width, age and
  // height added in that order it is 1, 2, 0; adding id as index 3 makes it 1, 2, 3, 0.
  auto less = [this](std::uint32_t i, std::string_view n) { return properties_[i].name_ < n; };
  auto it = std::lower_bound(byName_.begin(), byName_.end(), std::string_view(p.name_), less);
  if (it != byName_.end() && properties_[*it].name_ == p.name_) {
    // Replaced in place: the name is the same, so byName_ stays sorted and the property keeps its
    // position.
    properties_[*it] = std::move(p);  // a derived class redeclares a base property
    return;
  }
  auto index = static_cast<std::uint32_t>(properties_.size());
  properties_.push_back(std::move(p));
  byName_.insert(it, index);
}

// Binary search with the same ordering as addProperty. lower_bound gives the first name not less
// than the wanted one, so equality still has to be tested.
const Property* PropertyTable::find(std::string_view name) const {
  auto less = [this](std::uint32_t i, std::string_view n) { return properties_[i].name_ < n; };
  auto it = std::lower_bound(byName_.begin(), byName_.end(), name, less);
  if (it == byName_.end() || properties_[*it].name_ != name) return nullptr;
  return &properties_[*it];
}

// The class test comes first because the locator may only be applied to an object of the table's
// class. A null result can also be the true content of an unset optional, so only the error code
// tells a failure apart.
Value PropertyTable::get(const Object& obj, std::string_view key, int* error) const {
  int code = kKVOk;
  Value out;
  if (!isInstance(obj)) {
    code = kKVWrongClass;
  } else if (const Property* p = find(key)) {
    out = getProperty(*p, obj);
  } else {
    code = kKVUnknownKey;
  }
  if (error) *error = code;
  return out;
}

int PropertyTable::set(Object& obj, std::string_view key, const Value& value) const {
  if (!isInstance(obj)) return kKVWrongClass;
  const Property* p = find(key);
  if (!p) return kKVUnknownKey;
  return setProperty(*p, obj, value);
}

// Does not check the object's class; get() does that before calling, and direct callers must do
// the same.
Value PropertyTable::getProperty(const Property& p, const Object& obj) {
  // The locator takes a mutable object. The cast only serves that call, as the field is read
  // through a const pointer.
  const void* f = p.locate(const_cast<Object&>(obj));
  switch (p.type()) {
    case PropertyType::Bool: return Value(at<bool>(f));
    case PropertyType::Int8: return Value(at<std::int8_t>(f));
    case PropertyType::UInt8: return Value(at<std::uint8_t>(f));
    case PropertyType::Int16: return Value(at<std::int16_t>(f));
    case PropertyType::UInt16: return Value(at<std::uint16_t>(f));
    case PropertyType::Int32: return Value(at<std::int32_t>(f));
    case PropertyType::UInt32: return Value(at<std::uint32_t>(f));
    case PropertyType::Int64: return Value(at<std::int64_t>(f));
    case PropertyType::UInt64: return Value(at<std::uint64_t>(f));
    case PropertyType::Float: return Value(at<float>(f));
    case PropertyType::Double: return Value(at<double>(f));
    case PropertyType::String: return Value(at<std::string>(f));
    // An unset optional reads as a null Value, while an empty string stays a string, so the two
    // remain distinct.
    case PropertyType::OptionalString: {
      const auto& s = at<std::optional<std::string>>(f);
      return s ? Value(*s) : Value();
    }
    case PropertyType::Data: return Value(at<Bytes>(f));
    case PropertyType::OptionalData: {
      const auto& d = at<std::optional<Bytes>>(f);
      return d ? Value(*d) : Value();
    }
    case PropertyType::Date: return Value(at<Date>(f));
    case PropertyType::Object: return Value(p.ops_->get(f));
    case PropertyType::ObjectArray: return Value(p.ops_->getList(f));
    case PropertyType::Array: return Value(at<Array>(f));
    case PropertyType::Dictionary: return Value(at<Dictionary>(f));
    case PropertyType::Value: return at<Value>(f);
  }
  return Value();
}

// Null empties a field that can be empty, is refused for numeric fields and is stored as it is in
// a Value field. In the branches that assign here, the kind is tested before the write, so a
// mismatch leaves the field unchanged. As in getProperty, the object's class is the caller's
// concern.
int PropertyTable::setProperty(const Property& p, Object& obj, const Value& value) {
  const PropertyType t = p.type();
  if (isScalar(t)) {
    if (value.isNull()) return kKVNilForScalar;
    if (!value.isNumber()) return kKVTypeMismatch;
  }
  void* f = p.locate(obj);
  const bool null = value.isNull();
  switch (t) {
    // Works on the low 8 bits after cutting reals toward zero, so 0.5 and 256 both store false.
    case PropertyType::Bool: at<bool>(f) = static_cast<std::int8_t>(integerBits(value, true)) != 0; return kKVOk;
    // Narrowing keeps the low bits: 300 is stored as 44, and so is 300.7.
    case PropertyType::Int8: at<std::int8_t>(f) = static_cast<std::int8_t>(integerBits(value, true)); return kKVOk;
    case PropertyType::UInt8: at<std::uint8_t>(f) = static_cast<std::uint8_t>(integerBits(value, false)); return kKVOk;
    case PropertyType::Int16: at<std::int16_t>(f) = static_cast<std::int16_t>(integerBits(value, true)); return kKVOk;
    case PropertyType::UInt16: at<std::uint16_t>(f) = static_cast<std::uint16_t>(integerBits(value, false)); return kKVOk;
    case PropertyType::Int32: at<std::int32_t>(f) = static_cast<std::int32_t>(integerBits(value, true)); return kKVOk;
    case PropertyType::UInt32: at<std::uint32_t>(f) = static_cast<std::uint32_t>(integerBits(value, false)); return kKVOk;
    case PropertyType::Int64: at<std::int64_t>(f) = static_cast<std::int64_t>(integerBits(value, true)); return kKVOk;
    case PropertyType::UInt64: at<std::uint64_t>(f) = integerBits(value, false); return kKVOk;
    case PropertyType::Float: at<float>(f) = toFloat(value.toDouble()); return kKVOk;
    case PropertyType::Double: at<double>(f) = value.toDouble(); return kKVOk;
    case PropertyType::String:
      if (null) {
        at<std::string>(f).clear();
      } else if (const std::string* s = value.string()) {
        at<std::string>(f) = *s;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::OptionalString:
      if (null) {
        at<std::optional<std::string>>(f).reset();
      } else if (const std::string* s = value.string()) {
        at<std::optional<std::string>>(f) = *s;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::Data:
      if (null) {
        at<Bytes>(f).clear();
      } else if (const Bytes* d = value.data()) {
        at<Bytes>(f) = *d;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::OptionalData:
      if (null) {
        at<std::optional<Bytes>>(f).reset();
      } else if (const Bytes* d = value.data()) {
        at<std::optional<Bytes>>(f) = *d;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::Date:
      // A date has no absent state: null resets it to the reference time.
      if (null) {
        at<Date>(f) = Date{};
      } else if (const Date* d = value.date()) {
        at<Date>(f) = *d;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::Object:
      // The ops decide whether the field accepts the object, or null; a refusal is reported as a
      // type mismatch.
      if (null) return p.ops_->set(f, nullptr) ? kKVOk : kKVTypeMismatch;
      if (const ObjectRef* o = value.object()) return p.ops_->set(f, *o) ? kKVOk : kKVTypeMismatch;
      return kKVTypeMismatch;
    case PropertyType::ObjectArray:
      // Null is passed on as an empty list, so setList has no separate null case.
      if (null) return p.ops_->setList(f, Array{}) ? kKVOk : kKVTypeMismatch;
      if (const Array* a = value.array()) return p.ops_->setList(f, *a) ? kKVOk : kKVTypeMismatch;
      return kKVTypeMismatch;
    case PropertyType::Array:
      if (null) {
        at<Array>(f).clear();
      } else if (const Array* a = value.array()) {
        at<Array>(f) = *a;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::Dictionary:
      if (null) {
        at<Dictionary>(f).clear();
      } else if (const Dictionary* d = value.dictionary()) {
        at<Dictionary>(f) = *d;
      } else {
        return kKVTypeMismatch;
      }
      return kKVOk;
    case PropertyType::Value: at<Value>(f) = value; return kKVOk;
  }
  return kKVTypeMismatch;
}

// An object whose class has no table gets its own code, distinct from an unknown key. error may be
// null.
Value valueForKey(const Object& obj, std::string_view key, int* error) {
  const PropertyTable* table = ClassRegistry::shared().propertyTableOf(obj);
  if (!table) {
    if (error) *error = kKVNoPropertyTable;
    return Value();
  }
  return table->get(obj, key, error);
}

// Returns the code directly, kKVOk on success, in place of the out parameter valueForKey uses.
int setValueForKey(Object& obj, std::string_view key, const Value& value) {
  const PropertyTable* table = ClassRegistry::shared().propertyTableOf(obj);
  if (!table) return kKVNoPropertyTable;
  return table->set(obj, key, value);
}

}  // namespace pf::core
