#pragma once
// Support for the sample service tests: raw HTTP posts to the service, the
// command packets a client sends (built with the project's own packet code
// and cipher) and the answers read back the same way.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "loopback/command_server.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"
#include "../support/hang_guard.h"

namespace sample_test {

struct RawReply {
  int status = 0;  // 0: no reply at all
  std::string body;
};

// Binds a client socket to `from` (a loopback address; nothing: the
// system's choice, 127.0.0.1).
inline void bindFrom(int fd, const char* from) {
  if (!from) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
}

// Sends `head` (the request line and fields, without the blank line) and
// `body`, from `from` if given; reads the reply to the end (the service
// closes every connection).
// `answerBound`: how long it waits for the answer's next bytes (a request
// queued behind many others of one account is answered in its turn).
inline RawReply rawPost(std::uint16_t port, const std::string& path, const std::string& body,
                        std::optional<std::size_t> announced = std::nullopt, const char* from = nullptr,
                        std::chrono::seconds answerBound = std::chrono::seconds{20}) {
  RawReply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bindFrom(fd, from);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
  timeval tv{static_cast<time_t>(answerBound.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                        "Content-Type: application/octet-stream\r\nContent-Length: " +
                        std::to_string(announced.value_or(body.size())) + "\r\n\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string in;
  char buf[16384];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto headEnd = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return reply;
  reply.status = std::stoi(in.substr(9, 3));
  reply.body = in.substr(headEnd + 4);
  return reply;
}

// A GET of a path; the reply's content type goes to `type`, its Location
// field to `location`.
inline RawReply rawGet(std::uint16_t port, const std::string& path, std::string* type = nullptr,
                       std::string* location = nullptr, const char* from = nullptr) {
  RawReply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bindFrom(fd, from);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string in;
  char buf[16384];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto headEnd = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return reply;
  reply.status = std::stoi(in.substr(9, 3));
  reply.body = in.substr(headEnd + 4);
  auto field = [&](const std::string& name) {
    const auto at = in.find("\r\n" + name + ": ");
    const auto from = at + name.size() + 4;
    return at == std::string::npos || at > headEnd ? std::string() : in.substr(from, in.find("\r\n", from) - from);
  };
  if (type) *type = field("Content-Type");
  if (location) *location = field("Location");
  return reply;
}

// A command packet as a client sends it: envelope attributes and a body
// enciphered with the given cipher.
inline std::string commandPacket(const std::string& function, const nrloop::CommandAttrs& body,
                                 const std::string& sid = {}, const CCrypt& cipher = CCrypt(),
                                 std::int32_t requestId = 7) {
  qor::BundlePacket packet;
  packet.requestId = requestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  nrloop::CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  if (!sid.empty()) envelope.set("sid", sid);
  envelope.set("brisel", cipher.encrypt(body.encode()));
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

// An answer read back: its envelope, and its body when it has one that
// deciphers.
struct Answer {
  bool decoded = false;
  std::int32_t requestId = 0;
  std::string function;
  nrloop::CommandAttrs envelope;
  std::optional<nrloop::CommandAttrs> body;
  std::int32_t iRet() const { return envelope.int32("iRet").value_or(-99999); }
  std::int32_t ret() const { return body ? body->int32("ret").value_or(-99999) : -99999; }
};

inline Answer readAnswer(const std::string& bytes) {
  Answer a;
  nrloop::HttpRequestRecord http;
  http.body = bytes;
  // The answer has the shape of a request packet; the command server's decoder reads both.
  const nrloop::CommandRecord record = nrloop::CommandServer::decode(http);
  a.decoded = record.decoded;
  a.requestId = record.requestId;
  a.function = record.functionName;
  a.envelope = record.envelope;
  a.body = record.body;
  return a;
}

}  // namespace sample_test

#include <poll.h>

#include <chrono>
#include <string_view>

namespace sample_test {

// A client socket held open by a test: it sends what the test says, reads
// nothing unless asked and tells when the server closed it. It may come from
// another loopback address and take a small receive buffer (a client that
// reads slowly).
class RawClient {
 public:
  RawClient(std::uint16_t port, const char* from = nullptr, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    bindFrom(fd_, from);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // Whether any of an answer has come yet (read nothing).
  bool answerBegun() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until the server closes the connection or `bound` (real time, a
  // safety bound) passes; true when it closed. What came is kept in received().
  bool closedWithin(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;  // closed, or reset
      received_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Appends what has come to `into`, waiting for it (real time, bounded only
  // against a hang); false once the server closed the connection or nothing came.
  bool readSome(std::string& into, std::chrono::milliseconds bound = nrtest::kHangGuard) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(bound.count())) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // The status of the reply read so far (0: none).
  int status() const {
    return received_.rfind("HTTP/1.1 ", 0) == 0 && received_.size() >= 12 ? std::stoi(received_.substr(9, 3)) : 0;
  }
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

// The head of a command POST announcing `length` body bytes.
inline std::string commandHead(std::size_t length) {
  return "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

}  // namespace sample_test
