/*
 * Turns the bundle's resource path into an absolute file address for its images folder.
 */
#include "NRSummaryHtml.h"

#include <filesystem>

#include "pf/core/Bundle.h"

namespace nrprofile {

std::string bundleImagesBaseUrl() {
  std::error_code ec;
  // With ec given, a filesystem error yields an empty path instead of throwing.
  std::string folder = std::filesystem::absolute(pf::core::Bundle::mainBundle()->resourcePath(), ec).string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return "file://" + folder + "images/";
}

}  // namespace nrprofile
