#pragma once
// User defaults: a persistent store of property-list values by key.
//
// The shared instance lives in <Library>/Preferences/<bundle identifier>.plist;
// other instances over any file serve tests and tools. Values are read from
// the file once, when the instance is made; changes stay in memory until
// `synchronize` (or the instance's end) writes them back atomically, so a
// crash leaves the previous file whole. Safe to use from several threads.
//
// Only property-list values can be stored: setting a null value removes the
// key; setting anything else without a written form (an object, text that is
// no UTF-8) is refused and leaves the key as it was.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {

class UserDefaults : public Object {
 public:
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Drops the shared instance after writing it back; the next call makes a
  // new one (tests that re-point the home folder use this).
  static void resetStandardUserDefaults();

  explicit UserDefaults(std::string path);
  ~UserDefaults() override;
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& path() const { return path_; }

  // A null Value when absent.
  Value objectForKey(std::string_view key) const;
  // Text; numbers read as their decimal text. nullopt when absent or of another kind.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Array> arrayForKey(std::string_view key) const;
  std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
  std::optional<Bytes> dataForKey(std::string_view key) const;
  // Numbers convert; text reads as a leading decimal number ("YES"/"true" are
  // true for bool); anything else, or absence, gives 0 / NO.
  std::int64_t integerForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;

  // False (and no change) for a value without a property-list form.
  bool setObject(const Value& value, std::string_view key);
  void setInteger(std::int64_t value, std::string_view key);
  void setBool(bool value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  // Every stored value.
  Dictionary dictionaryRepresentation() const;

  // Writes pending changes to the file; true when the file holds them. A
  // write that fails keeps the changes pending (they hold in memory and go
  // out with the next write that succeeds). `writeError`, when given,
  // receives the errno of this call's write when it failed (isNoRoomError
  // tells a full disk), else 0.
  bool synchronize(int* writeError = nullptr);
  // Whether changes wait in memory that the file does not hold yet.
  bool hasUnsavedChanges() const;

 private:
  void load();

  const std::string path_;
  mutable std::mutex mutex_;   // guards values_, dirty_ and generation_
  Value values_;               // a dictionary; copied cheaply for writing
  bool dirty_ = false;
  std::uint64_t generation_ = 0;
  std::mutex writeMutex_;      // one writer of the file at a time
};

}  // namespace pf::core
