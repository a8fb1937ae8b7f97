// Server lists from answers ("ipData") are outside input: the reader must
// stay inside the attribute whatever its counts say, and the settings object
// must keep every list pair whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "foundation/NRConfig.h"
#include "foundation/NRServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto config = nrfuzz::configIn(nrfuzz::scratchFolder());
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
