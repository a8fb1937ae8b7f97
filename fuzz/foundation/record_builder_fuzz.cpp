// The message record builder over the lists of an answer body: whatever the
// messages, quoted messages, accounts, walls and micro-groups say, building
// their display records and their share texts must not crash, and no record
// is made from nothing.
//
// Input layout: byte 0 picks the builder (timeline messages, short messages,
// private messages); the rest is one wire stream holding its lists under
// tags 0 to 4 (any of them may be missing):
//   timeline  0 list<Msg>, 1 list<Msg> quoted, 2 list<SimpleAccount>,
//             3 list<Wall>, 4 list<WQSmpInf>
//   short     0 list<SmpMsg>, 1 list<SmpMsg> quoted, 2 list<SmpAcc>
//   private   0 list<PrivateMsg>, 1 list<PrivateUser>, 2 list<SimpleAccount>
// The seed corpus holds such streams written from the wire structures'
// own descriptions.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "richtext/RichTextServices.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

namespace {

using nrfuzz::fail;

// The list under `tag`; empty when it is missing or does not decode.
template <class T>
std::vector<T> listAt(const std::uint8_t* data, std::size_t size, std::uint8_t tag) {
  std::vector<T> out;
  qor::BixInputStream in(data, static_cast<std::uint32_t>(size));
  try {
    in.readList(out, tag, false);
  } catch (const qor::BixDecodeException&) {
    out.clear();
  }
  return out;
}

std::size_t count(const auto& list) { return list ? list->size() : 0; }

void checkRecords(const MessageRecordTool::RecordList& records, std::size_t sources) {
  if (count(records) > sources) fail("more records than messages");
  if (!records) return;
  for (const auto& record : *records) {
    if (!record) fail("a null record");
    (void)MessageRecordTool::createContentShareText(*record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (registerRichTextServices(), true);
  (void)ready;
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  const int mode = nrfuzz::takeByte(data, size) % 3;
  using namespace qor;
  switch (mode) {
    case 0: {
      auto messages = msgArrayFromWire(listAt<brisel::Msg>(data, size, 0));
      auto records = MessageRecordTool::buildMessageRecordArrayWith(
          messages, msgArrayFromWire(listAt<brisel::Msg>(data, size, 1)),
          simpleAccountArrayFromWire(listAt<brisel::SimpleAccount>(data, size, 2)),
          wallArrayFromWire(listAt<brisel::Wall>(data, size, 3)),
          wqSmpInfArrayFromWire(listAt<brisel::WQSmpInf>(data, size, 4)));
      checkRecords(records, count(messages));
      break;
    }
    case 1: {
      auto messages = smpMsgArrayFromWire(listAt<brisel::SmpMsg>(data, size, 0));
      auto records = MessageRecordTool::buildSimpleMessageRecordArrayWith(
          messages, smpMsgArrayFromWire(listAt<brisel::SmpMsg>(data, size, 1)),
          smpAccArrayFromWire(listAt<brisel::SmpAcc>(data, size, 2)));
      checkRecords(records, count(messages));
      break;
    }
    default: {
      auto messages = privateMsgArrayFromWire(listAt<brisel::PrivateMsg>(data, size, 0));
      auto records = MessageRecordTool::buildPrivateMessageRecordArrayWith(
          messages, privateUserArrayFromWire(listAt<brisel::PrivateUser>(data, size, 1)),
          simpleAccountArrayFromWire(listAt<brisel::SimpleAccount>(data, size, 2)));
      if (!records) fail("no list for private messages");
      if (records->size() > count(messages)) fail("more records than private messages");
      for (const auto& record : *records) {
        if (!record) fail("a null private record");
      }
      break;
    }
  }
  return 0;
}
