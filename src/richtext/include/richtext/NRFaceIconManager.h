#pragma once
// The process-wide emoticon table: which codes ('/' and one to three
// characters, exactly as written in message text) exist, and the picture of
// each. Read-only once made; may be read from any thread.
//
// The shared table is built from the client's own list of 105 codes, kept as
// data in this library: code number i (0 to 104, the face numbers the
// emoticon keyboard uses) is picture "h%03d.png" of i. A table made from a
// property-list dictionary (code -> number) serves a resource-supplied set.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"

class NRFaceIconManager {
 public:
  // The shared table, made on first use (thread-safe) and kept for the life
  // of the process.
  static const NRFaceIconManager& sharedInstance();

  // A table whose keys are the dictionary's keys; each value must read as an
  // integer (any number kind, or a string of decimal digits). Entries of
  // other kinds are left out. An empty or null value gives an empty table.
  explicit NRFaceIconManager(const pf::core::Value& keyTable);

  // The 105 codes in their fixed order (index = face number).
  static const std::vector<std::string>& faceIconArray();

  // Whether the string is exactly a key of the table.
  bool checkFaceIconByKey(std::string_view key) const;

  // The picture number of a key, or nothing.
  std::optional<std::int64_t> getFaceIconNumberByKey(std::string_view key) const;

  // The bundle picture name of a key ("h%03d.png" of its number), or nothing
  // when the string is not a key.
  std::optional<std::string> getImageNameByKey(std::string_view key) const;

  std::size_t count() const { return numbers_.size(); }

 private:
  NRFaceIconManager();
  std::map<std::string, std::int64_t, std::less<>> numbers_;
};
