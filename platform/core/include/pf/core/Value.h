#pragma once
// Property-list values: null, yes/no, integers of every width, reals, text,
// bytes, dates, arrays, dictionaries, and references to platform objects.
// A null Value is "absent"; an empty string or array is a present value.
// Arrays and dictionaries are copied on write, so copying a Value is cheap
// and never lets two owners see each other's changes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Bytes = std::vector<std::uint8_t>;

// An absolute point in time, in seconds since 1970-01-01 00:00:00 UTC.
struct Date {
  double secondsSince1970 = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };
  // The width and signedness an integer was made with (the wire and the
  // property tables care; arithmetic does not).
  enum class IntWidth : std::uint8_t { I8, U8, I16, U16, I32, U32, I64, U64 };

  Value();
  Value(std::nullptr_t);
  Value(bool v);
  Value(std::int8_t v);
  Value(std::uint8_t v);
  Value(std::int16_t v);
  Value(std::uint16_t v);
  Value(std::int32_t v);
  Value(std::uint32_t v);
  Value(long v);
  Value(unsigned long v);
  Value(long long v);
  Value(unsigned long long v);
  Value(double v);
  Value(float v);
  Value(std::string v);
  Value(std::string_view v);
  Value(const char* v);
  Value(Bytes v);
  Value(Date v);
  Value(Array v);
  Value(Dictionary v);
  Value(ObjectRef v);
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Value(std::shared_ptr<T> v) : Value(std::static_pointer_cast<Object>(std::move(v))) {}

  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isNumber() const { return kind_ == Kind::Bool || kind_ == Kind::Integer || kind_ == Kind::Real; }
  IntWidth intWidth() const { return width_; }
  bool isUnsigned() const;

  // Numeric readings convert between numeric kinds as a number object would;
  // non-numbers (and null) read as 0 / false.
  bool toBool() const;
  std::int64_t toInt64() const;
  std::uint64_t toUInt64() const;
  double toDouble() const;

  // Typed access: nullptr when the value is of another kind.
  const std::string* string() const;
  const Bytes* data() const;
  const Date* date() const;
  const Array* array() const;
  const Dictionary* dictionary() const;
  const ObjectRef* object() const;
  template <class T>
  std::shared_ptr<T> objectAs() const {
    auto o = object();
    return o ? std::dynamic_pointer_cast<T>(*o) : nullptr;
  }

  // Mutable access to a container of this kind (copied first when shared).
  // Calling it on a null value turns the value into an empty container.
  Array& mutableArray();
  Dictionary& mutableDictionary();

  // Dictionary lookup; a null Value when absent or when this is no dictionary.
  const Value& operator[](std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  void setInt(std::uint64_t bits, IntWidth w);
  void reset();

  Kind kind_ = Kind::Null;
  IntWidth width_ = IntWidth::I64;
  union {
    bool b_;
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
  };
  std::shared_ptr<void> heap_;  // string, bytes, date, array, dictionary or object
};

const Value& nullValue();

}  // namespace pf::core
