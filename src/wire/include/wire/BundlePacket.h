#pragma once
// The envelope of every command: the packet fields and the attributes that
// become its body, framed with a 4-byte length.

#include <cstddef>
#include <cstdint>

#include "wire/AttrBundle.h"
#include "wire/BixPacket.h"

namespace qor {

class BundlePacket : public BixPacket {
 public:
  // Version 2, no attributes.
  BundlePacket();

  AttrBundle& attrs() { return attrs_; }
  const AttrBundle& attrs() const { return attrs_; }

  // The framed packet: a big-endian length that counts itself, then the
  // fields. Raises std::runtime_error when the servant or function name is
  // empty; on failure out is untouched.
  void encode(Bytes& out);
  // The packet's fields without the frame (the body is encoded from the
  // attributes first).
  void encodeTo(BixOutputStream& out);
  // Fills the fields and the attributes from a framed packet.
  void decode(const std::uint8_t* bytes, std::size_t length);

 private:
  // Destroyed before the packet fields.
  AttrBundle attrs_;
};

}  // namespace qor
