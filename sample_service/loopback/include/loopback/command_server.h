#pragma once
// A loopback command server for tests and the sample service: an
// HttpServer that decodes every posted command packet with the project's
// own wire code, deciphers its "brisel" body, records what it received and
// answers from a script.
//
// Script order for each command: queued replies first, in order; then the
// handler registered for the command's function name; then the general
// handler; else HTTP 404.
//
// Answers are built with AnswerPacket: envelope and body attributes, the
// body enciphered (and optionally compressed), the request id echoed unless
// set otherwise. CommandReply wraps an answer, or a misbehaviour: a stall, a
// short or oversized HTTP body, a wrong length prefix, a wrong request id, an
// HTTP error or a dropped connection. Every reply closes its connection, so
// each command travels on a connection of its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "loopback/http_server.h"
#include "wire/AttrBundle.h"
#include "wire/WireTypes.h"

namespace nrloop {

// The attributes of one container, readable and writable by type.
class CommandAttrs {
 public:
  CommandAttrs() = default;
  explicit CommandAttrs(qor::AttrMap map) : map_(std::move(map)) {}

  const qor::AttrMap& map() const { return map_; }
  bool has(const std::string& name) const { return map_.count(name) != 0; }
  std::vector<std::string> names() const;

  // The value filed under the name and the type's name; nothing when it is
  // absent or does not decode.
  std::optional<std::int32_t> int32(const std::string& name) const;
  std::optional<std::int16_t> int16(const std::string& name) const;
  std::optional<std::int8_t> int8(const std::string& name) const;
  std::optional<bool> boolean(const std::string& name) const;
  std::optional<std::int64_t> int64(const std::string& name) const;
  std::optional<std::string> string(const std::string& name) const;
  std::optional<qor::Bytes> bytes(const std::string& name) const;
  std::optional<qor::StringMap> stringMap(const std::string& name) const;
  template <qor::BixNamedReadable T>
  std::optional<T> structure(const std::string& name) const {
    return read<T>(name, [&](qor::AttrBundle& b, T& v) { b.get(name, v); });
  }
  template <qor::BixNamedReadable T>
  std::optional<std::vector<T>> structList(const std::string& name) const {
    return read<std::vector<T>>(name, [&](qor::AttrBundle& b, std::vector<T>& v) { b.get(name, v); });
  }
  // The bytes filed under the name where they lie, when written as one byte
  // array (as the container writes them): valid while the attributes stay
  // as they are. Nothing otherwise (bytes() reads any form).
  std::optional<std::span<const std::uint8_t>> bytesView(const std::string& name) const;

  CommandAttrs& set(const std::string& name, std::int32_t value);
  CommandAttrs& set(const std::string& name, std::int16_t value);
  CommandAttrs& set(const std::string& name, std::int8_t value);
  CommandAttrs& set(const std::string& name, bool value);
  CommandAttrs& set(const std::string& name, std::int64_t value);
  CommandAttrs& set(const std::string& name, const std::string& value);
  CommandAttrs& set(const std::string& name, const char* value) { return set(name, std::string(value)); }
  CommandAttrs& set(const std::string& name, const qor::Bytes& value);
  CommandAttrs& set(const std::string& name, const qor::StringMap& value);
  CommandAttrs& set(const std::string& name, const std::vector<std::int64_t>& value);
  template <qor::BixWritable T>
  CommandAttrs& set(const std::string& name, const T& value) {
    return write([&](qor::AttrBundle& b) { b.put(name, value); });
  }
  CommandAttrs& remove(const std::string& name);

  // The attributes as a body (attribute map at tag 0).
  qor::Bytes encode() const;

 private:
  // Reads through a container holding only the attribute asked for: a large
  // one (an upload's bytes) is not copied to read a small one.
  template <class T, class F>
  std::optional<T> read(const std::string& name, F f) const {
    const auto it = map_.find(name);
    if (it == map_.end()) return std::nullopt;
    qor::AttrBundle bundle;
    bundle.attributes().emplace(it->first, it->second);
    T value{};
    try {
      f(bundle, value);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return value;
  }
  CommandAttrs& write(const std::function<void(qor::AttrBundle&)>& f);

  qor::AttrMap map_;
};

// One command as the server received it.
struct CommandRecord {
  HttpRequestRecord http;
  // The packet decoded; otherwise `error` says why.
  bool decoded = false;
  std::string error;
  // Packet fields.
  std::int16_t version = 0;
  std::int8_t packetType = 0;
  std::int32_t messageType = 0;
  std::int32_t requestId = 0;
  std::string servantName;
  std::string functionName;
  std::int32_t timeout = 0;
  // The envelope attributes, and the deciphered command body when the
  // envelope carried a "brisel" that deciphered and decoded (else `error`
  // says why).
  CommandAttrs envelope;
  std::optional<CommandAttrs> body;
};

// An answer packet. By default: "iRet" 0 in the envelope, a body with "ret" 0,
// the request's servant, function name and request id.
class AnswerPacket {
 public:
  AnswerPacket();

  CommandAttrs& envelope() { return envelope_; }
  CommandAttrs& body() { return body_; }
  const CommandAttrs& envelope() const { return envelope_; }
  const CommandAttrs& body() const { return body_; }

  // "iRet" of the envelope; "ret" and "errorstring" of the body.
  AnswerPacket& iRet(std::int32_t value);
  AnswerPacket& ret(std::int32_t value);
  AnswerPacket& errorstring(const std::string& text);
  // No "brisel" attribute at all.
  AnswerPacket& withoutBody();
  // Compresses the plain body (zlib) before enciphering, sets "gzip" and
  // "oLength" (the plain length unless `announcedLength` is given).
  AnswerPacket& compressed(std::optional<std::int32_t> announcedLength = std::nullopt);
  // A "brisel" whose trailer does not decipher.
  AnswerPacket& undecipherableBody();
  // Answers with this request id instead of the request's.
  AnswerPacket& requestId(std::int32_t id);

  // The framed packet answering `request`.
  qor::Bytes encode(const CommandRecord& request) const;
  std::string encodeAsText(const CommandRecord& request) const;

 private:
  CommandAttrs envelope_;
  CommandAttrs body_;
  bool withBody_ = true;
  bool compressed_ = false;
  std::optional<std::int32_t> announcedLength_;
  bool undecipherable_ = false;
  std::optional<std::int32_t> requestId_;
};

class CommandReply {
 public:
  // The answer as it is.
  static CommandReply answer(AnswerPacket packet = {});
  // The answer with the request id plus one.
  static CommandReply wrongRequestId(AnswerPacket packet = {});
  // The answer with `delta` added to its 4-byte length prefix.
  static CommandReply wrongLengthPrefix(AnswerPacket packet, std::int32_t delta);
  // Announces the whole answer but sends only its first `sentBytes`, then closes.
  static CommandReply shortBody(AnswerPacket packet, std::size_t sentBytes);
  // Sends the answer followed by `extraBytes` zeros, announcing only the answer.
  static CommandReply oversizedBody(AnswerPacket packet, std::size_t extraBytes);
  // Holds the connection without a reply head (until released, or for a
  // number of seconds on the installed clock), then answers an empty 200.
  static CommandReply stalled(HttpHold hold = HttpHold::untilReleased());
  static CommandReply httpError(int status, std::string body = {});
  // Closes the connection as soon as the request has been read.
  static CommandReply dropped();
  // Any HTTP reply.
  static CommandReply raw(HttpReply reply);

  // Holds before the reply head, or between head and body.
  CommandReply& holdBeforeHead(HttpHold hold);
  CommandReply& holdAfterHead(HttpHold hold);
  // Sends the body in pieces with pauses on the installed clock.
  CommandReply& paced(std::size_t chunkSize, double interval);

  HttpReply toHttp(const CommandRecord& request) const;
  // The answer packet, when the reply is one (not a raw HTTP reply).
  AnswerPacket* packet() { return packet_ ? &*packet_ : nullptr; }

 private:
  enum class Kind { Answer, Raw };
  Kind kind_ = Kind::Raw;
  std::optional<AnswerPacket> packet_;
  std::int32_t requestIdDelta_ = 0;
  std::int32_t prefixDelta_ = 0;
  std::optional<std::size_t> sentBytes_;
  std::size_t extraBytes_ = 0;
  HttpReply http_;
};

// What a command's body holds ahead of a byte array (see
// CommandServer::bodyAhead and bodyAround).
struct BodyAhead {
  CommandAttrs before;     // the attributes ahead of the array
  std::size_t length = 0;  // the array's bytes
  // The bytes of the body after the array's (attributes after it, anything
  // past the attribute map), not deciphered: 0 for bodyAhead.
  std::size_t after = 0;
  // Whether the body has the array: bodyAround only says it has not when it
  // read the whole attribute map (`before` then holds all of it, `after`
  // counts the bytes past the map).
  bool present = true;
};

class CommandServer {
 public:
  using Handler = std::function<CommandReply(const CommandRecord&)>;
  // Answers a command, when it gives a reply, from its packet and envelope
  // alone (the record has no body yet): its body is then never deciphered.
  using BodyGate = std::function<std::optional<CommandReply>(const CommandRecord&)>;

  explicit CommandServer(HttpServerLimits limits = {});
  ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  std::uint16_t port() const;
  std::string url(std::string_view path = "/") const;
  HttpServer& http();

  void enqueue(CommandReply reply);
  // The setters return once no call of what they replace is running; a
  // request not yet answered gets what is in place when it is answered.
  void setHandler(Handler handler);
  void setCommandHandler(const std::string& functionName, Handler handler);
  // Requests this handler answers (a reply) never reach the command decoder:
  // a server that serves pictures or other protocols on the same port.
  void setOtherRequests(std::function<std::optional<HttpReply>(const HttpRequestRecord&)> handler);
  // Asked for every decoded command before its body is deciphered, ahead of
  // the script (queued replies and handlers).
  void setBodyGate(BodyGate gate);
  // Asked on the server's connection thread, with the packet's fields ahead
  // of its envelope (function, servant, request id; `decoded` false when
  // they do not read within those bytes) and the length of the HTTP body it
  // announces, once the first bytes of a body longer than the limits'
  // `bodyLookAhead` have come and before the body takes room: a reply
  // answers the command without its body being read. Keep it cheap.
  using LengthGate = std::function<std::optional<CommandReply>(const CommandRecord& head, std::size_t announced)>;
  void setLengthGate(LengthGate gate);
  // Drops every handler (the general one, those by command, the body gate
  // and the other requests' one) and waits for calls under way: a fixture that goes before
  // its server calls this first.
  void clearHandlers();
  // Lets held connections go on.
  void release();

  // Keeps (default) or forgets the commands it answers; a long-running
  // server forgets them, and its HTTP requests too.
  void setRecording(bool recording);

  std::vector<CommandRecord> commands() const;
  std::size_t commandCount() const;
  // Command bodies deciphered (whole) so far.
  std::size_t bodiesDeciphered() const;
  // Waits (real time, as a safety bound) until `n` commands were recorded.
  bool waitForCommands(std::size_t n, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

  // Decodes a posted body as the server does (exposed for tests).
  static CommandRecord decode(const HttpRequestRecord& http);
  // The session ("sid") a posted command's envelope names, read without
  // deciphering its body; empty when there is none or the packet does not
  // decode.
  static std::string sessionOf(const HttpRequestRecord& http);
  // The command (function name) a posted body's packet names, read from
  // its head alone; empty when it does not read.
  static std::string functionOf(const HttpRequestRecord& http);
  // What the body of a command (as the body gate sees it) holds ahead of the
  // byte array `name`, deciphering only the blocks ahead of the array's
  // bytes: the attributes before it and its length. Nothing unless the body
  // is one attribute map whose last attribute is `name`, written as one byte
  // array that runs to the body's end, with at most `maxAhead` bytes before
  // it. The cipher's trailer is not reached: a body damaged past that head
  // reads the same here (its whole decipher fails).
  static std::optional<BodyAhead> bodyAhead(const CommandRecord& command, const std::string& name,
                                            std::size_t maxAhead = 64 * 1024);
  // The same for a byte array anywhere in the attribute map, as a command
  // that sends attributes after its bytes lays it out: the attributes before
  // it, its length, and the bytes of the body after it (unread). A body
  // whose map holds no attribute `name` is told (`present` false) only when
  // the whole map lies within `maxAhead` bytes. Nothing when the attributes
  // ahead are not within `maxAhead` bytes, `name` is not written as one byte
  // array, or the body is no attribute map.
  static std::optional<BodyAhead> bodyAround(const CommandRecord& command, const std::string& name,
                                             std::size_t maxAhead = 64 * 1024);
  // The length of a command's deciphered body (as the body gate sees it),
  // read from its first block: what no parameter of it can be longer than,
  // whatever its layout. Nothing when there is no body or the cipher text's
  // length or head is not one a whole decipher takes.
  static std::optional<std::size_t> bodyLength(const CommandRecord& command);

 private:
  struct Impl;
  // The limits with the look at a body's first bytes (setLengthGate) when they ask for one.
  static HttpServerLimits withLengthGate(HttpServerLimits limits, const std::weak_ptr<Impl>& weak);
  std::shared_ptr<Impl> impl_;
  HttpServer server_;
};

}  // namespace nrloop
