#pragma once
// Server address lists as command answers deliver them in "ipData", and the
// reader of that attribute.
//
// An address is a 32-bit value holding the four IPv4 bytes in wire order,
// the first byte of the dotted form in the lowest 8 bits; a port is a 32-bit
// number. An address or port of 0 counts as missing.
//
// "ipData" (all numbers big-endian):
//   u8 group count N, then N groups of
//   u16 selector, u8 entry count C, C entries of (4 address bytes, u32 port).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One address list with its port list; both always have the same length.
struct NRServerAddressList {
  std::vector<std::uint32_t> addresses;
  std::vector<std::uint32_t> ports;

  bool empty() const { return addresses.empty(); }
  friend bool operator==(const NRServerAddressList&, const NRServerAddressList&) = default;
};

// Selectors of the eight lists in "ipData".
enum NRServerListSelector : int {
  kNRServerListCommand = 1,
  kNRServerListImageDownload = 2,
  kNRServerListImageUpload = 4,
  kNRServerListVideoDownload = 8,
  kNRServerListVideoUpload = 16,
  kNRServerListVideoUpload2 = 32,
  kNRServerListHeadDownload = 64,
  kNRServerListAudioDownload = 128,
};

// One group of "ipData".
struct NRIpDataGroup {
  std::uint16_t selector = 0;
  NRServerAddressList list;
};

// The groups of an "ipData" attribute in wire order (an empty vector for a
// count of 0), or nullopt when the attribute is empty or its counts promise
// more bytes than it holds. Bytes after the last group are ignored.
std::optional<std::vector<NRIpDataGroup>> NRParseIpData(const std::uint8_t* data, std::size_t size);

// The dotted-decimal text of an address value ("10.0.0.1").
std::string NRDottedAddress(std::uint32_t address);
// The address value of dotted-decimal text; nullopt unless it is four
// numbers from 0 to 255.
std::optional<std::uint32_t> NRAddressFromDotted(const std::string& text);
