#pragma once
// Settings of the command protocol that must match the servers: the body
// cipher's key and the client value of the envelope's "licence" attribute.
// Both have built-in defaults; a deployment may replace them (for example
// from its configuration) before the first command is sent. Nothing logs or
// shows them.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class NRProtocolSettings {
 public:
  static constexpr std::size_t kCipherKeyLength = 16;
  static constexpr std::size_t kLicenceLength = 16;

  enum Result : int {
    kOk = 0,
    kWrongLength = -1,     // not 16 bytes
    kNotPrintable = -2,    // holds a byte outside printable ASCII
  };

  static NRProtocolSettings& shared();

  std::array<std::uint8_t, kCipherKeyLength> cipherKey() const;
  // 16 printable ASCII characters; anything else is refused and changes nothing.
  int setCipherKey(std::string_view key);

  std::string licence() const;
  int setLicence(std::string_view licence);

  // Back to the built-in values.
  void reset();

 private:
  NRProtocolSettings();

  mutable std::mutex mutex_;
  std::array<std::uint8_t, kCipherKeyLength> cipherKey_{};
  std::string licence_;
};
