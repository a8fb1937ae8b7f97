/*
 * Holds a position as doubles and converts it to and from the wire form, where degrees are whole
 * millionths and altitude is a plain integer.
 */
#include "location_sdk/ZLBSGPSInfo.h"

#include <cstdio>

#include "ValueConversions.h"
#include "location_sdk/LBSAPIProtocol.h"

void ZLBSGPSInfo::setValuesFrom(double latitude, double longitude, double altitude) {
  lat = latitude;
  log = longitude;
  alt = altitude;
}

void ZLBSGPSInfo::setValuesFromBix(const zlbs::LBSAPIProtocol_GPS& gps) {
  lat = gps.lat / 1000000.0;
  log = gps.log / 1000000.0;
  alt = gps.alt;
  // Positions read from the wire get type 1, while ZLBSService::saveLocation gives device fixes
  // type 0.
  type = 1;
}

void ZLBSGPSInfo::fillBix(zlbs::LBSAPIProtocol_GPS& gps) const {
  gps.lat = zlbs::toWireMillionths(lat);
  gps.log = zlbs::toWireMillionths(log);
  // The fraction of the altitude is lost: 12.7 goes out as 12.
  gps.alt = zlbs::toWireInteger(alt);
  gps.type = type;
}

bool ZLBSGPSInfo::isEqual(const pf::core::Object* other) const {
  if (other == this) return true;
  auto* gps = dynamic_cast<const ZLBSGPSInfo*>(other);
  // The doubles are compared exactly and type is left out.
  return gps != nullptr && gps->lat == lat && gps->log == log && gps->alt == alt;
}

std::string ZLBSGPSInfo::description() const {
  char text[128];
  std::snprintf(text, sizeof text, "<[lat=%f log=%f]>", lat, log);
  return text;
}
