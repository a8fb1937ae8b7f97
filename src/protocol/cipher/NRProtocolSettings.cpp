/*
 * Keeps the cipher key and the licence text for the whole process behind one mutex. Setters check
 * a value before they take the lock, so a refused one leaves the old in place, and getters hand
 * out copies that later changes do not touch.
 */
#include "protocol/NRProtocolSettings.h"

#include <algorithm>

namespace {

// The values the servers expect of this client.
constexpr std::string_view kDefaultCipherKey = "wE8#nQz2*Lr5tY0d";
constexpr std::string_view kDefaultLicence = "PadClient0Lic7Kx";
// reset() copies the default by its own length into a fixed array, so a mismatch has to stop the
// build.
static_assert(kDefaultCipherKey.size() == NRProtocolSettings::kCipherKeyLength);
static_assert(kDefaultLicence.size() == NRProtocolSettings::kLicenceLength);

int check(std::string_view value, std::size_t length) {
  if (value.size() != length) return NRProtocolSettings::kWrongLength;
  // Where char is signed, bytes above 0x7F are negative and fail the lower bound.
  bool printable = std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
  return printable ? NRProtocolSettings::kOk : NRProtocolSettings::kNotPrintable;
}

}  // namespace

NRProtocolSettings& NRProtocolSettings::shared() {
  // Built on the first call; the language makes that safe across threads.
  static NRProtocolSettings settings;
  return settings;
}

NRProtocolSettings::NRProtocolSettings() { reset(); }

void NRProtocolSettings::reset() {
  std::lock_guard lock(mutex_);
  std::copy(kDefaultCipherKey.begin(), kDefaultCipherKey.end(), cipherKey_.begin());
  licence_ = std::string(kDefaultLicence);
}

std::array<std::uint8_t, NRProtocolSettings::kCipherKeyLength> NRProtocolSettings::cipherKey() const {
  std::lock_guard lock(mutex_);
  return cipherKey_;
}

int NRProtocolSettings::setCipherKey(std::string_view key) {
  if (int rc = check(key, kCipherKeyLength); rc != kOk) return rc;
  std::lock_guard lock(mutex_);
  std::copy(key.begin(), key.end(), cipherKey_.begin());
  return kOk;
}

std::string NRProtocolSettings::licence() const {
  std::lock_guard lock(mutex_);
  return licence_;
}

int NRProtocolSettings::setLicence(std::string_view licence) {
  if (int rc = check(licence, kLicenceLength); rc != kOk) return rc;
  std::lock_guard lock(mutex_);
  licence_ = std::string(licence);
  return kOk;
}
