// The command coder's entry points: conversion selected by the schema type
// word of an answer or request parameter.

#include <algorithm>
#include <array>

#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "wire/AttrBundle.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

namespace qor {

namespace {

using pf::core::Value;
using Reader = Value (*)(AttrBundle&, const std::string&);

// A null record becomes a null Value rather than a Value wrapping a null pointer, so that callers
// can test isNull().
template <class R>
Value objectValue(std::shared_ptr<R> record) {
  return record ? Value(std::move(record)) : Value();
}

// Keeps a null list apart from an empty one. A gpsInfolist attribute with no elements gives a null
// list and so a null Value, while one with two 0/0 positions gives a list from which both were
// dropped, and so an empty array.
template <class R>
Value listValue(const RecordList<R>& list) {
  if (!list) return Value();
  pf::core::Array array;
  array.reserve(list->size());
  // Copies the shared pointer, not the record: the array and the list refer to the same objects.
  for (const auto& record : *list) array.emplace_back(record);
  return Value(std::move(array));
}

// The converter is a template argument, so each instantiation is a plain function with the Reader
// signature and its address can sit in a constexpr table. The record type follows from the
// converter's return type.
template <auto FromAttr>
Value readObject(AttrBundle& attrs, const std::string& name) {
  return objectValue(FromAttr(attrs, name));
}

// The list counterpart of readObject; the element type is deduced from the converter's RecordList.
template <auto ArrayFromAttr>
Value readList(AttrBundle& attrs, const std::string& name) {
  return listValue(ArrayFromAttr(attrs, name));
}

// The four scalar readers wrap whatever the converter returns and have no null branch, unlike the
// text, list and object readers below.
Value readInt32(AttrBundle& attrs, const std::string& name) { return Value(int32FromAttr(attrs, name)); }
Value readByte(AttrBundle& attrs, const std::string& name) { return Value(charFromAttr(attrs, name)); }
Value readBool(AttrBundle& attrs, const std::string& name) { return Value(boolFromAttr(attrs, name)); }
Value readInt64(AttrBundle& attrs, const std::string& name) { return Value(int64FromAttr(attrs, name)); }

// A disengaged optional becomes a null Value. An engaged one is moved into the Value, even if its
// text is empty.
Value readString(AttrBundle& attrs, const std::string& name) {
  NROptString text = stringFromAttr(attrs, name);
  return text ? Value(std::move(*text)) : Value();
}

// A null list gives a null Value. Otherwise the elements are copied into a new array in the same
// order.
Value readStringList(AttrBundle& attrs, const std::string& name) {
  NRStringList list = stringArrayFromAttr(attrs, name);
  if (!list) return Value();
  return Value(pf::core::Array(list->begin(), list->end()));
}

// Same shape as readStringList, with each number becoming one array element.
Value readInt32List(AttrBundle& attrs, const std::string& name) {
  NRList<std::int32_t> list = int32ArrayFromAttr(attrs, name);
  if (!list) return Value();
  return Value(pf::core::Array(list->begin(), list->end()));
}

// Missing data is a null Value; present data is moved out of the local optional, not copied.
Value readData(AttrBundle& attrs, const std::string& name) {
  NROptBytes data = dataFromAttr(attrs, name);
  return data ? Value(std::move(*data)) : Value();
}

// The dictionary is moved as a whole, so its values keep the form stringMapFromAttr gave them.
Value readMap(AttrBundle& attrs, const std::string& name) {
  std::optional<pf::core::Dictionary> map = stringMapFromAttr(attrs, name);
  return map ? Value(std::move(*map)) : Value();
}

// One row of the reader table. Lookup compares whole names with case and takes the first match, so
// a second row with the same name would never be reached. Two spellings may share a reader, as
// "int64" and "long" do.
struct ReaderEntry {
  // A view of a string literal, which lives as long as the program, so the row owns nothing.
  std::string_view type;
  Reader read;
};

// Answer parameter types, letter for letter.
constexpr std::array kReaders = {
    ReaderEntry{"int", &readInt32},
    ReaderEntry{"byte", &readByte},
    ReaderEntry{"bool", &readBool},
    ReaderEntry{"int64", &readInt64},
    ReaderEntry{"long", &readInt64},
    ReaderEntry{"string", &readString},
    ReaderEntry{"String", &readString},
    ReaderEntry{"stringlist", &readStringList},
    ReaderEntry{"intlist", &readInt32List},
    ReaderEntry{"buffer", &readData},
    ReaderEntry{"map", &readMap},
    ReaderEntry{"msg", &readObject<&msgFromAttr>},
    ReaderEntry{"msglist", &readList<&msgArrayFromAttr>},
    ReaderEntry{"simpleAccount", &readObject<&simpleAccountFromAttr>},
    ReaderEntry{"simpleAccountlist", &readList<&simpleAccountArrayFromAttr>},
    ReaderEntry{"account", &readObject<&accountFromAttr>},
    ReaderEntry{"privateMsglist", &readList<&privateMsgArrayFromAttr>},
    ReaderEntry{"privateUserlist", &readList<&privateUserArrayFromAttr>},
    ReaderEntry{"topic", &readObject<&topicFromAttr>},
    ReaderEntry{"topiclist", &readList<&topicArrayFromAttr>},
    ReaderEntry{"wall", &readObject<&wallFromAttr>},
    ReaderEntry{"walllist", &readList<&wallArrayFromAttr>},
    ReaderEntry{"GpsInf", &readObject<&gpsInfFromAttr>},
    ReaderEntry{"gpsInfolist", &readList<&gpsInfArrayFromAttr>},
    ReaderEntry{"poiInfo", &readObject<&poiInfoFromAttr>},
    ReaderEntry{"poiInfolist", &readList<&poiInfoArrayFromAttr>},
    ReaderEntry{"bannerInfo", &readObject<&bannerInfoFromAttr>},
    ReaderEntry{"bannerInfolist", &readList<&bannerInfoArrayFromAttr>},
    ReaderEntry{"channellist", &readList<&channelArrayFromAttr>},
    ReaderEntry{"groupInf", &readObject<&groupInfFromAttr>},
    ReaderEntry{"groupInflist", &readList<&groupInfArrayFromAttr>},
    ReaderEntry{"keptRecordInf", &readObject<&keptRecordInfFromAttr>},
    ReaderEntry{"keptRecordInflist", &readList<&keptRecordInfArrayFromAttr>},
    ReaderEntry{"WQSmpInfList", &readList<&wqSmpInfArrayFromAttr>},
    ReaderEntry{"WQDtlList", &readList<&wqDtlArrayFromAttr>},
    ReaderEntry{"SmpTopicList", &readList<&smpTopicArrayFromAttr>},
    ReaderEntry{"SmpMsgList", &readList<&smpMsgArrayFromAttr>},
    ReaderEntry{"SmpAccList", &readList<&smpAccArrayFromAttr>},
    ReaderEntry{"splashScreenInfo", &readObject<&splashScreenInfoFromAttr>},
    ReaderEntry{"splashScreenInfolist", &readList<&splashScreenInfoArrayFromAttr>},
    ReaderEntry{"vylCfgInfo", &readObject<&vylCfgInfoFromAttr>},
    ReaderEntry{"vylCfgInfolist", &readList<&vylCfgInfoArrayFromAttr>},
    ReaderEntry{"vylStatInfo", &readObject<&vylStatInfoFromAttr>},
    ReaderEntry{"vylStatInfolist", &readList<&vylStatInfoArrayFromAttr>},
};

using Writer = int (*)(AttrBundle&, const std::string&, const Value&);

// Writes one record type. R is the record class the Value must hold and ToWire the function that
// builds its wire structure; both are fixed at compile time so that the function fits the Writer
// signature.
template <class R, auto ToWire>
int writeRecord(AttrBundle& attrs, const std::string& name, const Value& value) {
  auto record = value.objectAs<R>();
  // A Value that does not yield an R is rejected before anything is put, so attrs is unchanged on
  // this path.
  if (!record) return kConvertWrongValue;
  attrs.put(name, ToWire(*record));
  return kConvertOk;
}

// One row of the writer table, which covers only parameters that carry a structure. A plain type
// such as "int" has no row here, although the reader table has one.
struct WriterEntry {
  std::string_view type;
  Writer write;
};

// Request parameter types that carry a structure.
constexpr std::array kWriters = {
    WriterEntry{"GpsInf", &writeRecord<NRDataGpsInfo, &gpsInfToWire>},
    WriterEntry{"ShareInfo", &writeRecord<NRDataShareInfo, &shareInfoToWire>},
    WriterEntry{"UpdateInfo", &writeRecord<NRDataUpdateInfo, &updateInfoToWire>},
    WriterEntry{"vylStatInfo", &writeRecord<NRDataVylStatInfo, &vylStatInfoToWire>},
};

// A linear search that returns the table's own end iterator when nothing matches. The table is
// taken by reference, because a copy would leave the caller with an iterator into a destroyed
// array.
template <class Table>
auto findType(const Table& table, std::string_view type) {
  return std::find_if(table.begin(), table.end(), [type](const auto& e) { return e.type == type; });
}

}  // namespace

// Returns kConvertOk whenever the type is known, even if the attribute is missing; an object or
// list type then leaves out null. Callers therefore need to test out as well as the result code.
int valueFromAttr(std::string_view schemaType, AttrBundle& attrs, const std::string& name, Value& out) {
  // Cleared before the lookup, so an unknown type, or a reader that throws, leaves a null Value
  // here and not the caller's earlier one.
  out = Value();
  const auto entry = findType(kReaders, schemaType);
  if (entry == kReaders.end()) return kConvertUnknownType;
  out = entry->read(attrs, name);
  return kConvertOk;
}

// The checks run in a fixed order. "int" with a null value gives kConvertUnknownType, "GpsInf"
// with a null value gives kConvertNothingToPut, and "GpsInf" with a different record type gives
// kConvertWrongValue.
int putRecordAttr(std::string_view schemaType, AttrBundle& attrs, const std::string& name, const Value& value) {
  const auto entry = findType(kWriters, schemaType);
  if (entry == kWriters.end()) return kConvertUnknownType;
  // Tested before the writer is called, so that a null value is reported separately from one of
  // the wrong type.
  if (value.isNull()) return kConvertNothingToPut;
  return entry->write(attrs, name, value);
}

}  // namespace qor
