#pragma once
// A TLS front for the loopback servers: it accepts TLS on 127.0.0.1
// (ephemeral port) with a self-signed certificate made when it starts (for
// the address 127.0.0.1, trusted by nobody) and forwards the plain bytes of
// each connection to a backend port on 127.0.0.1. A client that verifies
// certificates refuses it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nrtest {

class TlsFront {
 public:
  explicit TlsFront(std::uint16_t backendPort);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  std::uint16_t port() const;
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;
  // The certificate, PEM encoded.
  const std::string& certificatePEM() const;
  // TLS handshakes that completed, and those that failed.
  std::size_t handshakes() const;
  std::size_t failedHandshakes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrtest
