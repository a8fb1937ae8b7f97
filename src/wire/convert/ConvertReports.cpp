// The client's configuration and reports: VylCfgInfo and VylStatInfo.

#include "convert/ConvertForms.h"
#include "foundation/AppRecords.h"
#include "wire/Converters.h"
#include "wire/ReportStructs.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

std::shared_ptr<NRDataVylCfgInfo> vylCfgInfoFromWire(const brisel::VylCfgInfo& w) {
  auto r = std::make_shared<NRDataVylCfgInfo>();
  // type, tryNum and netSwitch become unsigned bytes, so a wire value of -1 reads as 255 in the
  // record.
  r->setType(static_cast<std::uint8_t>(w.type));
  r->setFileSize(w.fileSize);
  r->setTryNum(static_cast<std::uint8_t>(w.tryNum));
  r->setNetSwitch(static_cast<std::uint8_t>(w.netSwitch));
  r->setCallInter(w.callInter);
  // Higher bits are lost: 257 is stored as 1 and 256 as 0, so a non-zero wire value can read as
  // zero.
  r->setReportSwitch(static_cast<std::uint8_t>(w.reportSwitch));  // the low 8 bits
  return r;
}

RecordList<NRDataVylCfgInfo> vylCfgInfoArrayFromWire(const std::vector<brisel::VylCfgInfo>& wire) {
  return arrayFromWire(wire, &vylCfgInfoFromWire);
}

std::shared_ptr<NRDataVylCfgInfo> vylCfgInfoFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::VylCfgInfo>(attrs, name, &vylCfgInfoFromWire);
}

// The list is decoded whole as wire structures first, then turned into records with
// vylCfgInfoFromWire as the element converter.
RecordList<NRDataVylCfgInfo> vylCfgInfoArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::VylCfgInfo>>(attrs, name, &vylCfgInfoArrayFromWire);
}

std::shared_ptr<NRDataVylStatInfo> vylStatInfoFromWire(const brisel::VylStatInfo& w) {
  auto r = std::make_shared<NRDataVylStatInfo>();
  r->setUuid(stringFromWire(w.uuid));
  r->setExceptionType(stringFromWire(w.exceptionType));
  r->setExceptionAddress(stringFromWire(w.exceptionAddress));
  r->setCrashTime(w.crashTime);
  r->setThreadName(stringFromWire(w.threadName));
  // A stack text that is not valid UTF-8 is tried again without its last byte, then without its
  // last two. If that fails too, the record gets no stack text.
  r->setCallStack(stringFromWire(w.callStack));
  r->setCauseBy(stringFromWire(w.causeBy));
  // The events are raw bytes, not text: zero bytes are kept and no UTF-8 check is made. An empty
  // list gives an empty byte value, where an empty text would give none.
  r->setEventList(dataFromWire(w.eventList));
  // osVer and intTag10 are not read into the record.
  r->setProductId(stringFromWire(w.productId));
  return r;
}

RecordList<NRDataVylStatInfo> vylStatInfoArrayFromWire(const std::vector<brisel::VylStatInfo>& wire) {
  return arrayFromWire(wire, &vylStatInfoFromWire);
}

std::shared_ptr<NRDataVylStatInfo> vylStatInfoFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::VylStatInfo>(attrs, name, &vylStatInfoFromWire);
}

RecordList<NRDataVylStatInfo> vylStatInfoArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::VylStatInfo>>(attrs, name, &vylStatInfoArrayFromWire);
}

}  // namespace qor
