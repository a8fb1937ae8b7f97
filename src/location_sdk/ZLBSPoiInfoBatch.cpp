/*
 * Turns a place list reply into a batch of place records, unpacking each list element from its own
 * byte buffer.
 */
#include "location_sdk/ZLBSPoiInfoBatch.h"

#include "location_sdk/BixStream.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"

void ZLBSPoiInfoBatch::setValuesFromBix(const zlbs::LBSAPIProtocol_PoiListReply& reply) {
  marsGps->setValuesFromBix(reply.marsGps);
  // The total is the server's figure and is not checked against the number of elements.
  totalNum = reply.totalNum;
  for (std::int32_t i = 0; i < reply.poiList.size(); ++i) {
    zlbs::BixStream stream;
    zlbs::LBSAPIProtocol_PoiInfo wire;
    if (stream.setBuffer(reply.poiList.element(i), static_cast<std::size_t>(reply.poiList.elementLength(i))) ==
        zlbs::kOk)
      stream.readStruct(wire, 0, true);
    // A record is appended even when the element's buffer was refused, so poiList gains one entry
    // per element. Entries already present stay, so a fresh batch is expected.
    auto poi = std::make_shared<ZLBSPoiInfo>();
    poi->setValuesFromBix(wire);
    poiList.push_back(std::move(poi));
  }
}

std::string ZLBSPoiInfoBatch::description() const {
  std::string text = "<[";
  text += "MarsGps:" + marsGps->description() + " ";
  text += "Total:" + std::to_string(totalNum) + " ";
  text += "{\n";
  for (const auto& poi : poiList) text += poi->description() + ";\n";
  text += "}";
  text += "]>";
  return text;
}
