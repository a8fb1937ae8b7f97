/*
 * Decodes a delivered block of server lists into groups of addresses and ports, and converts
 * addresses to and from dotted text. Reads go through a bounds-checked cursor, and a short block
 * yields nullopt instead of a partial result. Both the parser and the text functions keep the
 * first address byte in the lowest 8 bits, so their values can be exchanged directly.
 */
#include "foundation/NRServerList.h"

#include <charconv>

namespace {

// A reader that checks the remaining length before every read.
class ByteReader {
 public:
  // Null data counts as zero bytes, so the first read fails whatever size was passed.
  ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), left_(data ? size : 0) {}

  bool u8(std::uint8_t& out) {
    if (left_ < 1) return false;
    out = p_[0];
    advance(1);
    return true;
  }
  bool u16(std::uint16_t& out) {
    if (left_ < 2) return false;
    out = static_cast<std::uint16_t>((p_[0] << 8) | p_[1]);
    advance(2);
    return true;
  }
  bool u32(std::uint32_t& out) {
    if (left_ < 4) return false;
    out = (std::uint32_t{p_[0]} << 24) | (std::uint32_t{p_[1]} << 16) | (std::uint32_t{p_[2]} << 8) | p_[3];
    advance(4);
    return true;
  }
  // Four address bytes in wire order, the first one in the lowest 8 bits.
  bool address(std::uint32_t& out) {
    if (left_ < 4) return false;
    out = std::uint32_t{p_[0]} | (std::uint32_t{p_[1]} << 8) | (std::uint32_t{p_[2]} << 16) |
          (std::uint32_t{p_[3]} << 24);
    advance(4);
    return true;
  }
  std::size_t left() const { return left_; }

 private:
  void advance(std::size_t n) {
    p_ += n;
    left_ -= n;
  }
  const std::uint8_t* p_;
  std::size_t left_;
};

constexpr std::size_t kEntrySize = 8;

}  // namespace

// Layout: a group count byte, then per group a two-byte selector, an entry count byte and entries
// of four address and four port bytes. Bytes after the last group are ignored.
std::optional<std::vector<NRIpDataGroup>> NRParseIpData(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  std::uint8_t groups = 0;
  if (!in.u8(groups)) return std::nullopt;
  std::vector<NRIpDataGroup> out;
  out.reserve(groups);
  for (unsigned g = 0; g < groups; ++g) {
    NRIpDataGroup group;
    std::uint8_t count = 0;
    if (!in.u16(group.selector) || !in.u8(count)) return std::nullopt;
    // Checked before reserving: with 20 bytes left, 20 / 8 is 2, so a count of 3 is refused.
    if (in.left() / kEntrySize < count) return std::nullopt;
    group.list.addresses.reserve(count);
    group.list.ports.reserve(count);
    for (unsigned e = 0; e < count; ++e) {
      std::uint32_t address = 0, port = 0;
      if (!in.address(address) || !in.u32(port)) return std::nullopt;
      group.list.addresses.push_back(address);
      group.list.ports.push_back(port);
    }
    out.push_back(std::move(group));
  }
  return out;
}

std::string NRDottedAddress(std::uint32_t a) {
  return std::to_string(a & 0xff) + "." + std::to_string((a >> 8) & 0xff) + "." + std::to_string((a >> 16) & 0xff) +
         "." + std::to_string((a >> 24) & 0xff);
}

std::optional<std::uint32_t> NRAddressFromDotted(const std::string& text) {
  std::uint32_t value = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    if (p == end || *p < '0' || *p > '9') return std::nullopt;
    unsigned part = 0;
    auto [next, ec] = std::from_chars(p, end, part);
    // The length limit also refuses zero-padded parts such as "0001", whose value alone would
    // pass.
    if (ec != std::errc() || part > 255 || next - p > 3) return std::nullopt;
    value |= std::uint32_t(part) << (8 * i);
    p = next;
  }
  if (p != end) return std::nullopt;
  return value;
}
