// Topics and places: Topic, SmpTopic, Wall and PoiInfo.

#include "convert/ConvertForms.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/PlaceTopicListRecords.h"
#include "wire/Converters.h"
#include "wire/PlaceStructs.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

// ---- Topic ------------------------------------------------------------------------

std::shared_ptr<NRDataTopic> topicFromWire(const brisel::Topic& w) {
  auto r = std::make_shared<NRDataTopic>();
  r->setTopicId(w.topicId);
  // stringFromWire gives no value for an empty text and stops at the first zero byte: "ab", a zero
  // byte and "cd" are stored as "ab". So the record holds either a non-empty text or none.
  r->setText(stringFromWire(w.text));
  r->setTime(w.time);
  r->setTotalUser(w.totalUser);
  r->setTotalMessage(w.totalMessage);
  r->setDescription(stringFromWire(w.description));
  r->setImgUrl(stringFromWire(w.imgUrl));
  // The cast keeps the eight bits and drops the sign, so -1 is stored as 255. topicToWire casts
  // back to a signed byte, which turns 255 into -1 again.
  r->setLbsSwitch(static_cast<std::uint8_t>(w.lbsSwitch));
  return r;
}

// topicFromWire is handed over as the element converter, so a change to it also changes what lists
// contain.
RecordList<NRDataTopic> topicArrayFromWire(const std::vector<brisel::Topic>& wire) {
  return arrayFromWire(wire, &topicFromWire);
}

// The template argument picks the wire type to decode. AttrBundle files values by attribute name
// and type name, so this asks for the entry under Topic's own class name.
std::shared_ptr<NRDataTopic> topicFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::Topic>(attrs, name, &topicFromWire);
}

// Here the type name is "list<" plus Topic's class name plus ">". A single topic and a list of
// topics can therefore sit under one attribute name without replacing each other.
RecordList<NRDataTopic> topicArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::Topic>>(attrs, name, &topicArrayFromWire);
}

// ---- SmpTopic ---------------------------------------------------------------------

std::shared_ptr<NRDataSmpTopic> smpTopicFromWire(const brisel::SmpTopic& w) {
  auto r = std::make_shared<NRDataSmpTopic>();
  r->setTopicId(w.topicId);
  r->setText(stringFromWire(w.text));
  r->setTotalMessage(w.totalMessage);
  // The pictures are converted to records by picInfArrayFromWire first, so the topic record holds
  // no wire structures.
  r->setPicList(picInfArrayFromWire(w.picList));
  return r;
}

RecordList<NRDataSmpTopic> smpTopicArrayFromWire(const std::vector<brisel::SmpTopic>& wire) {
  return arrayFromWire(wire, &smpTopicFromWire);
}

RecordList<NRDataSmpTopic> smpTopicArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::SmpTopic>>(attrs, name, &smpTopicArrayFromWire);
}

// ---- Wall -------------------------------------------------------------------------

std::shared_ptr<NRDataWall> wallFromWire(const brisel::Wall& w) {
  auto r = std::make_shared<NRDataWall>();
  r->setWallId(w.wallId);
  r->setLatitude(w.latitude);
  r->setLongitude(w.longitude);
  // The record's field is wider than the wire's 32 bits, and a negative altitude must survive the
  // widening: -5 stays -5.
  r->setAltitude(w.altitude);  // sign-extended
  r->setRadius(w.radius);
  r->setWidth(w.width);
  r->setLength(w.length);
  r->setTopicId(w.topicId);
  r->setTopicText(stringFromWire(w.topicText));
  r->setRegionId(stringFromWire(w.regionId));
  r->setMsgCount(w.msgCount);
  r->setWallName(stringFromWire(w.wallName));
  r->setWallDesc(stringFromWire(w.wallDesc));
  // imageUrl, visitedCount, type and hot travel one way: they are read here, but wallToWire does
  // not copy them.
  r->setImageUrl(stringFromWire(w.imageUrl));
  r->setVisitedCount(w.visitedCount);
  r->setType(w.type);
  r->setAddress(stringFromWire(w.address));
  r->setHot(w.hot);
  // intTag18 is not used.
  return r;
}

RecordList<NRDataWall> wallArrayFromWire(const std::vector<brisel::Wall>& wire) {
  return arrayFromWire(wire, &wallFromWire);
}

std::shared_ptr<NRDataWall> wallFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::Wall>(attrs, name, &wallFromWire);
}

// A wall list has its own type name in the bundle, so wallFromAttr cannot stand in for this call.
RecordList<NRDataWall> wallArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::Wall>>(attrs, name, &wallArrayFromWire);
}

// ---- PoiInfo ----------------------------------------------------------------------

std::shared_ptr<NRDataPoiInfo> poiInfoFromWire(const brisel::PoiInfo& w) {
  // These ten fields are the same ten that poiInfoToWire writes, so a field added on one side
  // needs its counterpart there.
  auto r = std::make_shared<NRDataPoiInfo>();
  r->setPoiId(w.poiId);
  r->setName(stringFromWire(w.name));
  r->setType(w.type);  // sign-extended
  r->setTypeName(stringFromWire(w.typeName));
  r->setAddress(stringFromWire(w.address));
  r->setDistrictCode(w.districtCode);
  r->setLat(w.lat);
  r->setLon(w.lon);
  r->setDistance(w.distance);
  r->setHotValue(w.hotValue);
  return r;
}

RecordList<NRDataPoiInfo> poiInfoArrayFromWire(const std::vector<brisel::PoiInfo>& wire) {
  return arrayFromWire(wire, &poiInfoFromWire);
}

std::shared_ptr<NRDataPoiInfo> poiInfoFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::PoiInfo>(attrs, name, &poiInfoFromWire);
}

RecordList<NRDataPoiInfo> poiInfoArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::PoiInfo>>(attrs, name, &poiInfoArrayFromWire);
}

}  // namespace qor
