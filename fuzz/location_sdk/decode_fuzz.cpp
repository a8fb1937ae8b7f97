// Feeds arbitrary bytes to the SDK's stream readers, the packet decoder and
// the decipher-then-decode path of a server answer. The first byte picks the
// path; nothing may crash, read out of bounds or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/EntryptManager.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"
#include "location_sdk/ZLBSPoiInfoBatch.h"
#include "location_sdk/ZLBSPosition.h"

using namespace zlbs;

namespace {

// Asks for each attribute by name and ignores the ones that fail. Position and place list are
// converted only after kOk, so the converters never get a struct whose read failed.
void readPacketAttributes(BundlePacket& packet) {
  LBSAPIProtocol_RspHeader header;
  packet.getStruct("RspHeader", header);
  LBSAPIProtocol_RspGetPosition position;
  if (packet.getStruct("RspGetPosition", position) == kOk) ZLBSPosition().setValuesFromBix(position);
  LBSAPIProtocol_RspGetPoiList pois;
  if (packet.getStruct("RspGetPoiList", pois) == kOk) ZLBSPoiInfoBatch().setValuesFromBix(pois);
  LBSAPIProtocol_DeviceData device;
  packet.getStruct("DeviceData", device);
  JString value;
  packet.getValue("DeviceDataStr", "list<char>", value);
  // A packet that decoded encodes again.
  std::vector<std::uint8_t> out;
  packet.encode(out);
}

// Shared by the plain path and the deciphered one; attributes are read only from a packet that
// decoded.
void decodePacket(const std::uint8_t* data, std::size_t size) {
  BundlePacket packet;
  if (packet.decode(data, size) == kOk) readPacketAttributes(packet);
}

// Reads the same bytes twice: as a struct field under tag 0, then, after rewinding, as the bare
// members of T. The second read runs even if the first failed, and into a fresh object, so nothing
// carries over.
template <class T>
void readStructAt(const std::uint8_t* data, std::size_t size, bool required) {
  BixStream s;
  if (s.setBuffer(data, size) != kOk) return;
  T value;
  s.readStruct(value, 0, required);
  s.rewind();
  T direct;
  direct.readFrom(s);
}

void readStream(const std::uint8_t* data, std::size_t size) {
  readStructAt<LBSAPIProtocol_GPS>(data, size, true);
  readStructAt<LBSAPIProtocol_DeviceData>(data, size, false);
  readStructAt<LBSAPIProtocol_ReqHeader>(data, size, true);
  readStructAt<LBSAPIProtocol_RspGetPosition>(data, size, true);
  readStructAt<LBSAPIProtocol_ReqGetPoiList>(data, size, false);
  readStructAt<LBSAPIProtocol_ReqSearchNearPoiList>(data, size, true);
  readStructAt<LBSAPIProtocol_RspSearchNearPoiList>(data, size, true);
  readStructAt<LBSAPIProtocol_PoiInfo>(data, size, false);

  BixStream s;
  if (s.setBuffer(data, size) != kOk) return;
  // Stops at the first result other than kOk, so a successful skip has to move forward for this
  // loop to end.
  while (s.skipOneField() == kOk) {
  }
  // Rewinds once per tag, not per read: each read starts where the one before left the stream, and
  // text is reused by three of them.
  for (std::uint8_t tag = 0; tag < 4; ++tag) {
    s.rewind();
    JBlobArray list;
    s.readList(list, tag, false);
    JMapWrapper map("string", "string");
    s.readMap(map, tag, false);
    JString text;
    s.readString(text, tag, false);
    s.readBytes(text, tag, false);
    s.readStructBody(text, tag, false);
    std::int64_t number = 0;
    s.readInt64(number, tag, false);
  }
}

// The key is fixed, so a seed meant to reach decodePacket must be enciphered with these same 16
// bytes.
void decipherAndDecode(const std::uint8_t* data, std::size_t size) {
  const TeaKey key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  auto plain = EntryptManager::TEADataDecrypt({data, size}, key);
  if (plain) decodePacket(plain->data(), plain->size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // takeByte lowers size without a check; at 0 it would wrap round to a huge length.
  if (size == 0) return 0;
  // A first byte of 4 gives 4 % 3 = 1, the stream readers. A one-byte input leaves size 0, so
  // every path must accept an empty buffer.
  const std::uint8_t mode = nrfuzz::takeByte(data, size) % 3;
  switch (mode) {
    case 0:
      decodePacket(data, size);
      break;
    case 1:
      readStream(data, size);
      break;
    default:
      decipherAndDecode(data, size);
      break;
  }
  return 0;
}
