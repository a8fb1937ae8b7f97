/*
 * Tests the scripted command server by talking to it over real HTTP, in the role of the client.
 * commandPacket() frames and enciphers a command, post() sends it and waits, and readAnswer()
 * undoes the framing, the cipher and the compression of the reply. The tests then look at both
 * ends: the record the server kept of the command, and the answer that came back. Replies are
 * queued before the post that is to receive them, because the server picks one as each command
 * arrives.
 */
#include <gtest/gtest.h>

#include <thread>

#include "command_server.h"
#include "foundation/NRUtils.h"
#include "pf/net/URLConnection.h"
#include "pf/net/URLRequest.h"
#include "pf/net/URLResponse.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"
#include "wire/MessageStructs.h"

using nrtest::AnswerPacket;
using nrtest::CommandAttrs;
using nrtest::CommandReply;
using nrtest::CommandServer;

namespace {

// Unusual enough to recognise in an answer: normal replies must echo it, and the wrong-id reply
// returns 4243.
constexpr std::int32_t kRequestId = 4242;

// A command packet as the client frames it: envelope attributes, the body
// attributes enciphered under "brisel".
qor::Bytes commandPacket(const std::string& function, const CommandAttrs& body, bool damageCipher = false) {
  qor::BundlePacket packet;
  packet.requestId = kRequestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  qor::Bytes cipher = CCrypt().encrypt(body.encode());
  // Flips one bit in the last byte. The packet around it stays well formed, so just the
  // deciphering fails.
  if (damageCipher) cipher.back() ^= 0x40;
  CommandAttrs envelope;
  // The C++ type of each value selects the type it is filed under, hence the explicit casts. A
  // value set as int16 is not found when read as int32.
  envelope.set("version", std::int32_t{0})
      .set("gzip", true)
      .set("ct", std::int8_t{1})
      .set("Q-UA", "TEST_QUA")
      .set("areacode", std::int16_t{21})
      .set("brisel", cipher);
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return out;
}

// Blocks until the exchange has ended, so a test can look at the server's record of the command
// straight after the call.
pf::net::URLConnection::Result post(const CommandServer& server, const qor::Bytes& body) {
  pf::net::URLRequest request(server.url("/"), 10);
  request.setHTTPMethod("POST");
  request.setValue("test.host", "Host");
  request.setValue("test.host", "x_online_host");
  request.setHTTPBody(body);
  return pf::net::URLConnection::sendSynchronousRequest(request);
}

// An answer as the client reads it.
struct Answer {
  // The announced length, kept apart from the size that arrived so that tests can compare the two.
  std::uint32_t prefix = 0;
  std::size_t size = 0;
  std::int32_t requestId = 0;
  std::string function;
  CommandAttrs envelope;
  std::optional<CommandAttrs> body;  // deciphered and, when compressed, inflated
};

// Tolerates broken answers: each stage that fails returns what was read so far, leaving the body
// empty. With fewer than four bytes the prefix stays 0.
Answer readAnswer(const qor::Bytes& bytes) {
  Answer a;
  a.size = bytes.size();
  if (bytes.size() >= 4)
    a.prefix = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
               bytes[3];
  qor::Bytes framed = bytes;
  if (a.prefix != bytes.size() && bytes.size() >= 4) {  // decode what there is, whatever the prefix says
    // Writes the true size big-endian over the prefix of the copy; 300 bytes would give 00 00 01
    // 2C. Without this, an answer with a wrong prefix could not be decoded to check its other
    // fields, while the struct still reports the prefix as received.
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<std::uint8_t>(bytes.size() >> (24 - 8 * i));
  }
  qor::BundlePacket packet;
  packet.decode(framed.data(), framed.size());
  a.requestId = packet.requestId;
  a.function = packet.funcName;
  a.envelope = CommandAttrs(packet.attrs().attributes());
  auto cipher = a.envelope.bytes("brisel");
  if (!cipher) return a;
  auto plain = CCrypt().decrypt(*cipher);
  if (!plain) return a;
  // An answer without the gzip attribute counts as uncompressed.
  if (a.envelope.boolean("gzip").value_or(false)) {
    plain = NRUtils::uncompressBytes(plain->data(), plain->size(), nullptr);
    if (!plain) return a;
  }
  qor::AttrBundle body;
  body.decodeBody(plain->data(), plain->size());
  a.body = CommandAttrs(body.attributes());
  return a;
}

}  // namespace

// Covers the whole way in: HTTP headers, packet fields, envelope, and a body with a 64-bit number,
// a UTF-8 text and a structure. The body names are expected sorted, not in the order they were
// set.
TEST(CommandServerTest, DecodesAndRecordsAPostedCommand) {
  CommandServer server;
  server.enqueue(CommandReply::answer());
  brisel::GpsInf gps;
  gps.longitude = 116400000;
  gps.latitude = 39900000;
  gps.mchtName = "place";
  CommandAttrs body;
  body.set("msgId", std::int64_t{1234567890123}).set("text", "\xe4\xbd\xa0\xe5\xa5\xbd").set("gps", gps);

  auto result = post(server, commandPacket("getMsgInfo", body));
  ASSERT_FALSE(result.error);
  ASSERT_EQ(server.commandCount(), 1u);
  const auto record = server.commands()[0];
  EXPECT_EQ(record.http.method, "POST");
  EXPECT_EQ(record.http.header("x_online_host"), "test.host");
  EXPECT_EQ(record.http.header("Host"), "test.host");
  ASSERT_TRUE(record.decoded) << record.error;
  EXPECT_EQ(record.version, 2);
  EXPECT_EQ(record.requestId, kRequestId);
  EXPECT_EQ(record.servantName, "DivezOderUzadez");
  EXPECT_EQ(record.functionName, "getMsgInfo");
  EXPECT_EQ(record.envelope.int32("version"), 0);
  EXPECT_EQ(record.envelope.boolean("gzip"), true);
  EXPECT_EQ(record.envelope.int8("ct"), 1);
  EXPECT_EQ(record.envelope.string("Q-UA"), "TEST_QUA");
  EXPECT_EQ(record.envelope.int16("areacode"), 21);
  EXPECT_EQ(record.envelope.int32("areacode"), std::nullopt);  // filed as a short only
  ASSERT_TRUE(record.body) << record.error;
  EXPECT_EQ(record.body->names(), (std::vector<std::string>{"gps", "msgId", "text"}));
  EXPECT_EQ(record.body->int64("msgId"), 1234567890123);
  EXPECT_EQ(record.body->string("text"), "\xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_EQ(record.body->structure<brisel::GpsInf>("gps"), gps);
}

// Separates two levels of failure. Bytes that are no packet leave the record undecoded; a packet
// whose body is missing or unreadable still counts as decoded. In all three cases the body is
// empty and an error text is present.
TEST(CommandServerTest, RecordsWhatItCannotDecode) {
  struct Case {
    std::string name;
    qor::Bytes body;
    bool decoded;
  };
  qor::Bytes tampered = commandPacket("getHotMsg", CommandAttrs().set("page", std::int32_t{1}), true);
  qor::Bytes noBody;
  {
    qor::BundlePacket packet;
    packet.requestId = 1;
    packet.servantName = "DivezOderUzadez";
    packet.funcName = "getHotMsg";
    packet.encode(noBody);
  }
  const Case cases[] = {
      {"not a packet", {1, 2, 3}, false},
      {"no body", noBody, true},
      {"body does not decipher", tampered, true},
  };
  CommandServer server;
  server.setHandler([](const nrtest::CommandRecord&) { return CommandReply::httpError(400); });
  for (const auto& c : cases) {
    auto result = post(server, c.body);
    ASSERT_TRUE(result.response) << c.name;
    EXPECT_EQ(result.response->statusCode, 400) << c.name;
    // The post has returned by now, so the last record belongs to this case.
    const auto record = server.commands().back();
    EXPECT_EQ(record.decoded, c.decoded) << c.name;
    EXPECT_FALSE(record.body) << c.name;
    EXPECT_FALSE(record.error.empty()) << c.name;
  }
}

TEST(CommandServerTest, AnswersScriptedPackets) {
  CommandServer server;
  // A long run of one letter compresses well, so the enciphered body must end up shorter than the
  // text itself.
  const std::string text(3000, 'x');
  AnswerPacket compressed;
  compressed.ret(203).body().set("text", text).set("ids", std::vector<std::int64_t>{7, 8});
  compressed.envelope().set("areacode", std::int16_t{5});
  compressed.compressed();
  server.enqueue(CommandReply::answer(compressed));
  server.enqueue(CommandReply::answer(AnswerPacket().iRet(3).withoutBody()));
  server.enqueue(CommandReply::answer(AnswerPacket().ret(1).errorstring("bad")));

  const auto request = commandPacket("getHotMsg", CommandAttrs());
  auto first = post(server, request);
  ASSERT_FALSE(first.error);
  Answer a = readAnswer(first.data);
  EXPECT_EQ(a.prefix, a.size);
  EXPECT_EQ(a.requestId, kRequestId);
  EXPECT_EQ(a.function, "getHotMsg");
  EXPECT_EQ(a.envelope.int32("iRet"), 0);
  EXPECT_EQ(a.envelope.int16("areacode"), 5);
  EXPECT_EQ(a.envelope.boolean("gzip"), true);
  ASSERT_TRUE(a.body);
  // oLength gives the size before compression: encoding the inflated body again must yield that
  // many bytes.
  EXPECT_EQ(a.envelope.int32("oLength"), static_cast<std::int32_t>(a.body->encode().size()));
  EXPECT_LT(a.envelope.bytes("brisel")->size(), text.size());  // it was compressed
  EXPECT_EQ(a.body->int32("ret"), 203);
  EXPECT_EQ(a.body->string("text"), text);

  Answer b = readAnswer(post(server, request).data);
  EXPECT_EQ(b.envelope.int32("iRet"), 3);
  EXPECT_FALSE(b.envelope.has("brisel"));

  Answer c = readAnswer(post(server, request).data);
  // An uncompressed answer omits the attribute entirely instead of sending it as false.
  EXPECT_FALSE(c.envelope.has("gzip"));
  ASSERT_TRUE(c.body);
  EXPECT_EQ(c.body->int32("ret"), 1);
  EXPECT_EQ(c.body->string("errorstring"), "bad");
}

// Each source of replies returns a different number, so the result shows who answered: the queue
// first, then the handler for that command, then the general handler. A server with none of them
// answers 404.
TEST(CommandServerTest, RoutesByCommandAfterTheQueue) {
  CommandServer server;
  server.setCommandHandler("getHotMsg", [](const nrtest::CommandRecord& r) {
    return CommandReply::answer(AnswerPacket().ret(10));
  });
  server.setHandler([](const nrtest::CommandRecord&) { return CommandReply::answer(AnswerPacket().ret(20)); });
  server.enqueue(CommandReply::answer(AnswerPacket().ret(30)));

  // Gives -1 if the answer has no readable body or no "ret", which cannot be confused with the
  // scripted values.
  auto ret = [&](const char* function) {
    auto answer = readAnswer(post(server, commandPacket(function, CommandAttrs())).data);
    return answer.body ? answer.body->int32("ret").value_or(-1) : -1;
  };
  // Uses up the single queued reply, so the next identical command falls through to its own
  // handler.
  EXPECT_EQ(ret("getHotMsg"), 30);
  EXPECT_EQ(ret("getHotMsg"), 10);
  EXPECT_EQ(ret("getAccount"), 20);

  CommandServer bare;
  auto result = post(bare, commandPacket("getHotMsg", CommandAttrs()));
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->statusCode, 404);
}

TEST(CommandServerTest, MisbehavesAsScripted) {
  CommandServer server;
  const auto request = commandPacket("getHotMsg", CommandAttrs());
  nrtest::HttpRequestRecord http;
  http.body.assign(request.begin(), request.end());
  // The size of an undisturbed answer to this request, worked out without the network. The blocks
  // below measure the spoiled answers against it.
  const std::size_t full = AnswerPacket().encode(CommandServer::decode(http)).size();

  {  // wrong request id
    server.enqueue(CommandReply::wrongRequestId());
    Answer a = readAnswer(post(server, request).data);
    EXPECT_EQ(a.requestId, kRequestId + 1);
    EXPECT_EQ(a.prefix, a.size);
  }
  {  // wrong length prefix
    server.enqueue(CommandReply::wrongLengthPrefix(AnswerPacket(), 1));
    Answer a = readAnswer(post(server, request).data);
    EXPECT_EQ(a.size, full);
    EXPECT_EQ(a.prefix, full + 1);
    EXPECT_EQ(a.requestId, kRequestId);
  }
  {  // short body: the whole answer announced, ten bytes sent
    server.enqueue(CommandReply::shortBody(AnswerPacket(), 10));
    auto result = post(server, request);
    // Either outcome is accepted for a connection that ends early: an error, or the ten bytes that
    // arrived.
    EXPECT_TRUE(result.error || result.data.size() == 10);
    EXPECT_LE(result.data.size(), 10u);
    if (result.response) {
      EXPECT_EQ(result.response->expectedContentLength, static_cast<std::int64_t>(full));
    }
  }
  {  // oversized body: more bytes than announced; the client keeps the announced ones
    server.enqueue(CommandReply::oversizedBody(AnswerPacket(), 16));
    auto result = post(server, request);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->expectedContentLength, static_cast<std::int64_t>(full));
    // The prefix matches the full size, so the extra 16 bytes did not disturb the start of the
    // answer.
    EXPECT_EQ(readAnswer(result.data).prefix, full);
  }
  {  // undecipherable body
    server.enqueue(CommandReply::answer(AnswerPacket().undecipherableBody()));
    Answer a = readAnswer(post(server, request).data);
    // The attribute is there, which tells this case apart from an answer sent without a body.
    EXPECT_TRUE(a.envelope.has("brisel"));
    EXPECT_FALSE(a.body);
  }
  {  // HTTP error
    server.enqueue(CommandReply::httpError(502, "gateway"));
    auto result = post(server, request);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->statusCode, 502);
  }
  {  // dropped connection
    server.enqueue(CommandReply::dropped());
    auto result = post(server, request);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.response);
  }
  {  // stall until released: nothing arrives before the release
    server.enqueue(CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased()));
    const std::size_t before = server.commandCount();
    // post() blocks this thread until the answer comes, so the release has to come from another
    // one.
    std::thread releaser([&] {
      ASSERT_TRUE(server.waitForCommands(before + 1));
      while (server.http().heldCount() == 0) std::this_thread::yield();
      server.release();
    });
    auto result = post(server, request);
    releaser.join();
    ASSERT_FALSE(result.error);
    EXPECT_EQ(readAnswer(result.data).requestId, kRequestId);
  }
  // One command for each block above. The dropped and the stalled exchange count too, since a
  // command is recorded whatever happens to its answer.
  EXPECT_EQ(server.commandCount(), 8u);
}
