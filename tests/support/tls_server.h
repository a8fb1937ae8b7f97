#pragma once
// A TLS listener on 127.0.0.1 (ephemeral port) with a self-signed
// certificate made at start, for tests that must see a client refuse an
// unverifiable peer. It completes handshakes it can and answers any request
// read over TLS with "200 OK" and a fixed body, then closes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nrtest {

class TlsServer {
 public:
  explicit TlsServer(std::string body = "not audio");
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::uint16_t port() const;
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;
  // Connections accepted, handshakes completed, requests answered.
  int accepted() const;
  int handshakes() const;
  int answered() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrtest
