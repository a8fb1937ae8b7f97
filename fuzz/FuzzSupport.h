#pragma once
// What every fuzz target shares: a broken invariant stops the run with its
// reason (libFuzzer then keeps the input), small readers of an input, and a
// scratch folder of this process for the files an input needs.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace nrfuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s: invariant broken: %s\n", program_invocation_short_name, what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// No ASCII capital letter in `text`.
inline bool noUpperCase(std::string_view text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

// The first byte of an input (which must not be empty), taken off it.
inline std::uint8_t takeByte(const std::uint8_t*& data, std::size_t& size) {
  --size;
  return *data++;
}

// <program>.<process id> in $TMPDIR (else /tmp), made empty on first use and
// removed when the run ends; two runs side by side never share it.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = std::filesystem::temp_directory_path() /
                                 (std::string(program_invocation_short_name) + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(made);
    std::filesystem::create_directories(made);
    return made;
  }();
  // Registered once the folder is made, so that it runs before the folder's
  // path is destroyed.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
  }) == 0;
  (void)removedAtExit;
  return folder;
}

}  // namespace nrfuzz
