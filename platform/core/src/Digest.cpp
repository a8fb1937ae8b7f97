/*
 * Computes MD5 digests with OpenSSL and spells them as 32 hexadecimal digits in lower or upper
 * case; text and byte vectors with the same bytes give the same result.
 */
#include "pf/core/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace pf::core {

namespace {

std::array<std::uint8_t, 16> digest(const void* data, std::size_t size) {
  std::array<std::uint8_t, 16> out{};
  // The smart pointer frees the context on the throwing path as well as on return.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned len = 0;
  // These calls fail only when memory runs out or MD5 is unavailable; both
  // are fatal to the process's assumptions, like a failed allocation.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data, size) != 1 || EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 ||
      len != out.size())
    throw std::bad_alloc();
  return out;
}

std::string hex(const std::array<std::uint8_t, 16>& d, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto b : d) {
    // The high half of the byte goes first: 0x3f gives 3 and then 15, written "3f". Values below
    // 16 keep their leading zero, so the length is fixed.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

std::array<std::uint8_t, 16> md5(std::string_view bytes) { return digest(bytes.data(), bytes.size()); }
std::array<std::uint8_t, 16> md5(const std::vector<std::uint8_t>& bytes) { return digest(bytes.data(), bytes.size()); }

std::string md5LowerHex(std::string_view bytes) { return hex(md5(bytes), false); }
std::string md5LowerHex(const std::vector<std::uint8_t>& bytes) { return hex(md5(bytes), false); }
std::string md5UpperHex(std::string_view bytes) { return hex(md5(bytes), true); }
std::string md5UpperHex(const std::vector<std::uint8_t>& bytes) { return hex(md5(bytes), true); }

}  // namespace pf::core
