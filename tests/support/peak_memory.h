#pragma once
// How far the process's resident memory rose at its highest since a point:
// the kernel's high-water mark (VmHWM) is reset to the current resident size
// when the meter is made, and read back afterwards. Every page a decoder or
// reader touches counts, whether our code, a codec library or the allocator
// took it; pages that stay untouched do not.

#include <cstdint>
#include <fstream>
#include <string>

namespace nrtest {

class ResidentPeak {
 public:
  ResidentPeak() {
    // Writing 5 resets the high-water mark of this process (Linux 4.0 on).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    reset_ = static_cast<bool>(clear);
    start_ = read("VmRSS:");
    // The mark now sits at the current size, give or take the pages the
    // kernel has not yet added to the count.
    reset_ = reset_ && start_ >= 0 && read("VmHWM:") <= start_ + 2048;
  }

  // False when the mark could not be reset; the figures are then meaningless.
  bool valid() const { return reset_; }

  // Bytes the resident set grew at its peak since construction.
  std::int64_t growthBytes() const {
    const std::int64_t peak = read("VmHWM:");
    return peak < start_ ? 0 : (peak - start_) * 1024;
  }

  double growthMiB() const { return static_cast<double>(growthBytes()) / (1024.0 * 1024.0); }

 private:
  // A "kB" figure of /proc/self/status, or -1.
  static std::int64_t read(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    }
    return -1;
  }

  bool reset_ = false;
  std::int64_t start_ = 0;
};

}  // namespace nrtest
