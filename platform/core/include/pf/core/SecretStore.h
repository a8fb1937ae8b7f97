#pragma once
// The secret store: small secrets (passwords, device ids) kept by service and
// account, in a file of their own that only the user can read (mode 0600, in
// a folder of mode 0700), apart from the user defaults. Every change is
// written at once, atomically. Nothing here logs or prints a value.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {

class SecretStore : public Object {
 public:
  // Result codes.
  static constexpr int kOk = 0;
  static constexpr int kNotFound = -25300;
  static constexpr int kBadParameter = -50;
  static constexpr int kIoError = -36;

  // The shared store: <Library>/Secrets/secrets.plist.
  static std::shared_ptr<SecretStore> shared();
  static void resetShared();

  explicit SecretStore(std::string path);

  const std::string& path() const { return path_; }

  std::optional<Bytes> dataFor(std::string_view service, std::string_view account) const;
  std::optional<std::string> stringFor(std::string_view service, std::string_view account) const;

  // Adds or replaces an item. Service and account must be non-empty UTF-8.
  // `writeError`, when given, receives the errno of this call's write of the
  // file when it failed (kIoError came back; isNoRoomError tells a full
  // disk), else 0.
  int set(std::string_view service, std::string_view account, const Bytes& secret, int* writeError = nullptr);
  int setString(std::string_view service, std::string_view account, std::string_view secret,
                int* writeError = nullptr);
  // kNotFound when there was no such item.
  int remove(std::string_view service, std::string_view account, int* writeError = nullptr);

 private:
  void loadLocked() const;
  int saveLocked(int* writeError);

  const std::string path_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable Value items_;  // service -> account -> data
};

}  // namespace pf::core
