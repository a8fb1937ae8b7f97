#pragma once
// Set-up shared by the targets (and the seed writer) that run the client's
// own services: a configuration kept in a scratch folder, and random bytes
// that are the same on every run.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Random.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace nrfuzz {

// A configuration whose defaults and secrets are files in `folder`; with
// `folderIsBundle` the folder also stands for the program's bundle.
inline std::shared_ptr<NRConfig> configIn(const std::filesystem::path& folder, bool folderIsBundle = true) {
  std::filesystem::create_directories(folder);
  NRConfig::Options o;
  o.defaults = std::make_shared<pf::core::UserDefaults>((folder / "defaults.plist").string());
  o.secrets = std::make_shared<pf::core::SecretStore>((folder / "secrets.plist").string());
  if (folderIsBundle) o.bundle = std::make_shared<pf::core::Bundle>(folder.string());
  return NRConfig::create(std::move(o));
}

// The command cipher draws its filler from here: with the same bytes on
// every run, an input (and a seed written with them) replays the same way.
inline void fixRandomBytes() {
  pf::core::Random::setGenerator([](std::uint8_t* out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 11);
  });
}

}  // namespace nrfuzz
