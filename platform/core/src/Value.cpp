/*
 * Implements a value that can hold any of several kinds. Booleans, integers and reals sit in
 * shared inline storage, while the other non-null kinds live in a reference-counted heap box.
 * Copying a value shares its box, and mutableArray() and mutableDictionary() copy a shared box
 * before handing it out for change. kind_ must always match the type in the box, because the casts
 * do not check it; moved-from values are therefore reset to null.
 */
#include "pf/core/Value.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace pf::core {

namespace {
// The cast is unchecked: callers must have tested kind_ first.
template <class T>
const T* heapAs(const std::shared_ptr<void>& p) {
  return static_cast<const T*>(p.get());
}

// Reals outside an integer type's range saturate and NaN reads as 0; a plain
// cast would be undefined for them.
std::int64_t realToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  // 2^63 is exact as a double but INT64_MAX is not, so the test is against 2^63 with >=.
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(d);
}

std::uint64_t realToUInt64(double d) {
  if (std::isnan(d)) return 0;
  // For example, -1.0 becomes 18446744073709551615, the same bits as the integer -1.
  if (d < 0) return static_cast<std::uint64_t>(realToInt64(d));  // two's complement, as a number object does
  if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(d);
}
}  // namespace

Value::Value() : u_(0) {}
Value::Value(std::nullptr_t) : u_(0) {}
// u_ is cleared first because b_ fills only part of the storage, and copying reads all of u_.
Value::Value(bool v) : kind_(Kind::Bool), u_(0) { b_ = v; }
// Going through int64_t extends the sign, so -1 is stored as 64 one bits and toInt64() gives -1
// back whatever the width.
Value::Value(std::int8_t v) { setInt(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), IntWidth::I8); }
Value::Value(std::uint8_t v) { setInt(v, IntWidth::U8); }
Value::Value(std::int16_t v) { setInt(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), IntWidth::I16); }
Value::Value(std::uint16_t v) { setInt(v, IntWidth::U16); }
Value::Value(std::int32_t v) { setInt(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), IntWidth::I32); }
Value::Value(std::uint32_t v) { setInt(v, IntWidth::U32); }
Value::Value(long v) { setInt(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), IntWidth::I64); }
Value::Value(unsigned long v) { setInt(v, IntWidth::U64); }
Value::Value(long long v) { setInt(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), IntWidth::I64); }
Value::Value(unsigned long long v) { setInt(v, IntWidth::U64); }
Value::Value(double v) : kind_(Kind::Real) { d_ = v; }
Value::Value(float v) : kind_(Kind::Real) { d_ = v; }
Value::Value(std::string v) : kind_(Kind::String), u_(0), heap_(std::make_shared<std::string>(std::move(v))) {}
Value::Value(std::string_view v) : Value(std::string(v)) {}
// A null pointer makes a null value, not an empty string.
Value::Value(const char* v) : Value(v ? Value(std::string(v)) : Value()) {}
Value::Value(Bytes v) : kind_(Kind::Data), u_(0), heap_(std::make_shared<Bytes>(std::move(v))) {}
Value::Value(Date v) : kind_(Kind::Date), u_(0), heap_(std::make_shared<Date>(v)) {}
Value::Value(Array v) : kind_(Kind::Array), u_(0), heap_(std::make_shared<Array>(std::move(v))) {}
Value::Value(Dictionary v) : kind_(Kind::Dictionary), u_(0), heap_(std::make_shared<Dictionary>(std::move(v))) {}
// An empty reference makes a null value, so a value built here with Kind::Object has a reference
// that tested true.
Value::Value(ObjectRef v) : u_(0) {
  if (v) {
    kind_ = Kind::Object;
    heap_ = std::make_shared<ObjectRef>(std::move(v));
  }
}

// Copying u_ carries the boolean or real too, since they share its storage. The heap box is
// shared, not duplicated.
Value::Value(const Value& o) : kind_(o.kind_), width_(o.width_), u_(o.u_), heap_(o.heap_) {}
Value::Value(Value&& o) noexcept : kind_(o.kind_), width_(o.width_), u_(o.u_), heap_(std::move(o.heap_)) {
  o.reset();
}
Value& Value::operator=(const Value& o) {
  if (this != &o) {
    kind_ = o.kind_;
    width_ = o.width_;
    u_ = o.u_;
    heap_ = o.heap_;
  }
  return *this;
}
Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    kind_ = o.kind_;
    width_ = o.width_;
    u_ = o.u_;
    heap_ = std::move(o.heap_);
    // Without this the source would keep its old kind with no box behind it, and an accessor such
    // as string() would return null for a value that claims to be a string.
    o.reset();
  }
  return *this;
}
Value::~Value() = default;

void Value::reset() {
  kind_ = Kind::Null;
  width_ = IntWidth::I64;
  u_ = 0;
  heap_.reset();
}

// The bits mean nothing without the width: isUnsigned() uses it to tell how they are to be read.
void Value::setInt(std::uint64_t bits, IntWidth w) {
  kind_ = Kind::Integer;
  width_ = w;
  u_ = bits;
}

bool Value::isUnsigned() const {
  return kind_ == Kind::Integer &&
         (width_ == IntWidth::U8 || width_ == IntWidth::U16 || width_ == IntWidth::U32 || width_ == IntWidth::U64);
}

bool Value::toBool() const {
  switch (kind_) {
    case Kind::Bool: return b_;
    case Kind::Integer: return u_ != 0;
    case Kind::Real: return d_ != 0;
    default: return false;
  }
}

// Strings are not parsed and give 0. An unsigned integer above INT64_MAX comes out negative:
// 18446744073709551615 reads as -1.
std::int64_t Value::toInt64() const {
  switch (kind_) {
    case Kind::Bool: return b_ ? 1 : 0;
    case Kind::Integer: return static_cast<std::int64_t>(u_);
    case Kind::Real: return realToInt64(d_);
    default: return 0;
  }
}

std::uint64_t Value::toUInt64() const {
  switch (kind_) {
    case Kind::Bool: return b_ ? 1 : 0;
    case Kind::Integer: return u_;
    case Kind::Real: return realToUInt64(d_);
    default: return 0;
  }
}

double Value::toDouble() const {
  switch (kind_) {
    case Kind::Bool: return b_ ? 1 : 0;
    // The signedness must be settled before the conversion, or a stored -1 would turn into about
    // 1.8e19.
    case Kind::Integer: return isUnsigned() ? static_cast<double>(u_) : static_cast<double>(static_cast<std::int64_t>(u_));
    case Kind::Real: return d_;
    default: return 0;
  }
}

const std::string* Value::string() const { return kind_ == Kind::String ? heapAs<std::string>(heap_) : nullptr; }
const Bytes* Value::data() const { return kind_ == Kind::Data ? heapAs<Bytes>(heap_) : nullptr; }
const Date* Value::date() const { return kind_ == Kind::Date ? heapAs<Date>(heap_) : nullptr; }
const Array* Value::array() const { return kind_ == Kind::Array ? heapAs<Array>(heap_) : nullptr; }
const Dictionary* Value::dictionary() const {
  return kind_ == Kind::Dictionary ? heapAs<Dictionary>(heap_) : nullptr;
}
const ObjectRef* Value::object() const { return kind_ == Kind::Object ? heapAs<ObjectRef>(heap_) : nullptr; }

// A value of another kind is replaced by an empty array and its old content is lost. Do not keep
// the reference across a copy of this value: the copy shares the box, and a write through the old
// reference would show in both.
Array& Value::mutableArray() {
  if (kind_ != Kind::Array) {
    *this = Value(Array{});
  } else if (heap_.use_count() > 1) {
    heap_ = std::make_shared<Array>(*heapAs<Array>(heap_));
  }
  return *static_cast<Array*>(heap_.get());
}

// Follows the same rules as mutableArray(). UserDefaults depends on the copy here, as its snapshot
// shares the dictionary while the file is written.
Dictionary& Value::mutableDictionary() {
  if (kind_ != Kind::Dictionary) {
    *this = Value(Dictionary{});
  } else if (heap_.use_count() > 1) {
    heap_ = std::make_shared<Dictionary>(*heapAs<Dictionary>(heap_));
  }
  return *static_cast<Dictionary*>(heap_.get());
}

// Yields the shared null value when the key is missing or this is not a dictionary, so lookups can
// be chained without tests. The reference to a found entry lasts only as long as that entry.
const Value& Value::operator[](std::string_view key) const {
  if (auto d = dictionary()) {
    auto it = d->find(key);
    if (it != d->end()) return it->second;
  }
  return nullValue();
}

bool operator==(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.isNumber() && b.isNumber()) {
    // An integer equals a real of the same amount, so 1 equals 1.0. Large integers are rounded on
    // the way: 9007199254740993 equals the real 9007199254740992.
    if (a.kind_ == K::Real || b.kind_ == K::Real) return a.toDouble() == b.toDouble();
    // A signed -1 and an unsigned 18446744073709551615 have the same bits. With mixed signedness,
    // a set top bit means either a negative number or one too big for the signed side, so the two
    // cannot be equal.
    if (a.isUnsigned() != b.isUnsigned() && (static_cast<std::int64_t>(a.u_) < 0 || static_cast<std::int64_t>(b.u_) < 0))
      return false;
    return a.toUInt64() == b.toUInt64();
  }
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    // From here both sides have the same kind, so the accessors below return non-null pointers for
    // both.
    case K::Null: return true;
    case K::String: return *a.string() == *b.string();
    case K::Data: return *a.data() == *b.data();
    case K::Date: return *a.date() == *b.date();
    case K::Array: return *a.array() == *b.array();
    case K::Dictionary: return *a.dictionary() == *b.dictionary();
    case K::Object: return *a.object() == *b.object();
    default: return false;
  }
}

// One instance, created on first use, lets operator[] return a reference even when it finds
// nothing.
const Value& nullValue() {
  static const Value v;
  return v;
}

}  // namespace pf::core
