#pragma once
// Which certificate authorities https loads trust. By default the system's
// bundle. A file of PEM certificates may be named instead (a deployment's
// own authority, a staging service, a test): from then on every https load
// verifies the server's chain against the certificates of that file, in
// place of the system's bundle. The check of the chain and of the host name
// is never turned off; a named file that is missing or unreadable makes
// https loads fail with kURLErrorServerCertificateUntrusted.
//
// The environment variable NR_CA_FILE names the file when the process
// starts; setTrustedCertificatesFile changes it for loads started later.
// Safe from any thread.

#include <optional>
#include <string>

namespace pf::net {

class TrustSettings {
 public:
  // The named file, or nothing for the system's bundle.
  static std::optional<std::string> trustedCertificatesFile();
  // An empty path counts as none.
  static void setTrustedCertificatesFile(std::optional<std::string> path);
};

}  // namespace pf::net
