/*
 * Keeps one process-wide certificate file path behind a mutex, taken from the environment at first
 * use and replaceable afterwards.
 */
#include "pf/net/TrustSettings.h"

#include <cstdlib>
#include <mutex>

namespace pf::net {

namespace {

struct TrustSetting {
  std::mutex mutex;
  std::optional<std::string> file;
  TrustSetting() {
    if (const char* env = std::getenv("NR_CA_FILE"); env && *env) file = env;
  }
};

TrustSetting& trustSetting() {
  // Never deleted, so code that still runs during the program's exit can use it.
  static auto* s = new TrustSetting;
  return *s;
}

}  // namespace

std::optional<std::string> TrustSettings::trustedCertificatesFile() {
  auto& s = trustSetting();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.file;
}

void TrustSettings::setTrustedCertificatesFile(std::optional<std::string> path) {
  // An empty path counts as none, and setting none also drops the environment's file.
  if (path && path->empty()) path.reset();
  auto& s = trustSetting();
  std::lock_guard<std::mutex> g(s.mutex);
  s.file = std::move(path);
}

}  // namespace pf::net
