#pragma once
// A TLS front for the loopback servers: it accepts TLS on 127.0.0.1
// (ephemeral port) and forwards the plain bytes of each connection to a
// backend port on 127.0.0.1. Its certificate (for the address 127.0.0.1) is
// either self-signed, made when it starts and trusted by nobody, so a client
// that verifies certificates refuses it; or signed by a throwaway authority
// of the test, so a client told to trust that authority accepts it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nrtest {

// A throwaway certificate authority made by a test: a fresh key and a
// self-signed authority certificate. A TlsFront made with it presents a
// server certificate it signed (for 127.0.0.1 and "localhost"), which a
// client trusting this authority accepts.
class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName = "NR throwaway test authority");
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // The authority's certificate, PEM encoded.
  const std::string& certificatePEM() const;
  // Writes the certificate (PEM) to `path`, replacing the file; false when
  // it cannot be written.
  bool writeCertificateFile(const std::string& path) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class TlsFront {
 public:
  explicit TlsFront(std::uint16_t backendPort);
  // A front whose server certificate the authority signed.
  TlsFront(std::uint16_t backendPort, const TestCertificateAuthority& issuer);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  std::uint16_t port() const;
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;
  // The server certificate, PEM encoded.
  const std::string& certificatePEM() const;
  // TLS handshakes that completed, and those that failed.
  std::size_t handshakes() const;
  std::size_t failedHandshakes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrtest
