/*
 * Turns a request into a framed byte block and back. Encoding serialises the attributes into body,
 * then the packet around it, and puts a four-byte big-endian length in front; decoding skips that
 * length and unpacks the packet before its body. Both directions borrow their stream from attrs_.
 */
#include "wire/BundlePacket.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qor {

BundlePacket::BundlePacket() { version = 2; }

void BundlePacket::encodeTo(BixOutputStream& out) {
  if (servantName.empty()) throw std::runtime_error("ServantName must not be empty");
  if (funcName.empty()) throw std::runtime_error("FuncName must not be empty");
  out.setLength(0);
  out.writeAttrMap(attrs_.attributes(), 0);
  // body must take its copy before the stream is cleared, because writeTo reuses the same buffer
  // for the whole packet.
  body.assign(out.data(), out.data() + out.length());
  out.setLength(0);
  writeTo(out);
}

void BundlePacket::encode(Bytes& out) {
  BixOutputStream& writer = attrs_.writer();
  writer.setLength(0);
  encodeTo(writer);
  // The length counts its own four bytes: a 300-byte packet gives 304, stored as 00 00 01 30.
  const std::size_t framed = writer.length() + 4;
  if (framed > std::numeric_limits<std::uint32_t>::max()) {
    throw std::runtime_error("packet too long");
  }
  out.resize(framed);
  out[0] = static_cast<std::uint8_t>(framed >> 24);
  out[1] = static_cast<std::uint8_t>(framed >> 16);
  out[2] = static_cast<std::uint8_t>(framed >> 8);
  out[3] = static_cast<std::uint8_t>(framed);
  std::copy(writer.data(), writer.data() + writer.length(), out.begin() + 4);
}

void BundlePacket::decode(const std::uint8_t* bytes, std::size_t length) {
  if (length < 4) throw std::runtime_error("packet length too short");
  if (length - 4 > std::numeric_limits<std::uint32_t>::max()) {
    throw std::runtime_error("packet too long");
  }
  // The length prefix is passed over; its value is not compared.
  BixInputStream& reader = attrs_.reader();
  reader.setBuffer(bytes + 4, static_cast<std::uint32_t>(length - 4));
  readFrom(reader);
  // Relies on body, which readFrom has just filled.
  attrs_.decodeBody(body.data(), body.size());
}

}  // namespace qor
