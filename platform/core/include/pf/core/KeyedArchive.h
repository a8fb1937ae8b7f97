#pragma once
// Keyed archives: objects write their fields under string keys into a Coder
// and read them back from one. An archive is a property-list value, so it can
// be kept in memory or written to a file.
//
// A class opts in by deriving from Codable (besides Object) and registering
// itself with the class registry under a name; the archive records that name
// and unarchiving creates the object through the registry, then calls
// initWithCoder on it. An object that appears several times in the graph is
// written once and comes back as one object. Strong cycles are refused both
// ways (shared pointers in a cycle would never be freed).
//
// Archive layout (a dictionary):
//   "$archiver" "KeyedArchive", "$version" 1,
//   "$top"      the archived root value,
//   "$objects"  [ { "$class": name, "$fields": { key: value, ... } }, ... ]
// Inside values an object is { "$ref": index into $objects }, a null inside a
// list is { "$null": true }, and a dictionary with a key beginning with "$" is
// wrapped as { "$dict": dictionary }. Everything else is written as itself.
//
// Reading never trusts the archive: an unknown class name, a class that is not
// Codable, a reference out of range, a value of the wrong kind for what a class
// asks for, or objects nested more than kArchiveMaxObjectDepth deep give an
// error code and no objects; nothing crashes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"

namespace pf::core {

enum ArchiveResult : int {
  kArchiveOk = 0,
  kArchiveNotCodable = -1,         // an object whose class does not implement Codable
  kArchiveUnknownClass = -2,       // writing: class not registered; reading: no class of that name
  kArchiveMalformed = -3,          // not an archive, or a broken one
  kArchiveTypeMismatch = -4,       // a stored value of another kind than the one asked for
  kArchiveTooDeep = -5,            // objects nested deeper than kArchiveMaxObjectDepth
  kArchiveInitFailed = -6,         // a class refused the fields it was given
  kArchiveIo = -7,                 // the file could not be read or written
  kArchiveNotWritable = -8,        // a value that has no written form (text with NUL, too deep)
  kArchiveCycle = -9,              // an object that (indirectly) holds itself
};

inline constexpr int kArchiveMaxObjectDepth = 256;

class Coder;

class Codable {
 public:
  virtual ~Codable() = default;
  virtual void encodeWithCoder(Coder& coder) const = 0;
  // Fills a freshly created object; 0 on success, anything else rejects the
  // whole archive.
  virtual int initWithCoder(Coder& coder) = 0;
};

class Coder {
 public:
  bool isEncoding() const { return out_ != nullptr; }

  // Writing. A null value writes nothing (it reads back as absent).
  // encodeObject takes any property-list value, Codable objects, and lists
  // and dictionaries holding them.
  void encodeObject(std::string_view key, const Value& value);
  void encodeInt64(std::string_view key, std::int64_t v);
  void encodeInt32(std::string_view key, std::int32_t v);
  void encodeBool(std::string_view key, bool v);
  void encodeDouble(std::string_view key, double v);
  void encodeString(std::string_view key, const std::string& v);
  void encodeOptionalString(std::string_view key, const std::optional<std::string>& v);
  void encodeData(std::string_view key, const Bytes& v);
  template <class T>
  void encodeObjects(std::string_view key, const std::vector<std::shared_ptr<T>>& list) {
    Array a;
    a.reserve(list.size());
    for (const auto& o : list) a.emplace_back(ObjectRef(o));
    encodeObject(key, Value(std::move(a)));
  }

  // Reading. An absent key reads as 0, no, absent or empty and is no error.
  // A value of the wrong kind reads the same and fails the archive.
  bool containsValueForKey(std::string_view key) const;
  Value decodeObject(std::string_view key);
  std::int64_t decodeInt64(std::string_view key);
  std::int32_t decodeInt32(std::string_view key);  // out of the 32-bit range: a mismatch
  bool decodeBool(std::string_view key);
  double decodeDouble(std::string_view key);
  std::optional<std::string> decodeString(std::string_view key);
  std::optional<Bytes> decodeData(std::string_view key);
  template <class T>
  std::shared_ptr<T> decodeObjectOfClass(std::string_view key) {
    Value v = decodeObject(key);
    if (v.isNull()) return nullptr;
    auto typed = v.objectAs<T>();
    if (!typed) fail(kArchiveTypeMismatch);
    return typed;
  }
  template <class T>
  std::vector<std::shared_ptr<T>> decodeObjectsOfClass(std::string_view key) {
    std::vector<std::shared_ptr<T>> out;
    Value v = decodeObject(key);
    if (v.isNull()) return out;
    const Array* a = v.array();
    if (!a) {
      fail(kArchiveTypeMismatch);
      return out;
    }
    for (const auto& e : *a) {
      auto typed = e.objectAs<T>();
      if (!typed) {
        fail(kArchiveTypeMismatch);
        return {};
      }
      out.push_back(std::move(typed));
    }
    return out;
  }

  // The first failure of this archive (0 while all is well). A class may fail
  // the archive itself when what it read makes no sense.
  int error() const;
  void fail(int code);

 private:
  struct Context;
  friend struct Context;
  friend int archiveValue(const Value& root, Value& archive);
  friend int unarchiveValue(const Value& archive, Value& root);
  Coder(Context& context, Dictionary* out, const Dictionary* in) : context_(&context), out_(out), in_(in) {}
  const Value* raw(std::string_view key) const;

  Context* context_;
  Dictionary* out_;
  const Dictionary* in_;
};

// Archives `root` (any value; objects in it must be Codable and registered)
// into `archive`. On failure `archive` is left null.
int archiveValue(const Value& root, Value& archive);
// Rebuilds the root value of an archive. On failure `root` is left null.
int unarchiveValue(const Value& archive, Value& root);

// The same through a property-list file; the write is atomic.
int archiveToFile(const Value& root, const std::string& path);
int unarchiveFromFile(const std::string& path, Value& root);

}  // namespace pf::core
