/*
 * Runs a small HTTPS responder on loopback with a single thread. The constructor prepares the
 * certificate, the context, the listener and the wake pipe before it starts that thread.
 * Connections are served one at a time, from accept to close, so a second client waits in the
 * listen backlog. The destructor writes to the pipe and joins the thread before it closes what the
 * thread uses.
 */
#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace nrtest {

struct TlsServer::Impl {
  std::string body;
  int listenFd = -1;
  int wakeFds[2] = {-1, -1};
  std::uint16_t port = 0;
  SSL_CTX* ctx = nullptr;
  std::thread thread;
  // Atomic because the test reads them while the serving thread counts.
  std::atomic<int> accepted{0}, handshakes{0}, answered{0};

  void serve() {
    for (;;) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Looked at before the listener, so a connection still waiting is not taken once the wake
      // byte is there.
      if (fds[1].revents) return;
      int fd = accept(listenFd, nullptr, nullptr);
      if (fd < 0) continue;
      ++accepted;
      // Each receive waits at most five seconds, so a client that connects and stays silent cannot
      // hold up the only thread for good.
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        ++handshakes;
        char buf[4096];
        // One successful read counts as the request; its content is not looked at, so path and
        // method make no difference.
        if (SSL_read(ssl, buf, sizeof buf) > 0) {
          // Content-Length is the body's size in bytes: the default "not audio" gives 9.
          std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
          SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
          ++answered;
        }
        SSL_shutdown(ssl);
      }
      // Frees the TLS state but not the descriptor, which is closed next.
      SSL_free(ssl);
      close(fd);
    }
  }
};

TlsServer::TlsServer(std::string body) : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, so the chain ends here, at a certificate no client has
  // been told to trust.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(impl_->ctx, cert);
  SSL_CTX_use_PrivateKey(impl_->ctx, key);
  // The context keeps its own references to both.
  X509_free(cert);
  EVP_PKEY_free(key);

  impl_->listenFd = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose; getsockname below tells which it was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(impl_->listenFd, 16);
  socklen_t len = sizeof addr;
  getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  if (pipe(impl_->wakeFds) != 0) impl_->wakeFds[0] = impl_->wakeFds[1] = -1;
  impl_->thread = std::thread([this] { impl_->serve(); });
}

TlsServer::~TlsServer() {
  char c = 1;
  if (write(impl_->wakeFds[1], &c, 1) != 1) {
  }
  impl_->thread.join();
  close(impl_->listenFd);
  close(impl_->wakeFds[0]);
  close(impl_->wakeFds[1]);
  SSL_CTX_free(impl_->ctx);
}

std::uint16_t TlsServer::port() const { return impl_->port; }
std::string TlsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}
int TlsServer::accepted() const { return impl_->accepted; }
int TlsServer::handshakes() const { return impl_->handshakes; }
int TlsServer::answered() const { return impl_->answered; }

}  // namespace nrtest
