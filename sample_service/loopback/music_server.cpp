/*
 * Plays the servers a music client talks to. One service answers POSTs at the player path from a
 * queue and serves pictures by GET; the other serves files by path, whole or by byte range, and
 * can spoil replies with queued faults. Framing and gzip helpers build the player answers. In each
 * service a mutex guards what the setup calls and the request handler share.
 */
#include "loopback/music_server.h"

#include <zlib.h>

#include <stdexcept>

namespace nrloop {

std::string gzipBytes(std::string_view bytes) {
  z_stream zs{};
  // 31 is 15 + 16: the largest window, with a gzip header and trailer instead of the zlib ones.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out;
  // deflateBound must follow the initialisation, as the bound depends on the settings. With that
  // much room a single Z_FINISH call can complete the stream.
  out.resize(deflateBound(&zs, bytes.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  // Ended before the result is checked, so the throw below doesn't leak the stream's state.
  // total_out stays readable afterwards.
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  return out;
}

// The frame is '@', four length bytes with the highest first, then the gzip data. The length is
// that of the XML before compression: 300 bytes give 00 00 01 2C. Passing announced puts another
// number there, for a frame whose length doesn't match its content.
std::string frameMusicAnswer(std::string_view xml, std::optional<std::uint32_t> announced) {
  std::uint32_t n = announced.value_or(static_cast<std::uint32_t>(xml.size()));
  std::string frame = "@";
  frame += static_cast<char>((n >> 24) & 0xFF);
  frame += static_cast<char>((n >> 16) & 0xFF);
  frame += static_cast<char>((n >> 8) & 0xFF);
  frame += static_cast<char>(n & 0xFF);
  return frame + gzipBytes(xml);
}

MusicService::MusicService() {
  server_.setHandler([this](const HttpRequestRecord& r) { return answer(r); });
}

// The handler points to this object, so it is taken off before the members it uses are destroyed.
MusicService::~MusicService() { server_.setHandler(nullptr); }

std::string MusicService::playerAddress() const { return server_.url(kPlayerPath); }

std::string MusicService::host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void MusicService::enqueueAnswer(std::string_view xml) { enqueueRawAnswer(frameMusicAnswer(xml)); }

// Sends the bytes without framing them, so a script can also deliver a malformed frame.
void MusicService::enqueueRawAnswer(std::string bytes) {
  HttpReply reply = HttpReply::ok(std::move(bytes));
  reply.header("Content-Type", "application/octet-stream");
  enqueueReply(std::move(reply));
}

void MusicService::enqueueReply(HttpReply reply) {
  std::lock_guard<std::mutex> g(mutex_);
  script_.push_back(std::move(reply));
}

void MusicService::setPicture(std::string path, std::string bytes) {
  std::lock_guard<std::mutex> g(mutex_);
  pictures_[std::move(path)] = std::move(bytes);
}

// Filters the server's own request record and reads nothing that mutex_ guards. Posts that found
// the script empty are not filtered out.
std::vector<std::string> MusicService::bodies() const {
  std::vector<std::string> out;
  for (const auto& r : server_.requests())
    if (r.method == "POST" && r.path() == kPlayerPath) out.push_back(r.body);
  return out;
}

HttpReply MusicService::answer(const HttpRequestRecord& request) {
  std::lock_guard<std::mutex> g(mutex_);
  if (request.method == "POST" && request.path() == kPlayerPath) {
    if (script_.empty()) return HttpReply::withStatus(500, "no answer scripted");
    // Each scripted reply serves one POST, in the order queued, whereas pictures below can be
    // fetched repeatedly.
    HttpReply reply = std::move(script_.front());
    script_.pop_front();
    return reply;
  }
  if (request.method == "GET") {
    auto it = pictures_.find(request.path());
    if (it != pictures_.end()) return HttpReply::ok(it->second).header("Content-Type", "image/png");
  }
  return HttpReply::withStatus(404);
}

MusicFileServer::MusicFileServer() {
  server_.setHandler([this](const HttpRequestRecord& r) { return answer(r); });
}

MusicFileServer::~MusicFileServer() { server_.setHandler(nullptr); }

void MusicFileServer::setFile(std::string path, std::string bytes) {
  std::lock_guard<std::mutex> g(mutex_);
  files_[std::move(path)] = std::move(bytes);
}

void MusicFileServer::enqueueFault(Fault fault) {
  std::lock_guard<std::mutex> g(mutex_);
  faults_.push_back(fault);
}

void MusicFileServer::clearFaults() {
  std::lock_guard<std::mutex> g(mutex_);
  faults_.clear();
}

// Returns first and last byte, both inclusive. For a size of 1000, "bytes=200-" gives 200 and 999,
// "bytes=900-5000" is clamped to 900 and 999, and "bytes=1000-" gives nothing. Suffix ranges such
// as "bytes=-500" are not supported, nor are lists such as "bytes=0-1,5-6", where the comma fails
// the digit check.
std::optional<std::pair<std::uint64_t, std::uint64_t>> MusicFileServer::parseRange(std::string_view value,
                                                                                  std::uint64_t size) {
  constexpr std::string_view prefix = "bytes=";
  if (value.substr(0, prefix.size()) != prefix) return std::nullopt;
  value.remove_prefix(prefix.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  auto dash = value.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  auto number = [](std::string_view t, std::uint64_t& out) {
    if (t.empty()) return false;
    out = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  };
  std::uint64_t first = 0, last = size ? size - 1 : 0;
  if (!number(value.substr(0, dash), first)) return std::nullopt;
  std::string_view tail = value.substr(dash + 1);
  if (!tail.empty() && !number(tail, last)) return std::nullopt;
  if (last >= size) last = size ? size - 1 : 0;
  // For an empty file any first position is at or past the size, so no range is ever returned.
  if (first >= size || first > last) return std::nullopt;
  return std::make_pair(first, last);
}

HttpReply byteRangeReply(const HttpRequestRecord& request, const std::string& file, const std::string& contentType) {
  HttpReply reply;
  if (auto range = request.header("Range")) {
    auto span = MusicFileServer::parseRange(*range, file.size());
    if (!span) return HttpReply::withStatus(416).header("Content-Range", "bytes */" + std::to_string(file.size()));
    // Both ends are inclusive, hence the + 1: 200 to 299 is 100 bytes.
    reply = HttpReply::withStatus(206, file.substr(span->first, span->second - span->first + 1));
    reply.header("Content-Range", "bytes " + std::to_string(span->first) + "-" + std::to_string(span->second) + "/" +
                                      std::to_string(file.size()));
  } else {
    reply = HttpReply::ok(file);
  }
  reply.header("Content-Type", contentType).header("Accept-Ranges", "bytes");
  return reply;
}

// Each request uses up one queued fault, even when it ends in a 404 or 416 that the fault doesn't
// alter. Drop and Stall act before the lookup, so they also hit paths that have no file.
HttpReply MusicFileServer::answer(const HttpRequestRecord& request) {
  std::lock_guard<std::mutex> g(mutex_);
  Fault fault;
  if (!faults_.empty()) {
    fault = faults_.front();
    faults_.pop_front();
  }
  if (fault.kind == Fault::Kind::Drop) return HttpReply::dropped();
  if (fault.kind == Fault::Kind::Stall) return HttpReply::stalled(fault.hold);
  auto it = files_.find(request.path());
  if (it == files_.end()) return HttpReply::withStatus(404);
  HttpReply reply = byteRangeReply(request, it->second);
  if (reply.status == 416) return reply;
  if (fault.kind == Fault::Kind::CutAfter) {
    // Noted before the cut, and for a range it is the length of that part: a 100-byte range cut
    // after 30 announces 100, sends 30 and closes.
    reply.announcedLength = static_cast<std::int64_t>(reply.body.size());
    reply.body = reply.body.substr(0, std::min(fault.bytes, reply.body.size()));
    reply.close = true;
  } else if (fault.kind == Fault::Kind::NoContentLength) {
    // Without a length only the closing of the connection can mark the end of the body.
    reply.withContentLength = false;
    reply.close = true;
  } else if (fault.kind == Fault::Kind::Held) {
    reply.holdBeforeHead = fault.hold;
  }
  return reply;
}

}  // namespace nrloop
