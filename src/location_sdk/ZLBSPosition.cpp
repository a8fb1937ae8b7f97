/*
 * Copies a position reply into native fields and prints them for logs. Coordinates go through
 * ZLBSGPSInfo, which turns millionths into degrees.
 */
#include "location_sdk/ZLBSPosition.h"

#include "ValueConversions.h"
#include "location_sdk/LBSAPIProtocol.h"

void ZLBSPosition::setValuesFromBix(const zlbs::LBSAPIProtocol_RspGetPosition& reply) {
  marsGps->setValuesFromBix(reply.marsGps);
  range = reply.range;
  districtCode = reply.districtCode;
  // Each name is decoded on its own, so one with invalid UTF-8 is left without a value while the
  // others are kept.
  province = zlbs::decodeUtf8(reply.province);
  city = zlbs::decodeUtf8(reply.city);
  district = zlbs::decodeUtf8(reply.district);
  town = zlbs::decodeUtf8(reply.town);
  road = zlbs::decodeUtf8(reply.road);
  premises = zlbs::decodeUtf8(reply.premises);
}

std::string ZLBSPosition::description() const {
  using zlbs::textOrNull;
  // marsGps is dereferenced here and in setValuesFromBix, so it must never be null.
  return "<[DistrictCode=" + std::to_string(districtCode) + " MarsGPS=" + marsGps->description() +
         " Range=" + std::to_string(range) + " Province=" + textOrNull(province) + " City=" + textOrNull(city) +
         " District=" + textOrNull(district) + " Town=" + textOrNull(town) + " Road=" + textOrNull(road) +
         " Premises=" + textOrNull(premises) + "]>";
}
