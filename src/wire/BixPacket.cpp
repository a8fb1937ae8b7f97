/*
 * Maps a packet's fields to tags 1 to 10, which reading and writing must keep identical and in the
 * same ascending order. readFrom takes the leading fields through readHead, then carries on from
 * the body.
 */
#include "wire/BixPacket.h"

#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace qor {

void BixPacket::readHead(BixInputStream& in) {
  in.readShort(version, 1, true);
  in.readChar(extraChar, 2, false);
  in.readInt32(extraInt, 3, false);
  in.readInt32(requestId, 4, true);
  in.readString(servantName, 5, true);
  in.readString(funcName, 6, true);
}

void BixPacket::readFrom(BixInputStream& in) {
  readHead(in);
  in.readBytes(body, 7, true);
  in.readInt32(secondExtraInt, 8, false);
  in.readStringMap(extraMap, 9, false);
  in.readStringMap(secondExtraMap, 10, false);
}

// Fields that are optional on reading are written even when zero or empty, so all ten tags go out.
void BixPacket::writeTo(BixOutputStream& out) const {
  out.writeShort(version, 1);
  out.writeChar(extraChar, 2);
  out.writeInt32(extraInt, 3);
  out.writeInt32(requestId, 4);
  out.writeString(servantName, 5);
  out.writeString(funcName, 6);
  out.writeBytes(body, 7);
  out.writeInt32(secondExtraInt, 8);
  out.writeStringMap(extraMap, 9);
  out.writeStringMap(secondExtraMap, 10);
}

}  // namespace qor
