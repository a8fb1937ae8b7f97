/*
 * Builds a place record from its wire form, compares records and prints them for logs.
 */
#include "location_sdk/ZLBSPoiInfo.h"

#include "ValueConversions.h"
#include "location_sdk/LBSAPIProtocolPoi.h"

void ZLBSPoiInfo::setValuesFromBix(const zlbs::LBSAPIProtocol_PoiInfo& poi) {
  // Bytes that are not valid UTF-8 leave the field without a value, which description prints as
  // "(null)".
  name = zlbs::decodeUtf8(poi.name);
  typeName = zlbs::decodeUtf8(poi.typeName);
  address = zlbs::decodeUtf8(poi.address);
  type = poi.type;
  poiID = poi.poiID;
  districtCode = poi.districtCode;
  distance = poi.distance;
  hotValue = poi.hotValue;
  // marsGps must already exist. Only its coordinates are written, so its altitude and type stay as
  // they were.
  marsGps->lat = poi.lat / 1000000.0;
  marsGps->log = poi.log / 1000000.0;
}

bool ZLBSPoiInfo::isEqual(const pf::core::Object* other) const {
  if (other == this) return true;
  auto* poi = dynamic_cast<const ZLBSPoiInfo*>(other);
  // Two records with the same poiID are equal even if their other fields differ.
  return poi != nullptr && poi->poiID == poiID;
}

std::string ZLBSPoiInfo::description() const {
  using zlbs::textOrNull;
  return "<[Name=" + textOrNull(name) + " Address=" + textOrNull(address) + " TypeName=" + textOrNull(typeName) +
         " ID=" + std::to_string(poiID) + " marsGps=" + marsGps->description() +
         " Distance=" + std::to_string(distance) + " HotValue=" + std::to_string(hotValue) + "]>";
}
