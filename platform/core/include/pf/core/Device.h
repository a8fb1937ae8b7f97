#pragma once
// The device the program runs on, as the kernel reports it (uname).

#include <string>

namespace pf::core {

class Device {
 public:
  static std::string model();          // the machine, e.g. "x86_64"
  static std::string systemName();     // e.g. "Linux"
  static std::string systemVersion();  // the kernel release, e.g. "6.1.0-13-amd64"
};

}  // namespace pf::core
