// Feeds arbitrary bytes to the packet decoder, the attribute map reader and
// the structure readers. The first byte picks the entry point. Every failure
// must be an exception of the wire layer; an attribute map that decodes must
// encode and decode again to the same map.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "FuzzSupport.h"
#include "wire/AttrBundle.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/Brisel.h"
#include "wire/BundlePacket.h"

namespace {

// Reads one attribute as a T and drops the value; only the way a read fails matters. A
// std::runtime_error counts as a proper refusal, while anything else thrown escapes and ends the
// run.
template <class T>
void tryGet(qor::AttrBundle& bundle, const std::string& name) {
  try {
    T value{};
    bundle.get(name, value);
  } catch (const std::runtime_error&) {
  }
}

void decodePacket(const std::uint8_t* data, std::size_t size) {
  qor::BundlePacket packet;
  try {
    packet.decode(data, size);
  } catch (const std::runtime_error&) {
    return;
  }
  qor::AttrBundle& attrs = packet.attrs();
  // The names are copied out first because get() receives the bundle by non-const reference, so
  // the loop below does not depend on the map staying unchanged. Each name is then read as every
  // type listed, whatever type it was filed under.
  std::vector<std::string> names;
  for (const auto& entry : attrs.attributes()) names.push_back(entry.first);
  for (const auto& name : names) {
    tryGet<std::int32_t>(attrs, name);
    tryGet<bool>(attrs, name);
    tryGet<std::int64_t>(attrs, name);
    tryGet<std::string>(attrs, name);
    tryGet<qor::Bytes>(attrs, name);
    tryGet<qor::StringMap>(attrs, name);
    tryGet<std::vector<std::int32_t>>(attrs, name);
    tryGet<std::vector<std::string>>(attrs, name);
    tryGet<brisel::Account>(attrs, name);
    tryGet<brisel::Msg>(attrs, name);
    tryGet<std::vector<brisel::Msg>>(attrs, name);
    tryGet<std::vector<brisel::PrivateMsg>>(attrs, name);
    tryGet<std::vector<brisel::PrivateUser>>(attrs, name);
    tryGet<std::vector<brisel::SmpTopic>>(attrs, name);
    tryGet<std::vector<brisel::WQDtl>>(attrs, name);
    tryGet<std::vector<brisel::VylStatInfo>>(attrs, name);
  }
}

// Only the first read may refuse its input. Writing the map and reading it back happen outside the
// try, so an exception there ends the run.
void attrMapRoundTrip(const std::uint8_t* data, std::size_t size) {
  qor::BixInputStream in(data, static_cast<std::uint32_t>(size));
  qor::AttrMap map;
  try {
    in.readAttrMap(map, 0, true);
  } catch (const qor::BixDecodeException&) {
    return;
  }
  qor::BixOutputStream out;
  out.writeAttrMap(map, 0);
  qor::BixInputStream again(out.data(), static_cast<std::uint32_t>(out.length()));
  qor::AttrMap back;
  again.readAttrMap(back, 0, true);  // must not throw
  // The maps are compared, not the bytes, so input that spells the same map differently still
  // passes.
  if (back != map) __builtin_trap();
}

// The stream is shared and not rewound, so each read starts from the state the one before left,
// even after a failure.
template <class T>
void readEach(qor::BixInputStream& in, std::uint8_t tag) {
  try {
    T value;
    in.readStruct(value, tag, false);
  } catch (const qor::BixDecodeException&) {
  }
}

// Tags are asked for in rising order, 0 to 9, on one stream.
void readStructures(const std::uint8_t* data, std::size_t size) {
  qor::BixInputStream in(data, static_cast<std::uint32_t>(size));
  try {
    std::vector<brisel::Msg> messages;
    in.readList(messages, 0, false);
  } catch (const qor::BixDecodeException&) {
  }
  readEach<brisel::PrivateMsg>(in, 1);
  readEach<brisel::SmpMsg>(in, 2);
  readEach<brisel::Account>(in, 3);
  readEach<brisel::PrivateUser>(in, 4);
  readEach<brisel::SmpTopic>(in, 5);
  readEach<brisel::Wall>(in, 6);
  readEach<brisel::WQDtl>(in, 7);
  readEach<brisel::VylStatInfo>(in, 8);
  readEach<brisel::Channel>(in, 9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // For example, a first byte of 5 gives 5 % 3 = 2, which runs readStructures.
  const std::uint8_t mode = nrfuzz::takeByte(data, size) % 3;
  // The stream readers get the size cast to 32 bits; without this check 0x100000001 bytes would be
  // passed as 1.
  if (size > 0xFFFFFFFFu) return 0;
  switch (mode) {
    case 0: decodePacket(data, size); break;
    case 1: attrMapRoundTrip(data, size); break;
    default: readStructures(data, size); break;
  }
  return 0;
}
