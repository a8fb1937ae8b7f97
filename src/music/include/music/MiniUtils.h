#pragma once
// Small services of the music library.

#include <string>

#include "music/MiniDayTime.h"

class MiniUtils {
 public:
  // The device model name; "iPhone" when the platform gives none.
  static std::string modelName();
  // The current local time on the installed clock (calendar year, 24-hour clock).
  static MiniDayTime getCurrentTime();
  // The same for a given wall time (seconds since 1970).
  static MiniDayTime dayTimeFor(double secondsSince1970);
};
