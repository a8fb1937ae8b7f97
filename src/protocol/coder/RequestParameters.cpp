// Request parameters as named attributes of the command body.

#include "coder/RequestParameters.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/AppRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/PlaceTopicListRecords.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "wire/AttrBundle.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

namespace nr_coder {

namespace {

using pf::core::Value;
using Writer = int (*)(const std::string& name, const Value& value, qor::AttrBundle& attrs);

// A number read as the platform's number objects read it: its 32-bit integer
// value, its 64-bit value, its unsigned 8-bit value.
std::int32_t intValue(const Value& v) { return static_cast<std::int32_t>(v.toInt64()); }
// Keeps the low 8 bits, so 300 is read as 44.
std::uint8_t unsignedCharValue(const Value& v) { return static_cast<std::uint8_t>(v.toUInt64()); }

// The unset test runs on the narrowed value, so a 64-bit number whose low 32 bits equal
// kNRUnsetInt is left out as well. Leaving it out still returns kNRCodingOk.
int writeInt(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  const std::int32_t n = intValue(v);
  if (n != kNRUnsetInt) attrs.put(name, n);
  return kNRCodingOk;
}

int writeShort(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  const std::int32_t n = intValue(v);
  // The unset test above looks at 32 bits, before this cut, so a number that would match the
  // marker only after narrowing is still written. 65537 goes out as 1.
  if (n != kNRUnsetInt) attrs.put(name, static_cast<std::int16_t>(n));  // the low 16 bits
  return kNRCodingOk;
}

// Serves both "int64" and "long". The marker is compared at full width, with no narrowing first.
int writeInt64(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  const std::int64_t n = v.toInt64();
  if (n != kNRUnsetInt64) attrs.put(name, n);
  return kNRCodingOk;
}

int writeString(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  const std::string* text = v.string();
  // Only a value that is no text fails here; an empty text is written as an empty attribute.
  if (!text) return kNRCodingBadParameter;
  attrs.put(name, *text);
  return kNRCodingOk;
}

int writeBuffer(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  const pf::core::Bytes* data = v.data();
  if (!data) return kNRCodingBadParameter;
  attrs.put(name, *data);
  return kNRCodingOk;
}

int writeByte(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  // The marker is compared with the unsigned value, before the cast to the signed wire byte. The
  // cast keeps the eight bits: 200 is put as -56.
  const std::uint8_t n = unsignedCharValue(v);
  if (n != kNRUnsetByte) attrs.put(name, static_cast<std::int8_t>(n));
  return kNRCodingOk;
}

int writeMap(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  const pf::core::Dictionary* dictionary = v.dictionary();
  if (!dictionary) return kNRCodingBadParameter;
  // Entries are gathered in a local map first, so a bad entry halfway through returns with attrs
  // untouched. An empty dictionary still writes an empty map, unlike an empty list in
  // writeLongList.
  qor::StringMap map;
  for (const auto& [key, entry] : *dictionary) {
    const std::string* text = entry.string();
    if (!text) return kNRCodingBadParameter;  // the values must be texts
    map.emplace(key, *text);
  }
  attrs.put(name, map);
  return kNRCodingOk;
}

int writeLongList(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  const pf::core::Array* array = v.array();
  if (!array) return kNRCodingBadParameter;
  // An empty list leaves the attribute out and counts as success.
  if (array->empty()) return kNRCodingOk;
  // Filled completely before the put: for {5, "x"} the second element fails and the 5 is not
  // written either.
  std::vector<std::int64_t> ids;
  ids.reserve(array->size());
  for (const Value& element : *array) {
    if (!element.isNumber()) return kNRCodingBadParameter;
    ids.push_back(element.toInt64());
  }
  attrs.put(name, ids);
  return kNRCodingOk;
}

// The converter is a template argument, not a call argument, so each instantiation has the plain
// Writer signature and can stand in the table. A value that does not hold a Record is a bad
// parameter.
template <class Record, auto ToWire>
int writeStructure(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  const auto record = v.objectAs<Record>();
  if (!record) return kNRCodingBadParameter;
  attrs.put(name, ToWire(*record));
  return kNRCodingOk;
}

// One row of a type table. Words are matched whole and with case, which is why "string" and
// "String" each need a row.
struct BodyType {
  std::string_view word;
  Writer write;
};

// The body's type words, in the order the coder compares them.
constexpr std::array kBodyTypes = {
    BodyType{"int", &writeInt},
    BodyType{"short", &writeShort},
    BodyType{"int64", &writeInt64},
    BodyType{"long", &writeInt64},
    BodyType{"string", &writeString},
    BodyType{"String", &writeString},
    BodyType{"buffer", &writeBuffer},
    BodyType{"byte", &writeByte},
    BodyType{"map", &writeMap},
    BodyType{"GpsInf", &writeStructure<NRDataGpsInfo, &qor::gpsInfToWire>},
    BodyType{"ShareInfo", &writeStructure<NRDataShareInfo, &qor::shareInfoToWire>},
    BodyType{"wall", &writeStructure<NRDataWall, &qor::wallToWire>},
    BodyType{"channel", &writeStructure<NRDataChannel, &qor::channelToWire>},
    BodyType{"longList", &writeLongList},
    BodyType{"poiInfo", &writeStructure<NRDataPoiInfo, &qor::poiInfoToWire>},
    BodyType{"bannerInfo", &writeStructure<NRDataBannerInfo, &qor::bannerInfoToWire>},
    BodyType{"topic", &writeStructure<NRDataTopic, &qor::topicToWire>},
    BodyType{"UpdateInfo", &writeStructure<NRDataUpdateInfo, &qor::updateInfoToWire>},
    BodyType{"splashScreenInfo", &writeStructure<NRDataSplashScreenInfo, &qor::splashScreenInfoToWire>},
    BodyType{"vylStatInfo", &writeStructure<NRDataVylStatInfo, &qor::vylStatInfoToWire>},
};

// Envelope parameters: four plain types and no unset values.
int writeHeaderInt(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  // There is no marker test here: a value equal to kNRUnsetInt is sent as an ordinary number,
  // where writeInt would drop it.
  attrs.put(name, intValue(v));
  return kNRCodingOk;
}

int writeHeaderInt64(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  attrs.put(name, v.toInt64());
  return kNRCodingOk;
}

int writeHeaderByte(const std::string& name, const Value& v, qor::AttrBundle& attrs) {
  if (!v.isNumber()) return kNRCodingBadParameter;
  attrs.put(name, static_cast<std::int8_t>(unsignedCharValue(v)));
  return kNRCodingOk;
}

// writeString is shared with the body table because it has no unset value to skip. A body word
// without a row here, such as "map", is skipped with success when its parameter is marked for the
// envelope.
constexpr std::array kHeaderTypes = {
    BodyType{"int", &writeHeaderInt},
    BodyType{"int64", &writeHeaderInt64},
    BodyType{"string", &writeString},
    BodyType{"byte", &writeHeaderByte},
};

// Shared lookup for both tables; it is a template because the two arrays differ in length and so
// in type.
template <class Table>
int put(const Table& table, const NRParamDesc& desc, const Value& value, qor::AttrBundle& attrs) {
  // Tested before the type, so a null value succeeds under any type word and the writers need not
  // handle it.
  if (value.isNull()) return kNRCodingOk;
  // A string_view must not be built from a null pointer. A missing type word becomes the empty
  // word, which matches no row and is skipped below.
  const std::string_view word = desc.paraType ? std::string_view(desc.paraType) : std::string_view();
  const auto type = std::find_if(table.begin(), table.end(), [word](const BodyType& t) { return t.word == word; });
  if (type == table.end()) return kNRCodingOk;  // a type this side does not carry
  return type->write(desc.paraName, value, attrs);
}

}  // namespace

// Differs from putHeaderParameter just in the table: an "int" holding kNRUnsetInt is dropped here
// and sent there.
int putBodyParameter(const NRParamDesc& desc, const Value& value, qor::AttrBundle& attrs) {
  return put(kBodyTypes, desc, value, attrs);
}

int putHeaderParameter(const NRParamDesc& desc, const Value& value, qor::AttrBundle& attrs) {
  return put(kHeaderTypes, desc, value, attrs);
}

}  // namespace nr_coder
