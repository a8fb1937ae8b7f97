#pragma once
// The loopback music servers. MusicService records every XML POST to the
// player-service path ("/playerSvr/xp") and answers each from a script of
// framed answers ("@", the 4-byte big-endian XML length, the gzip stream of
// the XML); pictures are served by GET from paths the test names.
// MusicFileServer serves files with byte ranges and scripted faults. The
// framing and the byte-range answer are also used by the sample service.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include "loopback/http_server.h"

namespace nrloop {

// The gzip stream of `bytes` (window bits 31).
std::string gzipBytes(std::string_view bytes);
// "@", the length (the XML's own unless `announced` is given), the gzip of `xml`.
std::string frameMusicAnswer(std::string_view xml, std::optional<std::uint32_t> announced = std::nullopt);
// The answer to a GET of `file`: 206 with Content-Range for a "Range" header
// of the form "bytes=a-b" or "bytes=a-" (blanks after "=" allowed), 416 for a
// range outside the file, else 200 with the whole file; "Accept-Ranges" and
// the content type are set.
HttpReply byteRangeReply(const HttpRequestRecord& request, const std::string& file,
                         const std::string& contentType = "audio/mpeg");

class MusicService {
 public:
  static constexpr const char* kPlayerPath = "/playerSvr/xp";

  MusicService();
  ~MusicService();

  // "http://127.0.0.1:<port>/playerSvr/xp" and "127.0.0.1:<port>".
  std::string playerAddress() const;
  std::string host() const;

  // Answers for the next POSTs, in order; without one a POST gets 500.
  void enqueueAnswer(std::string_view xml);      // framed
  void enqueueRawAnswer(std::string bytes);      // sent as given
  void enqueueReply(HttpReply reply);            // any reply (stall, drop, status)
  // A picture served by GET at `path`.
  void setPicture(std::string path, std::string bytes);

  // The bodies of the POSTs received, in order.
  std::vector<std::string> bodies() const;
  std::vector<HttpRequestRecord> requests() const { return server_.requests(); }
  std::size_t requestCount() const { return server_.requestCount(); }
  void release() { server_.release(); }
  HttpServer& server() { return server_; }

 private:
  HttpReply answer(const HttpRequestRecord& request);

  mutable std::mutex mutex_;
  std::deque<HttpReply> script_;
  std::map<std::string, std::string> pictures_;
  HttpServer server_;
};

// A file server with byte ranges for streaming tests. A "Range" header of
// the form "bytes=a-b", "bytes=a-" (blanks after "=" allowed) gets 206 with
// Content-Range; others get the whole file. Each request may misbehave as
// scripted: cut short after some body bytes, dropped, stalled (answered
// empty once released), held (answered as usual once released), or sent
// without Content-Length.
class MusicFileServer {
 public:
  struct Fault {
    enum class Kind { None, CutAfter, Drop, Stall, NoContentLength, Held };
    Kind kind = Kind::None;
    std::size_t bytes = 0;  // CutAfter: body bytes sent before the connection closes
    HttpHold hold = HttpHold::untilReleased();  // Stall, Held
  };

  MusicFileServer();
  ~MusicFileServer();

  void setFile(std::string path, std::string bytes);
  // Faults for the next requests, in order.
  void enqueueFault(Fault fault);
  void clearFaults();
  std::string url(std::string_view path) const { return server_.url(path); }
  std::uint16_t port() const { return server_.port(); }
  std::vector<HttpRequestRecord> requests() const { return server_.requests(); }
  std::size_t requestCount() const { return server_.requestCount(); }
  void release() { server_.release(); }

  // The range a "Range" value asks for in a file of `size` bytes, or nothing
  // when it asks for no valid range.
  static std::optional<std::pair<std::uint64_t, std::uint64_t>> parseRange(std::string_view value, std::uint64_t size);

 private:
  HttpReply answer(const HttpRequestRecord& request);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::deque<Fault> faults_;
  HttpServer server_;
};

}  // namespace nrloop
