#pragma once
// The push switches' bits of the account's push setting "pushValue", as the
// push pages read and write them through the logic facade. A push switch is
// tagged with its bit.

#include <cstdint>

namespace pf::ui {
class Control;
}

class NRPushValueBits {
 public:
  static bool isOn(std::int32_t bit);
  // Sets or clears the bits; the other bits stay.
  static void setOn(std::int32_t bits, bool on);
  // A push switch changed: its tag's bit follows it.
  static void switchChanged(pf::ui::Control& sender);
};
