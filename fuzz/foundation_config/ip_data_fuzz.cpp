// Server lists from answers ("ipData") are outside input: the reader must
// stay inside the attribute whatever its counts say, and the settings object
// must keep every list pair whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "foundation/NRConfig.h"
#include "foundation/NRServerList.h"
#include "pf/core/Bundle.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace {

std::shared_ptr<NRConfig> makeConfig() {
  const auto dir = std::filesystem::temp_directory_path() / "ip_data_fuzz";
  std::filesystem::create_directories(dir);
  NRConfig::Options o;
  o.defaults = std::make_shared<pf::core::UserDefaults>((dir / "defaults.plist").string());
  o.secrets = std::make_shared<pf::core::SecretStore>((dir / "secrets.plist").string());
  o.bundle = std::make_shared<pf::core::Bundle>(dir.string());
  return NRConfig::create(std::move(o));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto config = makeConfig();
  auto groups = NRParseIpData(data, size);
  if (groups) {
    for (const auto& g : *groups) {
      if (g.list.addresses.size() != g.list.ports.size()) std::abort();
    }
  }
  config->setIpList(pf::core::Bytes(data, data + size));
  for (int t = -1; t <= 8; ++t) {
    config->serverUrlForRequestType(t, std::nullopt);
    config->serverUrlForRequestType(t, std::string("http://h.example/p/q.jpg"));
    config->updateIpList(t, (size & 1) != 0);
  }
  for (int s : {1, 2, 4, 8, 16, 32, 64, 128}) {
    auto list = config->serverList(s);
    if (list && list->addresses.size() != list->ports.size()) std::abort();
  }
  return 0;
}
