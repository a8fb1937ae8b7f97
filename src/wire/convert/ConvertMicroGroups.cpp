// Micro-groups: WQSmpInf and WQDtl.

#include "convert/ConvertForms.h"
#include "foundation/GroupRecords.h"
#include "wire/Converters.h"
#include "wire/MicroGroupStructs.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

// Always returns a record, so a list of these keeps the length and order of the wire list.
std::shared_ptr<NRDataWQSmpInf> wqSmpInfFromWire(const brisel::WQSmpInf& w) {
  auto r = std::make_shared<NRDataWQSmpInf>();
  r->setWqId(w.wqId);
  r->setWqName(stringFromWire(w.wqName));
  r->setWqNewMsgNo(w.wqNewMsgNo);
  r->setWqIconUrl(stringFromWire(w.wqIconUrl));
  // Cast to an unsigned byte modulo 256, in the same way as wqType of the detail record.
  r->setWqType(static_cast<std::uint8_t>(w.wqType));
  return r;
}

// An empty vector becomes null, not an empty list.
RecordList<NRDataWQSmpInf> wqSmpInfArrayFromWire(const std::vector<brisel::WQSmpInf>& wire) {
  return arrayFromWire(wire, &wqSmpInfFromWire);
}

// Decodes all elements before converting the first. Null for a missing attribute as well as for an
// empty list.
RecordList<NRDataWQSmpInf> wqSmpInfArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::WQSmpInf>>(attrs, name, &wqSmpInfArrayFromWire);
}

// Copies every text and both text lists, so the record does not depend on w once this returns.
std::shared_ptr<NRDataWQDtl> wqDtlFromWire(const brisel::WQDtl& w) {
  auto r = std::make_shared<NRDataWQDtl>();
  r->setWqId(w.wqId);
  r->setWqType(static_cast<std::uint8_t>(w.wqType));
  r->setWqName(stringFromWire(w.wqName));
  r->setWqNumber(w.wqNumber);
  r->setWqMsgTotal(w.wqMsgTotal);
  r->setWqIconUrl(stringFromWire(w.wqIconUrl));
  r->setWqIntro(stringFromWire(w.wqIntro));
  r->setWqPublic(stringFromWire(w.wqPublic));
  r->setWqLabelList(stringArrayFromWire(w.wqLabelList));
  // The wire value is wider than the field: 4294967301, which is 2^32 + 5, would be stored as 5.
  r->setWqCreateTime(static_cast<std::int32_t>(w.wqCreateTime));  // the low 32 bits
  r->setWqFounder(stringFromWire(w.wqFounder));
  r->setWqManagerList(stringArrayFromWire(w.wqManagerList));
  return r;
}

// Keeps one record per element, since wqDtlFromWire returns no null.
RecordList<NRDataWQDtl> wqDtlArrayFromWire(const std::vector<brisel::WQDtl>& wire) {
  return arrayFromWire(wire, &wqDtlFromWire);
}

// Holds the decoded vector, with all its texts and lists, until the last record is made.
RecordList<NRDataWQDtl> wqDtlArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::WQDtl>>(attrs, name, &wqDtlArrayFromWire);
}

}  // namespace qor
