// What the sample service reads of a posted command before it deciphers the
// body: the session its envelope names (which account a lane serves) and
// the head of an upload's body (the attributes ahead of the picture and the
// picture's length, from the first blocks alone).
//
// Input: byte 0 even: the posted HTTP body as it comes (a command packet);
// byte 0 odd: byte 1 bounds the head that may be deciphered (in steps of
// 16 bytes), the rest is the plain body of an upload, enciphered and posted
// with a session the way a client posts it.
// Both looks must agree with the whole decode: a session read in place is
// the envelope's "sid"; a head read gives the body's attributes ahead of
// "picData", and the length of "picData" itself, whenever the whole body
// deciphers and decodes; so does the same read with the picture anywhere in
// the body's map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "loopback/command_server.h"
#include "loopback/http_server.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"

namespace {

using nrfuzz::check;

nrloop::HttpRequestRecord postOf(std::string body) {
  nrloop::HttpRequestRecord http;
  http.method = "POST";
  http.target = "/brisel_microblog/api";
  http.version = "HTTP/1.1";
  http.body = std::move(body);
  return http;
}

std::string packetOf(const std::vector<std::uint8_t>& plain, const std::string& sid) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = "uploadPic";
  nrloop::CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  envelope.set("sid", sid);
  envelope.set("brisel", CCrypt().encrypt(plain));
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

void sessionAgrees(const nrloop::HttpRequestRecord& http, const nrloop::CommandRecord& record) {
  const std::string inPlace = nrloop::CommandServer::sessionOf(http);
  if (!record.decoded) return;
  const std::string whole = record.envelope.string("sid").value_or("");
  check(inPlace == whole, "the session read in place is not the envelope's");
}

void headAgrees(const nrloop::CommandRecord& record, std::size_t maxAhead) {
  const auto ahead = nrloop::CommandServer::bodyAhead(record, "picData", maxAhead);
  if (!ahead || !record.body) return;
  const auto& body = record.body->map();
  const auto picture = record.body->bytes("picData");
  check(picture.has_value(), "a head names a picture the body does not hold");
  check(picture->size() == ahead->length, "the head's picture length is not the body's");
  check(ahead->before.map().size() + 1 == body.size(), "the head holds other attributes than the body");
  for (const auto& [name, value] : ahead->before.map()) {
    const auto it = body.find(name);
    check(name != "picData" && it != body.end() && it->second == value,
          "an attribute ahead of the picture is not the body's");
  }
}

// The same for the array read wherever it lies in the map: what is ahead is
// the body's, the length is its array's, and a body said to have no array
// has none; no array is longer than the body's length read from its head.
void aroundAgrees(const nrloop::CommandRecord& record, std::size_t maxAhead) {
  const auto around = nrloop::CommandServer::bodyAround(record, "picData", maxAhead);
  if (!around || !record.body) return;
  const auto& body = record.body->map();
  const auto picture = record.body->bytes("picData");
  if (!around->present) {
    check(!picture.has_value() && body.count("picData") == 0, "a body said to have no picture holds one");
    check(around->before.map().size() == body.size(), "a whole map read is not the body's");
  } else {
    check(picture.has_value(), "the array read around names a picture the body does not hold");
    check(picture->size() == around->length, "the length read around is not the body's picture's");
    check(around->before.map().size() + 1 <= body.size(), "more attributes ahead than the body holds");
    if (const auto whole = nrloop::CommandServer::bodyLength(record))
      check(around->length <= *whole, "a picture longer than the body's length");
  }
  for (const auto& [name, value] : around->before.map()) {
    const auto it = body.find(name);
    check(name != "picData" && it != body.end() && it->second == value,
          "an attribute read around the picture is not the body's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool fixed = (nrfuzz::fixRandomBytes(), true);
  (void)fixed;
  if (size == 0) return 0;
  const std::uint8_t mode = nrfuzz::takeByte(data, size);
  if (!(mode & 1)) {
    const auto http = postOf(std::string(reinterpret_cast<const char*>(data), size));
    const auto record = nrloop::CommandServer::decode(http);
    sessionAgrees(http, record);
    headAgrees(record, 64 * 1024);
    aroundAgrees(record, 64 * 1024);
    return 0;
  }
  if (size == 0) return 0;
  const std::size_t maxAhead = std::size_t{nrfuzz::takeByte(data, size)} * 16;
  const std::vector<std::uint8_t> plain(data, data + size);
  const auto http = postOf(packetOf(plain, "0123456789abcdef0123456789abcdef"));
  const auto record = nrloop::CommandServer::decode(http);
  check(record.decoded, "a packet written by the client's own encoder does not decode");
  check(nrloop::CommandServer::sessionOf(http) == "0123456789abcdef0123456789abcdef",
        "the session of a well-formed packet is not read in place");
  headAgrees(record, maxAhead);
  aroundAgrees(record, maxAhead);
  return 0;
}
