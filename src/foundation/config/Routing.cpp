// Server routing: URL and host per request type, the fail-over walk and the
// reader of delivered server lists.

#include <algorithm>
#include <mutex>

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/Lock.h"
#include "pf/core/UserDefaults.h"

namespace {

constexpr std::string_view kSavedCommandIPs = "drunIPs";
constexpr std::string_view kSavedCommandPorts = "drunPorts";
constexpr std::int32_t kFallbackPort = 80;
constexpr int kCommandPair = 0;

// The list pair a request type reads (index = bit of its selector).
int pairIndexForType(std::int32_t t) {
  // Pair 3 belongs to no type here; only selector 8 reaches it, through setIpList and serverList.
  switch (t) {
    case 0: case 6: return 0;  // command servers
    case 1: return 2;          // picture upload
    case 2: return 4;          // video upload
    case 3: return 5;          // second video upload
    case 4: return 1;          // picture download
    case 5: return 6;          // head-picture download
    case 7: return 7;          // audio download
    default: return -1;
  }
}

// A selector is a single bit, and bit n stands for pair n: 16 is bit 4, so pair 4. Zero or several
// bits, such as 3, give -1; setIpList skips such a group and serverList answers null.
int pairIndexForSelector(unsigned selector) {
  switch (selector) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    case 128: return 7;
    default: return -1;
  }
}

// The failure counter of a request type; type 6 has none.
int counterIndexForType(std::int32_t t) { return (t >= 0 && t <= 7 && t != 6) ? t : -1; }

std::string hostPort(std::uint32_t address, std::uint32_t port) {
  return NRDottedAddress(address) + ":" + std::to_string(static_cast<std::int32_t>(port));
}

// Where the second path component of a URL (the host, with any port) lies:
// component 0 is the scheme ("http:"), empty components are skipped as a
// path's are.
struct HostSpan {
  std::size_t begin = std::string::npos;
  std::size_t end = std::string::npos;
};

HostSpan hostSpan(const std::string& url) {
  HostSpan span;
  std::size_t i = 0;
  const std::size_t n = url.size();
  for (int component = 0; component < 2; ++component) {
    while (i < n && url[i] == '/') ++i;
    if (i == n) return span;
    std::size_t start = i;
    while (i < n && url[i] != '/') ++i;
    if (component == 1) {
      span.begin = start;
      span.end = i;
    }
  }
  return span;
}

// The pointer is copied under the pair's lock and the list is read after the lock is released.
// That works because a published list is const and is replaced rather than edited, so a reader
// keeps the old one alive.
std::shared_ptr<const NRServerAddressList> readPair(const NRConfig::Routing& r, int index) {
  pf::core::Synchronized guard(r.pairLocks[index]);
  return r.pairs[index];
}

void writePair(NRConfig::Routing& r, int index, std::shared_ptr<const NRServerAddressList> list) {
  pf::core::Synchronized guard(r.pairLocks[index]);
  r.pairs[index] = std::move(list);
}

// The saved command list; null when nothing (or nothing usable) is saved.
std::shared_ptr<const NRServerAddressList> loadSavedCommandList(const pf::core::UserDefaults& d) {
  auto ips = d.arrayForKey(kSavedCommandIPs);
  auto ports = d.arrayForKey(kSavedCommandPorts);
  if (!ips || !ports) return nullptr;
  auto list = std::make_shared<NRServerAddressList>();
  // Addresses and ports are matched by index, so the surplus of a longer array is dropped: three
  // addresses with two ports give two servers.
  const std::size_t n = std::min(ips->size(), ports->size());
  for (std::size_t i = 0; i < n; ++i) {
    list->addresses.push_back(static_cast<std::uint32_t>((*ips)[i].toInt64()));
    list->ports.push_back(static_cast<std::uint32_t>((*ports)[i].toInt64()));
  }
  if (list->empty()) return nullptr;
  return list;
}

void saveCommandList(pf::core::UserDefaults& d, const NRServerAddressList& list) {
  pf::core::Array ips, ports;
  ips.reserve(list.addresses.size());
  ports.reserve(list.ports.size());
  // An address with its top bit set is stored as a negative number; the cast to uint32_t in
  // loadSavedCommandList brings the same bits back.
  for (auto a : list.addresses) ips.emplace_back(static_cast<std::int32_t>(a));
  for (auto p : list.ports) ports.emplace_back(static_cast<std::int64_t>(p));
  d.setObject(pf::core::Value(std::move(ips)), kSavedCommandIPs);
  d.setObject(pf::core::Value(std::move(ports)), kSavedCommandPorts);
}

}  // namespace

// The front of the type's list wins, then the given URL, then the upload URL for the two upload
// types, then the fallback address of the current urlState, then the domain URL. updateIpList
// drops that front entry after repeated failures, which moves requests to the next server.
std::string NRConfig::serverUrlForRequestType(std::int32_t t, const std::optional<std::string>& u) const {
  const int pair = pairIndexForType(t);
  if (pair < 0) return u.value_or(std::string());

  const std::string* pathPart = nullptr;
  if (t == kNRRequestTypeCommand || t == kNRRequestTypePostMessage) pathPart = &urlDomainPart_;
  if (t == kNRRequestTypeUpload) pathPart = &urlUploadPart_;

  auto build = [&](std::uint32_t address, std::uint32_t port) {
    const std::string hp = hostPort(address, port);
    if (!u || pathPart) return "http://" + hp + "/" + (pathPart ? *pathPart : std::string());
    // The scheme and host of the given URL give way to the address; the
    // rest of it stays as it is.
    HostSpan span = hostSpan(*u);
    std::string rest = span.end == std::string::npos ? std::string() : u->substr(span.end);
    return "http://" + hp + rest;
  };

  auto list = readPair(*routing_, pair);
  std::uint32_t a = 0, p = 0;
  if (list && !list->empty()) {
    a = list->addresses.front();
    p = list->ports.front();
  }
  // A zero address or port counts as no server; a missing or empty list ends here too, as both
  // values start at 0.
  if (a != 0 && p != 0) return build(a, p);
  if (u) return *u;
  if (t == kNRRequestTypeUpload || t == kNRRequestTypeVideoUpload) return serverUploadURL_;
  const std::int32_t state = routing_->urlState.load();
  // States 1 to 4 use fallback entries 0 to 3. The size test is needed because a chosen host has
  // no fallback addresses.
  if (state >= 1 && state <= 4 && static_cast<std::size_t>(state) <= fallbackAddresses_.size()) {
    return build(fallbackAddresses_[state - 1], kFallbackPort);
  }
  return serverDomainURL_;
}

std::string NRConfig::hostForRequestType(std::int32_t t, const std::optional<std::string>& u) const {
  if (u) {
    HostSpan span = hostSpan(*u);
    if (span.begin == std::string::npos) return std::string();
    return u->substr(span.begin, span.end - span.begin);
  }
  if (t == kNRRequestTypeUpload || t == kNRRequestTypeVideoUpload) return serverUploadHost_;
  return serverDomainHost_;
}

// The first failure in a row is only counted. With a list, the second drops the front server and
// restarts the count, so each server gets two tries. Command requests without a list step urlState
// and keep the count: from state 0, failures two to five give states 1 to 4 and the sixth gives 5.
void NRConfig::updateIpList(std::int32_t t, bool status) {
  const int counter = counterIndexForType(t);
  if (counter < 0) return;
  Routing& r = *routing_;
  // Held while a pair lock is taken below, so code that holds a pair lock must not take failMutex.
  std::lock_guard lock(r.failMutex);
  if (status) {
    // Success leaves urlState and the list as they are, so the server that answered stays in use.
    r.counters[counter] = 0;
    return;
  }
  const std::int16_t old = r.counters[counter];
  r.counters[counter] = static_cast<std::int16_t>(old + 1);
  if (old < 1) return;

  const int pair = pairIndexForType(t);
  {
    pf::core::Synchronized guard(r.pairLocks[pair]);
    const auto& current = r.pairs[pair];
    if (current && !current->empty()) {
      r.counters[counter] = 0;
      // Shortens a copy, since readers may still hold the current list outside the lock.
      auto shorter = std::make_shared<NRServerAddressList>(*current);
      shorter->addresses.erase(shorter->addresses.begin());
      shorter->ports.erase(shorter->ports.begin());
      if (shorter->empty()) {
        r.pairs[pair] = nullptr;
      } else {
        r.pairs[pair] = std::move(shorter);
      }
      return;
    }
  }
  if (t != kNRRequestTypeCommand) return;
  std::int32_t state = r.urlState.load() + 1;
  if (state == 5) {
    r.urlState.store(5);
    // With nothing saved the pair stays empty and state 5 selects no fallback address; two more
    // failures then turn 6 into 0.
    writePair(r, kCommandPair, loadSavedCommandList(*defaults_));
    r.counters[counter] = 0;
    return;
  }
  if (state >= 6) state = 0;
  r.urlState.store(state);
}

void NRConfig::setIpList(const std::optional<pf::core::Bytes>& ipData) {
  if (!ipData || ipData->empty()) return;
  // Counts that promise more bytes than the attribute holds: the attribute
  // is dropped whole, no list changes.
  auto groups = NRParseIpData(ipData->data(), ipData->size());
  if (!groups) return;
  Routing& r = *routing_;
  // A delivery of zero groups clears every pair, but leaves urlState and the saved command list
  // alone.
  if (groups->empty()) {
    for (int i = 0; i < Routing::kPairs; ++i) writePair(r, i, nullptr);
    return;
  }
  for (auto& group : *groups) {
    const int pair = pairIndexForSelector(group.selector);
    if (pair < 0) continue;
    auto list = std::make_shared<const NRServerAddressList>(std::move(group.list));
    pf::core::Synchronized guard(r.pairLocks[pair]);
    r.pairs[pair] = list;
    if (pair == kCommandPair) {
      // Once this list is used up, the walk goes from 5 to 0, the domain URL, and not to the
      // fallback addresses.
      r.urlState.store(5);
      saveCommandList(*defaults_, *list);
    }
  }
}

std::shared_ptr<const NRServerAddressList> NRConfig::serverList(int selector) const {
  const int pair = selector >= 0 ? pairIndexForSelector(static_cast<unsigned>(selector)) : -1;
  if (pair < 0) return nullptr;
  return readPair(*routing_, pair);
}

std::int32_t NRConfig::urlState() const { return routing_->urlState.load(); }

std::int16_t NRConfig::failureCount(std::int32_t t) const {
  const int counter = counterIndexForType(t);
  if (counter < 0) return 0;
  std::lock_guard lock(routing_->failMutex);
  return routing_->counters[counter];
}

std::int16_t NRConfig::areacode() const { return routing_->areacode.load(); }
void NRConfig::setAreacode(std::int16_t areacode) { routing_->areacode.store(areacode); }

void NRConfig::setUploadUserLogFlag(bool flag) { defaults_->setBool(flag, "KeyForUploadUserLog"); }
