/*
 * Holds settings in an in-memory dictionary backed by a property-list file. The constructor loads
 * the file, getters take a copy of a value under mutex_ and convert it outside, and changes set
 * dirty_ and raise generation_. synchronize() writes a snapshot while holding only writeMutex_, so
 * reads and changes can go on during the write. Where both locks are needed, writeMutex_ is taken
 * before mutex_.
 */
#include "pf/core/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pf/core/Bundle.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"

namespace pf::core {

namespace {

std::mutex gSharedDefaultsMutex;
std::shared_ptr<UserDefaults> gSharedDefaults;

// The file may hold settings and session tickets: only its owner reads it.
constexpr unsigned kDefaultsFileMode = 0600;

// std::from_chars does not skip white space, so the parsers below strip it first.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  return s;
}

// Reads the number at the start and ignores the rest: " 12abc" gives 12 and "abc" gives 0. Numbers
// out of range saturate towards their sign.
std::int64_t leadingInteger(std::string_view s) {
  s = trimmed(s);
  // std::from_chars accepts a minus sign but not a plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) return !s.empty() && s.front() == '-' ? INT64_MIN : INT64_MAX;
  return ec == std::errc() ? v : 0;
}

double leadingReal(std::string_view s) {
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Text beyond the range of a double reads as 0, whereas leadingInteger saturates.
  return ec == std::errc() ? v : 0;
}

// "Yes" and "true" count as true by their first letter; other text is true when its leading
// integer is not zero, so "12" is true and "no" or "0" is false.
bool textIsTrue(std::string_view s) {
  s = trimmed(s);
  if (!s.empty() && (s.front() == 'Y' || s.front() == 'y' || s.front() == 'T' || s.front() == 't')) return true;
  return leadingInteger(s) != 0;
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  std::lock_guard lock(gSharedDefaultsMutex);
  if (!gSharedDefaults) {
    std::string id = Bundle::mainBundle()->bundleIdentifier();
    // The identifier becomes a file name, and a slash in it would place the file in another
    // folder.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") id = "microblog-pad";
    const std::string folder = Paths::library() + "/Preferences";
    ::mkdir(folder.c_str(), 0700);
    gSharedDefaults = std::make_shared<UserDefaults>(folder + "/" + id + ".plist");
  }
  return gSharedDefaults;
}

void UserDefaults::resetStandardUserDefaults() {
  std::shared_ptr<UserDefaults> old;
  {
    std::lock_guard lock(gSharedDefaultsMutex);
    // Only the swap happens under the lock, so the file write does not hold up callers of
    // standardUserDefaults(). Whoever still holds the old object keeps it alive.
    old.swap(gSharedDefaults);
  }
  if (old) old->synchronize();
}

// Starting from an empty dictionary means a failed load still leaves values_ a dictionary, which
// dictionaryRepresentation() relies on when it dereferences the pointer unchecked.
UserDefaults::UserDefaults(std::string path) : path_(std::move(path)), values_(Dictionary{}) { load(); }

UserDefaults::~UserDefaults() {
  // Changes nobody synchronised are not thrown away.
  synchronize();
}

void UserDefaults::load() {
  // A missing or unreadable file starts empty; the first write replaces it.
  if (auto v = readPropertyListFile(path_); v && v->dictionary()) values_ = std::move(*v);
}

// Returns a copy, since a reference into the dictionary could be changed or dropped once the lock
// is released. A missing key gives a null value.
Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_[key];
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (auto s = v.string()) return *s;
  // The unsigned branch keeps numbers above INT64_MAX from being printed as negative.
  if (v.kind() == Value::Kind::Integer) return v.isUnsigned() ? std::to_string(v.toUInt64()) : std::to_string(v.toInt64());
  if (v.kind() == Value::Kind::Real) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // such as "0.1"; 64 characters are ample for that.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v.toDouble());
    return std::string(buf, ptr);
  }
  return std::nullopt;
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
  Value v = objectForKey(key);
  // The local `v` keeps the array alive until it has been copied into the result.
  if (auto a = v.array()) return *a;
  return std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (auto d = v.dictionary()) return *d;
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (auto d = v.data()) return *d;
  return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  Value v = objectForKey(key);
  // Stored text is parsed here, because Value::toInt64() gives 0 for a string.
  if (auto s = v.string()) return leadingInteger(*s);
  return v.toInt64();
}

bool UserDefaults::boolForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (auto s = v.string()) return textIsTrue(*s);
  return v.toBool();
}

double UserDefaults::doubleForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (auto s = v.string()) return leadingReal(*s);
  return v.toDouble();
}

bool UserDefaults::setObject(const Value& value, std::string_view key) {
  if (value.isNull()) {
    removeObjectForKey(key);
    return true;
  }
  // The key is checked as well as the value, since both go into the property list. On refusal
  // nothing changes.
  if (!isPropertyListValue(value) || !isPropertyListValue(Value(std::string(key)))) return false;
  std::lock_guard lock(mutex_);
  values_.mutableDictionary().insert_or_assign(std::string(key), value);
  dirty_ = true;
  ++generation_;
  return true;
}

void UserDefaults::setInteger(std::int64_t value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setBool(bool value, std::string_view key) { setObject(Value(value), key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(Value(value), key); }

void UserDefaults::removeObjectForKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto* d = values_.dictionary();
  // Looking first means that removing an absent key neither marks the settings dirty nor copies a
  // dictionary shared with a snapshot.
  if (!d || d->find(key) == d->end()) return;
  auto& m = values_.mutableDictionary();
  m.erase(m.find(key));
  dirty_ = true;
  ++generation_;
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return *values_.dictionary();
}

bool UserDefaults::hasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

bool UserDefaults::synchronize(int* writeError) {
  if (writeError) *writeError = 0;
  // Held for the whole write, so concurrent calls write in turn and an older snapshot cannot land
  // on top of a newer one.
  std::lock_guard writing(writeMutex_);
  Value snapshot;
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    if (!dirty_) return true;
    snapshot = values_;  // shares the dictionary; later changes copy it first
    generation = generation_;
  }
  int error = 0;
  const PlistError result = writePropertyListFile(path_, snapshot, true, kDefaultsFileMode, &error);
  const bool written = result == PlistError::None;
  std::lock_guard lock(mutex_);
  snapshot = Value();  // released under the lock, so a writer that finds it unshared may change it in place
  // A change made during the write is not in the file. If the snapshot was taken at generation 7
  // and a setter has since made it 8, dirty_ stays set and the next call writes again; a failed
  // write is likewise left to be retried.
  if (written && generation_ == generation) dirty_ = false;
  // EIO stands in when the write failed without giving an error number.
  if (writeError) *writeError = written ? 0 : (error != 0 ? error : EIO);
  return written;
}

}  // namespace pf::core
