#pragma once
// Where the device's position comes from on a machine without a positioning
// receiver: a setting that names a fix or a refusal.
//
// The setting in force is, first found:
//   1. the one a test or tool put in place with PositionSource::setCurrent;
//   2. NR_POSITION: "lat,lon,accuracy" or "lat,lon,accuracy,altitude"
//      (degrees, metres), or one of the words "denied" (the user refused
//      access), "unavailable" (no fix can be had) and "disabled" (location
//      services are switched off);
//   3. the XML property-list file named by NR_POSITION_FILE: a dictionary
//      with "latitude", "longitude", "accuracy" and optionally "altitude",
//      or with "status" holding one of the three words;
//   4. otherwise "unavailable".
// A value that does not parse (a coordinate off the globe, a negative
// accuracy, an unknown word) counts as "unavailable".

#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::geo {

struct PositionSetting {
  enum class Kind { Fix, Denied, Unavailable, Disabled };

  Kind kind = Kind::Unavailable;
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = 0;
  double altitude = 0;

  static PositionSetting fix(double latitude, double longitude, double horizontalAccuracy, double altitude = 0);
  static PositionSetting denied() { return {Kind::Denied}; }
  static PositionSetting unavailable() { return {Kind::Unavailable}; }
  static PositionSetting disabled() { return {Kind::Disabled}; }

  // The NR_POSITION form; nothing when the text does not parse.
  static std::optional<PositionSetting> parse(std::string_view text);
  // The NR_POSITION_FILE form, read from a property-list value or a file.
  static std::optional<PositionSetting> fromPropertyList(const pf::core::Value& plist);
  static std::optional<PositionSetting> readFile(const std::string& path);

  friend bool operator==(const PositionSetting&, const PositionSetting&) = default;
};

class PositionSource {
 public:
  // The setting in force (see above). Safe from any thread.
  static PositionSetting current();
  // Puts a setting in place of the environment's (nothing: back to it).
  static void setCurrent(std::optional<PositionSetting> setting);

  // Holds a setting for the life of a scope, then restores the previous one.
  class Scoped {
   public:
    explicit Scoped(PositionSetting setting);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    std::optional<PositionSetting> previous_;
  };

  // The setting put in place with setCurrent, if any.
  static std::optional<PositionSetting> overridden();
};

}  // namespace pf::geo
