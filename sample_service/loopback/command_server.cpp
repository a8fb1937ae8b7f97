#include "loopback/command_server.h"

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "protocol/CCrypt.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/BixPacket.h"
#include "wire/BundlePacket.h"

namespace nrloop {

namespace {

qor::Bytes compress(const qor::Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  qor::Bytes out(size);
  if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_SPEED) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

std::string asText(const qor::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The head of a byte array at the reader's cursor written at `tag` (its
// head, its elements' char head, its length), read with the cursor moved
// past it: where its bytes begin and how many there are, whether or not
// they lie within the reader's bytes.
struct ArrayHead {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};
std::optional<ArrayHead> arrayHeadAt(qor::BixInputStream& in, std::uint8_t tag) {
  qor::BixHead head;
  std::uint32_t n = in.readHead(head);
  if (head.tag != tag || head.type != qor::kBixByteArray) return std::nullopt;
  in.skip(n);
  qor::BixHead inner;
  n = in.readHead(inner);
  if (inner.type != qor::kBixChar) return std::nullopt;
  in.skip(n);
  std::int32_t count = 0;
  in.readInt32(count, 0, true);
  if (count < 0) return std::nullopt;
  return ArrayHead{in.cursor(), static_cast<std::uint32_t>(count)};
}

// The bytes of a byte array at the cursor, where they lie in `base` (the
// reader's bytes); the cursor moves past them.
std::optional<std::span<const std::uint8_t>> byteArrayAt(qor::BixInputStream& in, const std::uint8_t* base,
                                                         std::uint8_t tag) {
  try {
    const auto array = arrayHeadAt(in, tag);
    if (!array || array->length > in.remaining()) return std::nullopt;
    in.skip(array->length);
    return std::span<const std::uint8_t>(base + array->start, array->length);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Moves past an attribute's value (a map of type names to bytes at tag 1)
// as the container's decoder reads it, lower tags passed over included,
// without copying its bytes; throws where the decoder would.
void passTypedBytesMap(qor::BixInputStream& in) {
  const auto field = [&in](qor::BixHead& head) {
    if (!in.skipToTag(1)) throw std::runtime_error("value missing");
    in.skip(in.readHead(head));
  };
  qor::BixHead head;
  field(head);
  if (head.type != qor::kBixMap) throw std::runtime_error("value is no map");
  std::int32_t count = 0;
  in.readInt32(count, 0, true);
  if (count < 0 || static_cast<std::uint32_t>(count) > in.remaining() / 2) throw std::runtime_error("bad map");
  for (std::int32_t i = 0; i < count; ++i) {
    std::string type;
    in.readString(type, 0, true);
    field(head);
    std::int32_t length = 0;
    if (head.type == qor::kBixList) {
      in.readInt32(length, 0, true);
      if (length < 0 || static_cast<std::uint32_t>(length) > in.remaining()) throw std::runtime_error("bad list");
      for (std::int32_t j = 0; j < length; ++j) {
        std::int8_t c = 0;
        in.readChar(c, 0, true);
      }
    } else if (head.type == qor::kBixByteArray) {
      qor::BixHead inner;
      const std::uint32_t n = in.readHead(inner);
      if (inner.type != qor::kBixChar) throw std::runtime_error("bad array");
      in.skip(n);
      in.readInt32(length, 0, true);
      if (length < 0 || static_cast<std::uint32_t>(length) > in.remaining()) throw std::runtime_error("bad array");
      in.skip(static_cast<std::uint32_t>(length));
    } else {
      throw std::runtime_error("value of another type");
    }
  }
}

// Reads the head of an attribute map (tag 0): its count, or nothing.
std::optional<std::int32_t> attrMapHead(qor::BixInputStream& in) {
  qor::BixHead head;
  const std::uint32_t n = in.readHead(head);
  if (head.tag != 0 || head.type != qor::kBixMap) return std::nullopt;
  in.skip(n);
  std::int32_t count = 0;
  in.readInt32(count, 0, true);
  if (count < 0) return std::nullopt;
  return count;
}

// The packet fields and envelope of a posted command (its body still
// enciphered in the envelope). The HTTP body is kept in the record only
// when asked: a server that records nothing needs no copy of an upload.
CommandRecord decodeEnvelope(const HttpRequestRecord& http, bool keepHttpBody) {
  CommandRecord record;
  if (keepHttpBody) {
    record.http = http;
  } else {
    record.http.method = http.method;
    record.http.target = http.target;
    record.http.version = http.version;
    record.http.headers = http.headers;
    record.http.peer = http.peer;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(http.body.data());
  qor::BundlePacket packet;
  try {
    packet.decode(bytes, http.body.size());
  } catch (const std::exception& e) {
    record.error = std::string("packet: ") + e.what();
    return record;
  }
  record.decoded = true;
  record.version = packet.version;
  record.packetType = packet.extraChar;
  record.messageType = packet.extraInt;
  record.requestId = packet.requestId;
  record.servantName = packet.servantName;
  record.functionName = packet.funcName;
  record.timeout = packet.secondExtraInt;
  // Moved, not copied: an upload's few MiB are held a few times over, not
  // at every step.
  record.envelope = CommandAttrs(std::move(packet.attrs().attributes()));
  return record;
}

// Deciphers and decodes the body of a decoded command (else `error` says
// why); true when it was deciphered (whether or not it succeeded).
bool openBody(CommandRecord& record) {
  if (!record.decoded) return false;
  std::optional<qor::Bytes> plain;
  if (const auto cipher = record.envelope.bytesView("brisel")) {
    plain = CCrypt().decrypt(*cipher);
  } else if (const auto copied = record.envelope.bytes("brisel")) {
    plain = CCrypt().decrypt(*copied);
  } else {
    record.error = "no body";
    return false;
  }
  if (!plain) {
    record.error = "body does not decipher";
    return true;
  }
  try {
    if (plain->size() > std::numeric_limits<std::uint32_t>::max()) throw std::runtime_error("body too long");
    // The body is one attribute map, read as the container's decoder reads
    // it; bytes after the map are no part of any parameter, and a body with
    // them is refused rather than taken for the map ahead of them.
    qor::BixInputStream in(plain->data(), static_cast<std::uint32_t>(plain->size()));
    qor::AttrMap map;
    in.readAttrMap(map, 0, true);
    if (in.remaining() != 0) throw std::runtime_error("bytes after the attribute map");
    plain.reset();
    record.body = CommandAttrs(std::move(map));
  } catch (const std::exception& e) {
    record.error = std::string("body: ") + e.what();
  }
  return true;
}

// What a deciphered head of a body (`plain`, the first bytes of `payload`)
// holds around the byte array `name` (see CommandServer::bodyAhead and
// bodyAround; `closing`: the array must close the body). Reads as the
// body's decoder does, but takes only the layout the container writes;
// anything else is nothing.
std::optional<BodyAhead> aheadIn(const std::vector<std::uint8_t>& plain, std::size_t payload, const std::string& name,
                                 bool closing) {
  try {
    qor::BixInputStream in(plain.data(), static_cast<std::uint32_t>(plain.size()));
    const auto count = attrMapHead(in);
    if (!count || (closing && *count < 1)) return std::nullopt;
    qor::AttrMap before;
    for (std::int32_t i = 0; i < *count; ++i) {
      std::string key;
      in.readString(key, 0, true);
      if (key == name) {
        if (closing && i + 1 != *count) return std::nullopt;
        // One entry, of the byte array's type name, whose bytes are a byte
        // array at tag 0: both end together.
        qor::BixHead head;
        const std::uint32_t n = in.readHead(head);
        if (head.tag != 1 || head.type != qor::kBixMap) return std::nullopt;
        in.skip(n);
        std::int32_t types = 0;
        in.readInt32(types, 0, true);
        std::string type;
        in.readString(type, 0, true);
        if (types != 1 || type != "list<char>") return std::nullopt;
        const auto outer = arrayHeadAt(in, 1);
        if (!outer) return std::nullopt;
        const auto inner = arrayHeadAt(in, 0);
        const std::size_t end = std::size_t{outer->start} + outer->length;
        if (!inner || std::size_t{inner->start} + inner->length != end || end > payload) return std::nullopt;
        if (closing && end != payload) return std::nullopt;
        return BodyAhead{CommandAttrs(std::move(before)), inner->length, payload - end, true};
      }
      qor::TypedBytesMap value;
      in.readTypedBytesMap(value, 1, true);
      before.emplace(std::move(key), std::move(value));  // of a repeated name the first, as decoded
    }
    if (closing) return std::nullopt;
    // The whole map read, without the array.
    return BodyAhead{CommandAttrs(std::move(before)), 0, payload - in.cursor(), false};
  } catch (const std::exception&) {
    return std::nullopt;  // not within the head deciphered, or not so laid out
  }
}

// What CommandServer::bodyAhead and bodyAround read.
std::optional<BodyAhead> readAhead(const CommandRecord& command, const std::string& name, std::size_t maxAhead,
                                   bool closing) {
  if (!command.decoded) return std::nullopt;
  const auto cipher = command.envelope.bytesView("brisel");
  if (!cipher) return std::nullopt;
  // A short head first (a command's few small attributes), then the most asked.
  for (const std::size_t count : {std::min<std::size_t>(1024, maxAhead), maxAhead}) {
    std::size_t payload = 0;
    const auto head = CCrypt().decryptHead(*cipher, count, &payload);
    if (!head) return std::nullopt;
    if (auto ahead = aheadIn(*head, payload, name, closing)) return ahead;
    if (head->size() == payload) break;  // the whole body was read
  }
  return std::nullopt;
}

// Changes the handlers under the server's lock, then returns once no call of
// what the change replaced is running.
template <class State, class Change>
void changeHandlers(State& state, HttpServer& server, Change change) {
  {
    std::lock_guard<std::mutex> g(state.mutex);
    change(state);
  }
  server.waitForHandlerCalls();
}

}  // namespace

// ---- CommandAttrs ----------------------------------------------------------

std::vector<std::string> CommandAttrs::names() const {
  std::vector<std::string> out;
  for (const auto& [name, values] : map_) out.push_back(name);
  return out;
}

#define NRLOOP_ATTR_GETTER(Fn, Type)                                                       \
  std::optional<Type> CommandAttrs::Fn(const std::string& name) const {                  \
    return read<Type>(name, [&](qor::AttrBundle& b, Type& v) { b.get(name, v); });        \
  }
NRLOOP_ATTR_GETTER(int32, std::int32_t)
NRLOOP_ATTR_GETTER(int16, std::int16_t)
NRLOOP_ATTR_GETTER(int8, std::int8_t)
NRLOOP_ATTR_GETTER(boolean, bool)
NRLOOP_ATTR_GETTER(int64, std::int64_t)
NRLOOP_ATTR_GETTER(string, std::string)
NRLOOP_ATTR_GETTER(stringMap, qor::StringMap)
#undef NRLOOP_ATTR_GETTER

std::optional<qor::Bytes> CommandAttrs::bytes(const std::string& name) const {
  if (const auto view = bytesView(name)) return qor::Bytes(view->begin(), view->end());
  return read<qor::Bytes>(name, [&](qor::AttrBundle& b, qor::Bytes& v) { b.get(name, v); });
}

std::optional<std::span<const std::uint8_t>> CommandAttrs::bytesView(const std::string& name) const {
  const auto attribute = map_.find(name);
  if (attribute == map_.end() || attribute->second.empty()) return std::nullopt;
  // The entry the container reads: the byte array's type name, or a first
  // entry whose type name is a wildcard.
  const qor::TypedBytesMap& values = attribute->second;
  auto entry = values.find("list<char>");
  if (entry == values.end() && values.begin()->first.find('?') != std::string::npos) entry = values.begin();
  if (entry == values.end() || entry->second.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  qor::BixInputStream in(entry->second.data(), static_cast<std::uint32_t>(entry->second.size()));
  return byteArrayAt(in, entry->second.data(), 0);
}

CommandAttrs& CommandAttrs::write(const std::function<void(qor::AttrBundle&)>& f) {
  qor::AttrBundle bundle;
  bundle.attributes() = std::move(map_);
  f(bundle);
  map_ = std::move(bundle.attributes());
  return *this;
}

CommandAttrs& CommandAttrs::set(const std::string& name, std::int32_t value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, std::int16_t value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, std::int8_t value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, bool value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, std::int64_t value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, const std::string& value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, const qor::Bytes& value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, const qor::StringMap& value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}
CommandAttrs& CommandAttrs::set(const std::string& name, const std::vector<std::int64_t>& value) {
  return write([&](qor::AttrBundle& b) { b.put(name, value); });
}

CommandAttrs& CommandAttrs::remove(const std::string& name) {
  map_.erase(name);
  return *this;
}

qor::Bytes CommandAttrs::encode() const {
  qor::AttrBundle bundle;
  bundle.attributes() = map_;
  qor::Bytes out;
  bundle.encodeBody(out);
  return out;
}

// ---- AnswerPacket ----------------------------------------------------------

AnswerPacket::AnswerPacket() {
  envelope_.set("iRet", std::int32_t{0});
  body_.set("ret", std::int32_t{0});
}

AnswerPacket& AnswerPacket::iRet(std::int32_t value) {
  envelope_.set("iRet", value);
  return *this;
}

AnswerPacket& AnswerPacket::ret(std::int32_t value) {
  body_.set("ret", value);
  return *this;
}

AnswerPacket& AnswerPacket::errorstring(const std::string& text) {
  body_.set("errorstring", text);
  return *this;
}

AnswerPacket& AnswerPacket::withoutBody() {
  withBody_ = false;
  return *this;
}

AnswerPacket& AnswerPacket::compressed(std::optional<std::int32_t> announcedLength) {
  compressed_ = true;
  announcedLength_ = announcedLength;
  return *this;
}

AnswerPacket& AnswerPacket::undecipherableBody() {
  undecipherable_ = true;
  return *this;
}

AnswerPacket& AnswerPacket::requestId(std::int32_t id) {
  requestId_ = id;
  return *this;
}

qor::Bytes AnswerPacket::encode(const CommandRecord& request) const {
  qor::BundlePacket packet;
  packet.requestId = requestId_.value_or(request.requestId);
  packet.servantName = request.servantName.empty() ? "unknown" : request.servantName;
  packet.funcName = request.functionName.empty() ? "unknown" : request.functionName;

  CommandAttrs envelope = envelope_;
  if (withBody_) {
    qor::Bytes plain = body_.encode();
    if (compressed_) {
      envelope.set("gzip", true);
      envelope.set("oLength", announcedLength_.value_or(static_cast<std::int32_t>(plain.size())));
      plain = compress(plain);
    }
    qor::Bytes cipher = CCrypt().encrypt(plain);
    if (undecipherable_ && !cipher.empty()) cipher.back() ^= 0x5a;
    envelope.set("brisel", cipher);
  }
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return out;
}

std::string AnswerPacket::encodeAsText(const CommandRecord& request) const { return asText(encode(request)); }

// ---- CommandReply ----------------------------------------------------------

CommandReply CommandReply::answer(AnswerPacket packet) {
  CommandReply r;
  r.kind_ = Kind::Answer;
  r.packet_ = std::move(packet);
  return r;
}

CommandReply CommandReply::wrongRequestId(AnswerPacket packet) {
  CommandReply r = answer(std::move(packet));
  r.requestIdDelta_ = 1;
  return r;
}

CommandReply CommandReply::wrongLengthPrefix(AnswerPacket packet, std::int32_t delta) {
  CommandReply r = answer(std::move(packet));
  r.prefixDelta_ = delta;
  return r;
}

CommandReply CommandReply::shortBody(AnswerPacket packet, std::size_t sentBytes) {
  CommandReply r = answer(std::move(packet));
  r.sentBytes_ = sentBytes;
  return r;
}

CommandReply CommandReply::oversizedBody(AnswerPacket packet, std::size_t extraBytes) {
  CommandReply r = answer(std::move(packet));
  r.extraBytes_ = extraBytes;
  return r;
}

CommandReply CommandReply::stalled(HttpHold hold) { return raw(HttpReply::stalled(hold)); }

CommandReply CommandReply::httpError(int status, std::string body) {
  return raw(HttpReply::withStatus(status, std::move(body)));
}

CommandReply CommandReply::dropped() { return raw(HttpReply::dropped()); }

CommandReply CommandReply::raw(HttpReply reply) {
  CommandReply r;
  r.kind_ = Kind::Raw;
  r.http_ = std::move(reply);
  return r;
}

CommandReply& CommandReply::holdBeforeHead(HttpHold hold) {
  http_.holdBeforeHead = hold;
  return *this;
}

CommandReply& CommandReply::holdAfterHead(HttpHold hold) {
  http_.holdAfterHead = hold;
  return *this;
}

CommandReply& CommandReply::paced(std::size_t chunkSize, double interval) {
  http_.chunkSize = chunkSize;
  http_.chunkInterval = interval;
  return *this;
}

HttpReply CommandReply::toHttp(const CommandRecord& request) const {
  HttpReply reply = http_;
  // One connection per command: a client never resends a command on its own
  // because a kept-alive connection was dropped.
  reply.close = true;
  if (kind_ != Kind::Answer) return reply;

  AnswerPacket packet = *packet_;
  if (requestIdDelta_ != 0) packet.requestId(request.requestId + requestIdDelta_);
  qor::Bytes bytes = packet.encode(request);
  if (prefixDelta_ != 0 && bytes.size() >= 4) {
    std::uint32_t prefix = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    prefix += static_cast<std::uint32_t>(prefixDelta_);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(prefix >> (24 - 8 * i));
  }
  std::string body = asText(bytes);
  reply.status = 200;
  reply.headers.emplace_back("Content-Type", "application/octet-stream");
  if (sentBytes_) {
    reply.announcedLength = static_cast<std::int64_t>(body.size());
    body.resize(std::min(*sentBytes_, body.size()));
  } else if (extraBytes_ > 0) {
    reply.announcedLength = static_cast<std::int64_t>(body.size());
    body.append(extraBytes_, '\0');
  }
  reply.body = std::move(body);
  return reply;
}

// ---- CommandServer ---------------------------------------------------------

struct CommandServer::Impl {
  mutable std::mutex mutex;
  mutable std::condition_variable recorded;
  std::deque<CommandReply> queued;
  std::map<std::string, Handler, std::less<>> commandHandlers;
  Handler handler;
  BodyGate gate;
  LengthGate lengthGate;
  std::atomic<std::size_t> deciphered{0};
  std::vector<CommandRecord> records;
  std::size_t count = 0;
  bool recording = true;

  std::function<std::optional<HttpReply>(const HttpRequestRecord&)> other;

  HttpReply answer(const HttpRequestRecord& http) {
    std::function<std::optional<HttpReply>(const HttpRequestRecord&)> o;
    {
      std::lock_guard<std::mutex> g(mutex);
      o = other;
    }
    if (o)
      if (auto reply = o(http)) return *reply;
    BodyGate gateNow;
    bool keepHttpBody = true;
    {
      std::lock_guard<std::mutex> g(mutex);
      gateNow = gate;
      keepHttpBody = recording;
    }
    CommandRecord record = decodeEnvelope(http, keepHttpBody);
    std::optional<CommandReply> reply;
    if (record.decoded && gateNow) reply = gateNow(record);
    if (!reply && openBody(record)) ++deciphered;
    Handler h;
    {
      std::lock_guard<std::mutex> g(mutex);
      ++count;
      if (recording) records.push_back(record);
      recorded.notify_all();
      if (reply) {
        // answered by the gate, ahead of the script
      } else if (!queued.empty()) {
        reply = std::move(queued.front());
        queued.pop_front();
      } else if (auto it = commandHandlers.find(record.functionName); it != commandHandlers.end()) {
        h = it->second;
      } else {
        h = handler;
      }
    }
    if (!reply && h) reply = h(record);
    if (!reply) return HttpReply::withStatus(404, "no reply scripted");
    return reply->toHttp(record);
  }
};

namespace {

// The packet's fields ahead of its envelope, read from the first bytes of a
// body (a length prefix, then the fields in tag order); `decoded` false, and
// the `error`, when they do not read there.
CommandRecord packetHead(const HttpRequestRecord& http) {
  CommandRecord record;
  record.http.method = http.method;
  record.http.target = http.target;
  record.http.version = http.version;
  record.http.headers = http.headers;
  record.http.peer = http.peer;
  const std::size_t size = http.body.size();
  if (size < 4) {
    record.error = "packet: no length";
    return record;
  }
  try {
    qor::BixInputStream in(reinterpret_cast<const std::uint8_t*>(http.body.data()) + 4,
                           static_cast<std::uint32_t>(size - 4));
    qor::BixPacket head;
    head.readHead(in);
    record.decoded = true;
    record.version = head.version;
    record.packetType = head.extraChar;
    record.messageType = head.extraInt;
    record.requestId = head.requestId;
    record.servantName = head.servantName;
    record.functionName = head.funcName;
  } catch (const std::exception& e) {
    record.error = std::string("packet: ") + e.what();
  }
  return record;
}

}  // namespace

CommandServer::CommandServer(HttpServerLimits limits)
    : impl_(std::make_shared<Impl>()), server_(withLengthGate(std::move(limits), impl_)) {
  std::weak_ptr<Impl> weak = impl_;
  server_.setHandler([weak](const HttpRequestRecord& http) {
    auto impl = weak.lock();
    return impl ? impl->answer(http) : HttpReply::withStatus(503);
  });
}

CommandServer::~CommandServer() = default;

std::uint16_t CommandServer::port() const { return server_.port(); }
std::string CommandServer::url(std::string_view path) const { return server_.url(path); }
HttpServer& CommandServer::http() { return server_; }

void CommandServer::enqueue(CommandReply reply) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->queued.push_back(std::move(reply));
}

void CommandServer::setHandler(Handler handler) {
  changeHandlers(*impl_, server_, [&](auto& state) { state.handler = std::move(handler); });
}

void CommandServer::setCommandHandler(const std::string& functionName, Handler handler) {
  changeHandlers(*impl_, server_, [&](auto& state) { state.commandHandlers[functionName] = std::move(handler); });
}

void CommandServer::clearHandlers() {
  changeHandlers(*impl_, server_, [](auto& state) {
    state.handler = nullptr;
    state.commandHandlers.clear();
    state.gate = nullptr;
    state.lengthGate = nullptr;
    state.other = nullptr;
  });
}

void CommandServer::setOtherRequests(std::function<std::optional<HttpReply>(const HttpRequestRecord&)> handler) {
  changeHandlers(*impl_, server_, [&](auto& state) { state.other = std::move(handler); });
}

void CommandServer::setBodyGate(BodyGate gate) {
  changeHandlers(*impl_, server_, [&](auto& state) { state.gate = std::move(gate); });
}

void CommandServer::setLengthGate(LengthGate gate) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->lengthGate = std::move(gate);
}

HttpServerLimits CommandServer::withLengthGate(HttpServerLimits limits, const std::weak_ptr<Impl>& weak) {
  if (limits.bodyLookAhead == 0 || limits.beforeBody) return limits;
  limits.beforeBody = [weak](const HttpRequestRecord& http, std::size_t announced) -> std::optional<HttpReply> {
    auto impl = weak.lock();
    if (!impl || http.method != "POST") return std::nullopt;
    // Under the lock: clearHandlers() returns with no call of the gate under way.
    std::lock_guard<std::mutex> g(impl->mutex);
    if (!impl->lengthGate) return std::nullopt;
    const CommandRecord head = packetHead(http);
    if (auto reply = impl->lengthGate(head, announced)) return reply->toHttp(head);
    return std::nullopt;
  };
  return limits;
}

void CommandServer::release() { server_.release(); }

std::vector<CommandRecord> CommandServer::commands() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->records;
}

std::size_t CommandServer::commandCount() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->count;
}

std::size_t CommandServer::bodiesDeciphered() const { return impl_->deciphered.load(); }

void CommandServer::setRecording(bool recording) {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->recording = recording;
    if (!recording) impl_->records.clear();
  }
  server_.setRecording(recording);
}

bool CommandServer::waitForCommands(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lk(impl_->mutex);
  return impl_->recorded.wait_for(lk, bound, [&] { return impl_->count >= n; });
}

std::string CommandServer::functionOf(const HttpRequestRecord& http) {
  const CommandRecord head = packetHead(http);
  return head.decoded ? head.functionName : std::string();
}

std::string CommandServer::sessionOf(const HttpRequestRecord& http) {
  // Read in place, on the connection's thread: the packet's fields ahead of
  // its body are read as its decoder reads them (which passes over some
  // damage), the body field (tag 7) is walked to the session's attribute the
  // way the decoder reads attributes, and no other attribute (an upload's
  // enciphered bytes) is copied. A packet the walk cannot read (a body
  // written as a list, a value it cannot pass) is decoded whole: the session
  // named here is always the one the command is served with.
  const std::size_t size = http.body.size();
  if (size < 4 || size - 4 > std::numeric_limits<std::uint32_t>::max()) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(http.body.data()) + 4;
  try {
    qor::BixInputStream in(bytes, static_cast<std::uint32_t>(size - 4));
    qor::BixPacket head;
    head.readHead(in);
    if (!in.skipToTag(7)) return {};  // no body: the packet does not decode
    if (const auto body = byteArrayAt(in, bytes, 7)) {
      qor::BixInputStream attrs(body->data(), static_cast<std::uint32_t>(body->size()));
      const auto count = attrMapHead(attrs);
      if (count && static_cast<std::uint32_t>(*count) <= attrs.remaining() / 2) {
        for (std::int32_t i = 0; i < *count; ++i) {
          std::string key;
          attrs.readString(key, 0, true);
          if (key == "sid") {
            qor::AttrMap sid;
            attrs.readTypedBytesMap(sid[key], 1, true);
            return CommandAttrs(std::move(sid)).string(key).value_or("");
          }
          passTypedBytesMap(attrs);
        }
        return {};
      }
    }
  } catch (const std::exception&) {
  }
  const CommandRecord whole = decodeEnvelope(http, false);
  return whole.decoded ? whole.envelope.string("sid").value_or("") : std::string();
}

CommandRecord CommandServer::decode(const HttpRequestRecord& http) {
  CommandRecord record = decodeEnvelope(http, true);
  openBody(record);
  return record;
}

std::optional<std::size_t> CommandServer::bodyLength(const CommandRecord& command) {
  if (!command.decoded) return std::nullopt;
  const auto cipher = command.envelope.bytesView("brisel");
  if (!cipher) return std::nullopt;
  std::size_t payload = 0;
  if (!CCrypt().decryptHead(*cipher, 0, &payload)) return std::nullopt;
  return payload;
}

std::optional<BodyAhead> CommandServer::bodyAhead(const CommandRecord& command, const std::string& name,
                                                  std::size_t maxAhead) {
  return readAhead(command, name, maxAhead, true);
}

std::optional<BodyAhead> CommandServer::bodyAround(const CommandRecord& command, const std::string& name,
                                                   std::size_t maxAhead) {
  return readAhead(command, name, maxAhead, false);
}

}  // namespace nrloop
