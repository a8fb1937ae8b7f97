#pragma once
// The process-wide emoticon table: which codes ('/' and one to three
// characters, exactly as written in message text) exist, and the picture of
// each. Read-only once made; may be read from any thread.
//
// The shared table is read from the bundle's "faceIconConfig.plist", a
// dictionary from code to picture number (number n is picture "h%03d.png" of
// n); a missing or unreadable file gives an empty table. The bundle's file is
// written by tools/emoticons from faceIconArray() below, the 105 codes in the
// order of the face numbers the emoticon keyboard uses.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"

namespace pf::core {
class Bundle;
}

class NRFaceIconManager {
 public:
  // The bundle resource that holds the key table.
  static constexpr const char* kConfigResourceName = "faceIconConfig";
  static constexpr const char* kConfigResourceType = "plist";

  // The shared table, read from the bundle on first use (thread-safe) and
  // kept for the life of the process.
  static const NRFaceIconManager& sharedInstance();

  // A table whose keys are the dictionary's keys; each value must read as an
  // integer (any number kind, or a string of decimal digits). Entries of
  // other kinds are left out. An empty or null value gives an empty table.
  explicit NRFaceIconManager(const pf::core::Value& keyTable);
  // The table of the bundle's "faceIconConfig.plist"; empty when the file is
  // missing or is not a property list.
  static NRFaceIconManager fromBundle(const pf::core::Bundle& bundle);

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
  std::map<std::string, std::int64_t, std::less<>> numbers_;
};
