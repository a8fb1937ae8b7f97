/*
 * Turns a graph of values and Codable objects into a plain property-list dictionary and back.
 * Objects are lifted out into one flat array, and each place that held one gets a reference by
 * index, so shared objects stay shared. One Context per run carries the error, the depth and the
 * object tables; the Coder handed to each object works on that object's own field dictionary and
 * calls back into the Context for nested values. The first error sticks and makes later encode and
 * decode calls return null, so the entry points check it once at the end.
 */
#include "pf/core/KeyedArchive.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyList.h"

namespace pf::core {

namespace {
constexpr std::string_view kArchiverKey = "$archiver";
constexpr std::string_view kArchiverName = "KeyedArchive";
constexpr std::string_view kVersionKey = "$version";
constexpr std::int64_t kVersion = 1;
constexpr std::string_view kTopKey = "$top";
constexpr std::string_view kObjectsKey = "$objects";
constexpr std::string_view kClassKey = "$class";
constexpr std::string_view kFieldsKey = "$fields";
constexpr std::string_view kRefKey = "$ref";
constexpr std::string_view kNullKey = "$null";
constexpr std::string_view kDictKey = "$dict";

// Keys that begin with '$' belong to the archive format. The writer wraps a user dictionary that
// holds one, and the reader refuses one that is not wrapped.
bool hasReservedKey(const Dictionary& d) {
  for (const auto& [k, v] : d) {
    if (!k.empty() && k[0] == '$') return true;
  }
  return false;
}

Value singleEntry(std::string_view key, Value v) {
  Dictionary d;
  d.emplace(std::string(key), std::move(v));
  return Value(std::move(d));
}
}  // namespace

// What one archiving or unarchiving run shares between the coders of all its
// objects.
struct Coder::Context {
  int error = kArchiveOk;
  // Counts nested objects only; arrays and dictionaries do not add to it.
  int depth = 0;

  // Writing.
  Array objects;
  // Maps an object's address to its index in objects.
  std::unordered_map<const Object*, std::int64_t> ids;
  std::vector<ObjectRef> keepAlive;  // so that no address is reused while ids refer to it

  std::vector<bool> writing;  // by id: fields still being written

  // Reading.
  const Array* source = nullptr;
  // By index: null until the first reference to that entry creates its object.
  std::vector<ObjectRef> made;
  std::vector<bool> reading;  // by index: fields still being read

  // Keeps the first error, so a failure deep in the graph is not overwritten by those it causes
  // further up.
  void fail(int code) {
    if (error == kArchiveOk) error = code;
  }

  Value encode(const Value& v) {
    if (error) return Value();
    switch (v.kind()) {
      // Null gets a marker of its own because a property list has no null. A null root thus still
      // yields a non-null $top, which unarchiveValue insists on.
      case Value::Kind::Null: return singleEntry(kNullKey, Value(true));
      case Value::Kind::Array: {
        Array out;
        out.reserve(v.array()->size());
        for (const auto& e : *v.array()) out.push_back(encode(e));
        return Value(std::move(out));
      }
      case Value::Kind::Dictionary: {
        Dictionary out;
        for (const auto& [k, e] : *v.dictionary()) out.emplace(k, encode(e));
        // The wrapper keeps user data from being read as a marker: a user's {"$ref": 5} is stored
        // as {"$dict": {"$ref": 5}} and comes back as it was, not as object 5.
        if (hasReservedKey(out)) return singleEntry(kDictKey, Value(std::move(out)));
        return Value(std::move(out));
      }
      case Value::Kind::Object: return encodeObject(*v.object());
      default: return v;
    }
  }

  Value encodeObject(const ObjectRef& o) {
    auto known = ids.find(o.get());
    if (known != ids.end()) {
      // A strong cycle cannot be rebuilt without leaking; refuse it.
      if (writing[static_cast<std::size_t>(known->second)]) {
        fail(kArchiveCycle);
        return Value();
      }
      // An object already written in full is not encoded again: a second meeting with object 3
      // gives just {"$ref": 3}.
      return singleEntry(kRefKey, Value(known->second));
    }
    const auto* codable = dynamic_cast<const Codable*>(o.get());
    if (!codable) {
      fail(kArchiveNotCodable);
      return Value();
    }
    std::string_view name = ClassRegistry::shared().nameOf(*o);
    if (name.empty()) {
      fail(kArchiveUnknownClass);
      return Value();
    }
    // Every object level puts further calls on the stack, so the limit bounds the recursion.
    if (depth >= kArchiveMaxObjectDepth) {
      fail(kArchiveTooDeep);
      return Value();
    }
    // The id is the index of a slot reserved before the fields are encoded, because nested objects
    // append slots of their own. With A holding B, A takes 0 and B takes 1, although B's entry is
    // completed first. The arrays objects and writing must grow together for the id to fit both.
    auto id = static_cast<std::int64_t>(objects.size());
    ids.emplace(o.get(), id);
    keepAlive.push_back(o);
    objects.emplace_back();
    writing.push_back(true);
    Dictionary fields;
    Coder coder(*this, &fields, nullptr);
    ++depth;
    codable->encodeWithCoder(coder);
    --depth;
    writing[static_cast<std::size_t>(id)] = false;
    Dictionary entry;
    entry.emplace(std::string(kClassKey), Value(std::string(name)));
    entry.emplace(std::string(kFieldsKey), Value(std::move(fields)));
    // Looked up again by id: nested objects may have made the array reallocate, so a reference
    // taken before the fields were encoded could dangle.
    objects[static_cast<std::size_t>(id)] = Value(std::move(entry));
    return singleEntry(kRefKey, Value(id));
  }

  // Reverses encode. Arrays and dictionaries are rebuilt item by item, single-key markers are
  // resolved, and other values pass through unchanged.
  Value decode(const Value& v) {
    if (error) return Value();
    if (const Array* a = v.array()) {
      Array out;
      out.reserve(a->size());
      for (const auto& e : *a) {
        out.push_back(decode(e));
        if (error) return Value();
      }
      return Value(std::move(out));
    }
    const Dictionary* d = v.dictionary();
    if (!d) return v;
    // A marker counts only as the sole key. {"$ref": 1, "x": 2} falls through to the reserved-key
    // test below and is malformed.
    if (d->size() == 1) {
      const auto& [key, inner] = *d->begin();
      if (key == kRefKey) {
        if (inner.kind() != Value::Kind::Integer) return malformed();
        return decodeObject(inner);
      }
      if (key == kNullKey) return Value();
      if (key == kDictKey) {
        const Dictionary* wrapped = inner.dictionary();
        if (!wrapped) return malformed();
        // Skips the marker and reserved-key tests for this one level, so the wrapped keys are
        // taken literally; the values inside are still decoded.
        return decodeDictionary(*wrapped);
      }
    }
    if (hasReservedKey(*d)) return malformed();
    return decodeDictionary(*d);
  }

  Value decodeDictionary(const Dictionary& d) {
    Dictionary out;
    for (const auto& [k, e] : d) {
      out.emplace(k, decode(e));
      if (error) return Value();
    }
    return Value(std::move(out));
  }

  Value malformed() {
    fail(kArchiveMalformed);
    return Value();
  }

  // Builds the object on the first reference to its index and returns the same one for later
  // references.
  Value decodeObject(const Value& ref) {
    // Such a value does not fit the signed index, so it is refused before the conversion.
    if (ref.isUnsigned() && ref.toUInt64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return malformed();
    std::int64_t index = ref.toInt64();
    // With three objects, 0 to 2 pass while -1 and 3 are malformed. This check also covers made
    // and reading, which have the size of source.
    if (index < 0 || static_cast<std::uint64_t>(index) >= source->size()) return malformed();
    auto i = static_cast<std::size_t>(index);
    // Must come before the test of made, which is already set while the fields are being read;
    // otherwise a cycle would hand out a half-initialised object.
    if (reading[i]) {
      fail(kArchiveCycle);
      return Value();
    }
    if (made[i]) return Value(made[i]);  // shared: one object for every reference
    const Value& entry = (*source)[i];
    const std::string* name = entry[kClassKey].string();
    const Dictionary* fields = entry[kFieldsKey].dictionary();
    // Both keys were found, so a size of 2 means that the entry holds nothing else.
    if (!name || !fields || entry.dictionary()->size() != 2) return malformed();
    if (depth >= kArchiveMaxObjectDepth) {
      fail(kArchiveTooDeep);
      return Value();
    }
    ObjectRef obj = ClassRegistry::shared().create(*name);
    if (!obj) {
      fail(kArchiveUnknownClass);
      return Value();
    }
    auto* codable = dynamic_cast<Codable*>(obj.get());
    if (!codable) {
      fail(kArchiveNotCodable);
      return Value();
    }
    made[i] = obj;
    reading[i] = true;
    Coder coder(*this, nullptr, fields);
    ++depth;
    int rc = codable->initWithCoder(coder);
    --depth;
    reading[i] = false;
    // If the object has already reported an error through its coder, that code stays and this one
    // is ignored. An error in the coder also fails the object when initWithCoder returns
    // kArchiveOk.
    if (rc != kArchiveOk) fail(kArchiveInitFailed);
    if (error) return Value();
    return Value(obj);
  }
};

// A null value leaves its key out, and decodeObject returns null for a missing key, so it survives
// the round trip. Nulls inside arrays and dictionaries get the marker instead. Encoding the same
// key twice keeps the later value.
void Coder::encodeObject(std::string_view key, const Value& value) {
  if (!out_ || value.isNull()) return;
  Value encoded = context_->encode(value);
  if (!context_->error) (*out_)[std::string(key)] = std::move(encoded);
}
void Coder::encodeInt64(std::string_view key, std::int64_t v) { encodeObject(key, Value(v)); }
void Coder::encodeInt32(std::string_view key, std::int32_t v) { encodeObject(key, Value(v)); }
void Coder::encodeBool(std::string_view key, bool v) { encodeObject(key, Value(v)); }
void Coder::encodeDouble(std::string_view key, double v) { encodeObject(key, Value(v)); }
void Coder::encodeString(std::string_view key, const std::string& v) { encodeObject(key, Value(v)); }
void Coder::encodeOptionalString(std::string_view key, const std::optional<std::string>& v) {
  if (v) encodeObject(key, Value(*v));
}
void Coder::encodeData(std::string_view key, const Bytes& v) { encodeObject(key, Value(v)); }

// Every keyed read goes through here. After an error it finds nothing, so the remaining reads of
// an initWithCoder return their defaults, and containsValueForKey answers false even for keys that
// are present.
const Value* Coder::raw(std::string_view key) const {
  if (!in_ || context_->error) return nullptr;
  auto it = in_->find(key);
  return it == in_->end() ? nullptr : &it->second;
}

bool Coder::containsValueForKey(std::string_view key) const { return raw(key) != nullptr; }

Value Coder::decodeObject(std::string_view key) {
  const Value* v = raw(key);
  return v ? context_->decode(*v) : Value();
}

namespace {
// Numbers as a reader of integers sees them; reals are cut toward zero.
std::optional<std::int64_t> readInteger(const Value& v) {
  if (v.kind() == Value::Kind::Real) {
    double d = v.toDouble();
    // Casting a NaN or an out-of-range real to an integer is undefined. The upper bound, 2^63, is
    // itself excluded, while -2^63 fits and is allowed. Inside the range 2.9 becomes 2 and -2.9
    // becomes -2.
    if (std::isnan(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (!v.isNumber()) return std::nullopt;
  return v.toInt64();
}
}  // namespace

// A missing key gives 0 without an error; a value of the wrong type also gives 0 but records a
// mismatch. Use containsValueForKey to tell a stored 0 from a missing one.
std::int64_t Coder::decodeInt64(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return 0;
  auto n = readInteger(*v);
  if (!n) fail(kArchiveTypeMismatch);
  return n.value_or(0);
}

std::int32_t Coder::decodeInt32(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return 0;
  auto n = readInteger(*v);
  // Out-of-range numbers are refused, not truncated: 3000000000 exceeds 2147483647 and is a
  // mismatch. Unsigned values are also compared in their own type, since those above the signed
  // 64-bit range cannot be judged by n.
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max() ||
      (v->isUnsigned() && v->toUInt64() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))) {
    fail(kArchiveTypeMismatch);
    return 0;
  }
  return static_cast<std::int32_t>(*n);
}

bool Coder::decodeBool(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return false;
  if (!v->isNumber()) {
    fail(kArchiveTypeMismatch);
    return false;
  }
  return v->toBool();
}

double Coder::decodeDouble(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return 0;
  if (!v->isNumber()) {
    fail(kArchiveTypeMismatch);
    return 0;
  }
  return v->toDouble();
}

// Both a missing key and a wrong type give nullopt; only the latter sets error().
std::optional<std::string> Coder::decodeString(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (const std::string* s = v->string()) return *s;
  fail(kArchiveTypeMismatch);
  return std::nullopt;
}

std::optional<Bytes> Coder::decodeData(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (const Bytes* b = v->data()) return *b;
  fail(kArchiveTypeMismatch);
  return std::nullopt;
}

int Coder::error() const { return context_->error; }
// Passing kArchiveOk still counts as a failure, so a call to fail cannot leave the run looking
// successful.
void Coder::fail(int code) { context_->fail(code == kArchiveOk ? kArchiveInitFailed : code); }

// The result is cleared first, so it stays null on failure; for the same reason root and archive
// must be different values.
int archiveValue(const Value& root, Value& archive) {
  archive = Value();
  Coder::Context context;
  Value top = context.encode(root);
  if (context.error) return context.error;
  Dictionary d;
  d.emplace(std::string(kArchiverKey), Value(std::string(kArchiverName)));
  d.emplace(std::string(kVersionKey), Value(kVersion));
  d.emplace(std::string(kTopKey), std::move(top));
  // The object table is complete only once encode has returned, so it is moved out last.
  d.emplace(std::string(kObjectsKey), Value(std::move(context.objects)));
  archive = Value(std::move(d));
  return kArchiveOk;
}

// Checks the header, then decodes from $top. Entries that no reference reaches are neither built
// nor checked. The archive must stay unchanged during the run because the Context points into it,
// and it must not be the same value as root, which is cleared first.
int unarchiveValue(const Value& archive, Value& root) {
  root = Value();
  const std::string* archiver = archive[kArchiverKey].string();
  const Value& version = archive[kVersionKey];
  const Array* objects = archive[kObjectsKey].array();
  const Value& top = archive[kTopKey];
  if (!archiver || *archiver != kArchiverName || version.kind() != Value::Kind::Integer ||
      version.toInt64() != kVersion || !objects || top.isNull()) {
    return kArchiveMalformed;
  }
  Coder::Context context;
  context.source = objects;
  context.made.resize(objects->size());
  context.reading.resize(objects->size());
  Value result = context.decode(top);
  if (context.error) return context.error;
  root = std::move(result);
  return kArchiveOk;
}

int archiveToFile(const Value& root, const std::string& path) {
  Value archive;
  if (int rc = archiveValue(root, archive)) return rc;
  switch (writePropertyListFile(path, archive, true)) {
    case PlistError::None: return kArchiveOk;
    case PlistError::Io: return kArchiveIo;
    default: return kArchiveNotWritable;
  }
}

int unarchiveFromFile(const std::string& path, Value& root) {
  root = Value();
  PlistError error = PlistError::None;
  auto archive = readPropertyListFile(path, &error);
  // Only a read failure is reported as kArchiveIo; a file that was read but could not be parsed
  // counts as malformed.
  if (!archive) return error == PlistError::Io ? kArchiveIo : kArchiveMalformed;
  return unarchiveValue(*archive, root);
}

}  // namespace pf::core
