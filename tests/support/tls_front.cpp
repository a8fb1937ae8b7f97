/*
 * Makes throwaway certificates with OpenSSL and runs a TLS endpoint on loopback that relays the
 * decrypted bytes to a plain backend port. Both front constructors set the backend, fill the
 * context and the PEM text, and only then start the acceptor thread, which gives each connection a
 * worker thread of its own. The workers share the SSL_CTX, the atomic counters and the stop pipe.
 * The destructor signals through that pipe, joins the acceptor, then the workers, and releases the
 * descriptors and the context last.
 */
#include "tls_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace nrtest {

namespace {

// Encodes into a memory BIO and copies the text out before BIO_free, because the pointer from
// BIO_get_mem_data belongs to the BIO. The certificate stays the caller's.
std::string pemOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

// Parses `value` in OpenSSL's configuration syntax. Issuer and subject go into the context because
// values such as "hash" and "keyid:always" are worked out from those certificates. X509_add_ext
// stores a copy, so the local extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
  if (!ext) throw std::runtime_error("TLS front: bad certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate valid from an hour ago for a day, with a random serial.
X509* newCertificate(EVP_PKEY* key, const char* commonName) {
  X509* cert = X509_new();
  if (!cert) throw std::runtime_error("TLS front: no certificate");
  // The field holds the version minus one: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
  BN_free(serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  // The certificate takes its own reference to the key; the caller still has to free its own.
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Issuer name, extensions and signature are still absent. The caller adds them, signs last, and
  // owns the result.
  return cert;
}

}  // namespace

// Owns the key and the certificate. Both OpenSSL free functions accept null, so a constructor that
// throws halfway is still cleaned up by this destructor.
struct TestCertificateAuthority::Impl {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem;
  ~Impl() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : impl_(std::make_unique<Impl>()) {
  impl_->key = EVP_EC_gen("P-256");
  if (!impl_->key) throw std::runtime_error("TLS front: no authority key");
  X509* cert = newCertificate(impl_->key, commonName.c_str());
  // Stored before the steps below, so that a throw from one of them still frees the certificate
  // through Impl.
  impl_->cert = cert;
  X509_set_issuer_name(cert, X509_get_subject_name(cert));
  addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Needed before the authority issues anything: the "keyid:always" of an issued certificate
  // copies this identifier and fails without it.
  addExtension(cert, cert, NID_subject_key_identifier, "hash");
  // The signature covers the names and extensions, so it comes after them. X509_sign returns the
  // signature's size, or 0 on failure.
  if (X509_sign(cert, impl_->key, EVP_sha256()) <= 0) throw std::runtime_error("TLS front: authority not signed");
  impl_->pem = pemOf(cert);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::certificatePEM() const { return impl_->pem; }

bool TestCertificateAuthority::writeCertificateFile(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(impl_->pem.data(), 1, impl_->pem.size(), f) == impl_->pem.size();
  // The file is closed even after a short write, and a failed close also gives false, since
  // buffered bytes may reach the file only then.
  return std::fclose(f) == 0 && ok;
}

// State shared by the acceptor and the workers. The backend, descriptors and context are set
// before the acceptor starts and stay unchanged until the threads are joined, so they are read
// without a lock.
struct TlsFront::Impl {
  std::uint16_t backend = 0;
  std::uint16_t port = 0;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  SSL_CTX* ctx = nullptr;
  std::string pem;
  std::atomic<std::size_t> ok{0};
  std::atomic<std::size_t> failed{0};
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex mutex;
  // A finished worker stays in the list until the destructor joins it.
  std::list<std::thread> workers;

  void makeCertificate();
  void makeIssuedCertificate(const TestCertificateAuthority& issuer);
  void start();
  void acceptLoop();
  void serve(int fd);
};

// Makes the certificate its own issuer, so a verifying client finds no trusted root above it, then
// loads it into a new server context.
void TlsFront::Impl::makeCertificate() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("TLS front: no key");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // Clients match a numeric host against an alternative name of type IP, not against a DNS name.
  if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
  }
  X509_sign(cert, key, EVP_sha256());
  ctx = SSL_CTX_new(TLS_server_method());
  // The context takes its own references to certificate and key, so the frees below drop only the
  // local ones.
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  pem = pemOf(cert);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Like makeCertificate, but the issuer name, the key identifier and the signature come from the
// authority. The authority is read only during this call, so it need not outlive the front.
void TlsFront::Impl::makeIssuedCertificate(const TestCertificateAuthority& issuer) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("TLS front: no key");
  X509* cert = newCertificate(key, "127.0.0.1");
  X509* ca = issuer.impl().cert;
  X509_set_issuer_name(cert, X509_get_subject_name(ca));
  addExtension(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert, ca, NID_key_usage, "critical,digitalSignature");
  addExtension(cert, ca, NID_ext_key_usage, "serverAuth");
  addExtension(cert, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  addExtension(cert, ca, NID_subject_key_identifier, "hash");
  addExtension(cert, ca, NID_authority_key_identifier, "keyid:always");
  // Signed with the authority's private key; the front's own `key` only proves possession during
  // handshakes.
  if (X509_sign(cert, issuer.impl().key, EVP_sha256()) <= 0) throw std::runtime_error("TLS front: not signed");
  ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  pem = pemOf(cert);
  X509_free(cert);
  EVP_PKEY_free(key);
}

void TlsFront::Impl::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before the listener, so no further connection is taken once a stop is signalled. The
    // byte is not read out, which keeps the pipe readable for the workers polling it as well.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept(listenFd, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> g(mutex);
    workers.emplace_back([this, fd] { serve(fd); });
  }
}

void TlsFront::Impl::serve(int fd) {
  // A client that gives up mid-handshake closes its end: the writes here then
  // fail with EPIPE instead of raising SIGPIPE, which would end the test
  // process. (The signal of a failed write goes to the writing thread.)
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  int backendFd = -1;
  if (SSL_accept(ssl) != 1) {
    ++failed;
  } else {
    // Counted before the backend is dialled: an unreachable backend still leaves a completed
    // handshake.
    ++ok;
    backendFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(backend);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(backendFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      char buf[16384];
      bool open = true;
      while (open && !stopping.load()) {
        // Bytes already decrypted inside `ssl` are invisible to poll. Polling while some are
        // pending could leave them waiting for a client that has nothing more to send.
        if (SSL_pending(ssl) == 0) {
          pollfd fds[3] = {{fd, POLLIN, 0}, {backendFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
          // A timeout or an interrupted poll goes back to the loop condition, so `stopping` is
          // looked at again at least every 200 ms while idle.
          if (::poll(fds, 3, 200) <= 0) continue;
          if (fds[2].revents) break;
          if (fds[1].revents) {
            ssize_t n = ::read(backendFd, buf, sizeof buf);
            // A read of 0 means the backend has closed; what it sent before that has already been
            // passed on.
            if (n <= 0 || SSL_write(ssl, buf, static_cast<int>(n)) <= 0) break;
            continue;
          }
          if (!fds[0].revents) continue;
        }
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        // A write may take only part: with n = 1000 and 600 written first, the next round sends
        // 400 bytes from buf + 600.
        for (int sent = 0; sent < n;) {
          ssize_t w = ::write(backendFd, buf + sent, static_cast<std::size_t>(n - sent));
          if (w <= 0) {
            // The break leaves only the inner loop; clearing `open` ends the outer one.
            open = false;
            break;
          }
          sent += static_cast<int>(w);
        }
      }
    }
    // Sends the TLS close alert, by which the client tells a proper end from a cut connection.
    SSL_shutdown(ssl);
  }
  if (backendFd >= 0) ::close(backendFd);
  // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open and it is closed
  // separately.
  SSL_free(ssl);
  ::close(fd);
}

void TlsFront::Impl::start() {
  if (::pipe(stopPipe) != 0) throw std::runtime_error("TLS front: pipe");
  listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, so the kernel picks a free one; getsockname below reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd, 64) != 0)
    throw std::runtime_error("TLS front: listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  // Started last, because the loop uses the listener, the pipe and the context at once.
  acceptor = std::thread([this] { acceptLoop(); });
}

TlsFront::TlsFront(std::uint16_t backendPort) : impl_(std::make_unique<Impl>()) {
  impl_->backend = backendPort;
  impl_->makeCertificate();
  impl_->start();
}

TlsFront::TlsFront(std::uint16_t backendPort, const TestCertificateAuthority& issuer)
    : impl_(std::make_unique<Impl>()) {
  impl_->backend = backendPort;
  impl_->makeIssuedCertificate(issuer);
  impl_->start();
}

TlsFront::~TlsFront() {
  // Set before the byte is written, so a worker woken by the pipe finds the flag already up.
  impl_->stopping = true;
  char byte = 1;
  (void)!::write(impl_->stopPipe[1], &byte, 1);
  impl_->acceptor.join();
  {
    // The acceptor has ended, so the list can no longer grow. Workers do not take this mutex, so
    // joining under it cannot deadlock.
    std::lock_guard<std::mutex> g(impl_->mutex);
    for (auto& t : impl_->workers) t.join();
  }
  ::close(impl_->listenFd);
  ::close(impl_->stopPipe[0]);
  ::close(impl_->stopPipe[1]);
  SSL_CTX_free(impl_->ctx);
}

std::uint16_t TlsFront::port() const { return impl_->port; }
std::string TlsFront::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}
const std::string& TlsFront::certificatePEM() const { return impl_->pem; }
// A snapshot: workers may still be counting while the test reads it.
std::size_t TlsFront::handshakes() const { return impl_->ok.load(); }
std::size_t TlsFront::failedHandshakes() const { return impl_->failed.load(); }

}  // namespace nrtest
