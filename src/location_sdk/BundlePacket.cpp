/*
 * Packs a call's header fields and its attribute map into one length-prefixed byte frame, and
 * unpacks such a frame again. The attributes are serialised first, into body, which then travels
 * as a single byte field among the outer fields; decoding goes the other way, outer fields first
 * and body last. Both directions use tags 1 to 10 in ascending order and stop at the first result
 * that is not kOk.
 */
#include "location_sdk/BundlePacket.h"

#include <algorithm>
#include <new>

#include "location_sdk/BixStream.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

BundlePacket::BundlePacket() : context("string", "string"), status("string", "string") {}

std::unique_ptr<BundlePacket> BundlePacket::create() {
  try {
    return std::make_unique<BundlePacket>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Replaces body with the encoded attributes, so earlier content of body is lost. On failure out is
// left empty.
int BundlePacket::encode(std::vector<std::uint8_t>& out) {
  out.clear();
  BixStream s;
  if (int r = s.writeMap(attrs.attributes(), 0); r != kOk) return r;
  if (int r = body.assign(s.bytes(), static_cast<std::size_t>(s.length())); r != kOk) return r;
  s.reset();
  int r = s.writeShort(version, 1);
  if (r == kOk) r = s.writeChar(packetType, 2);
  if (r == kOk) r = s.writeInt32(messageType, 3);
  if (r == kOk) r = s.writeInt32(requestId, 4);
  if (r == kOk) r = s.writeString(servantName, 5);
  if (r == kOk) r = s.writeString(funcName, 6);
  if (r == kOk) r = s.writeBytes(body, 7);
  if (r == kOk) r = s.writeInt32(timeout, 8);
  if (r == kOk) r = s.writeMap(context, 9);
  if (r == kOk) r = s.writeMap(status, 10);
  if (r != kOk) return r;
  auto length = static_cast<std::size_t>(s.length());
  // Leaves room for the four prefix bytes, so the whole frame stays within kMaxLength.
  if (length > JString::kMaxLength - 4) return kNoMemory;
  try {
    out.resize(length + 4);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  // The big-endian prefix counts itself: a 20-byte payload is stored as 00 00 00 18, which is 24.
  auto framed = static_cast<std::uint32_t>(length + 4);
  out[0] = static_cast<std::uint8_t>(framed >> 24);
  out[1] = static_cast<std::uint8_t>(framed >> 16);
  out[2] = static_cast<std::uint8_t>(framed >> 8);
  out[3] = static_cast<std::uint8_t>(framed);
  std::copy(s.data(), s.data() + length, out.begin() + 4);
  return kOk;
}

int BundlePacket::decode(const void* bytes, std::size_t n) {
  if (n <= 3 || bytes == nullptr) return kDecodeError;
  if (n - 4 > JString::kMaxLength) return kDecodeError;
  BixStream s;
  if (int r = s.setBuffer(static_cast<const std::uint8_t*>(bytes) + 4, n - 4); r != kOk) return r;
  int r = s.readShort(version, 1, true);
  if (r == kOk) r = s.readChar(packetType, 2, false);
  if (r == kOk) r = s.readInt32(messageType, 3, false);
  if (r == kOk) r = s.readInt32(requestId, 4, true);
  if (r == kOk) r = s.readString(servantName, 5, true);
  if (r == kOk) r = s.readString(funcName, 6, true);
  if (r == kOk) r = s.readBytes(body, 7, true);
  if (r == kOk) r = s.readInt32(timeout, 8, false);
  if (r == kOk) r = s.readMap(context, 9, false);
  if (r == kOk) r = s.readMap(status, 10, false);
  if (r != kOk) return r;
  if ((r = s.setBuffer(body.bytes(), static_cast<std::size_t>(body.length()))) != kOk) return r;
  // Entries from an earlier decode must not mix with the new ones.
  attrs.attributes().clear();
  return s.readMap(attrs.attributes(), 0, true);
}

}  // namespace zlbs
