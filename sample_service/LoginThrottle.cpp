#include "LoginThrottle.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "SampleSeed.h"
#include "pf/core/Clock.h"

namespace sample {

namespace {
std::string randomSalt() {
  std::random_device device;
  std::string salt;
  for (int i = 0; i < 4; ++i) salt += std::to_string(device());
  return salt;
}
}  // namespace

LoginThrottle::LoginThrottle(LoginThrottleSettings settings) : settings_(settings), salt_(randomSalt()) {}

// The same for every case of a name; of a fixed size however long the name.
std::string LoginThrottle::key(const std::string& name) const {
  std::string lowered = name;
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return sha256Hex(salt_ + '\n' + lowered);
}

bool LoginThrottle::stale(const Entry& e, double now) const {
  return e.checking == 0 && now - e.lastFailure > settings_.forgetAfter && now >= e.notBefore;
}

LoginThrottle::Entry* LoginThrottle::find(Table& t, const std::string& k) const {
  auto it = t.index.find(k);
  return it == t.index.end() ? nullptr : &*it->second;
}

LoginThrottle::Entry* LoginThrottle::findOrMake(Table& t, std::size_t max, const std::string& k, double now) {
  if (Entry* e = find(t, k)) return e;
  // Stale entries go from the oldest end (each goes once: O(1) over time);
  // the first live one there is the oldest live one, so none behind it is stale.
  while (!t.order.empty() && stale(t.order.front(), now)) {
    t.index.erase(t.order.front().key);
    t.order.pop_front();
  }
  if (t.order.size() >= max) return nullptr;
  t.order.push_back(Entry{k, 0, 0, now, 0});
  t.index.emplace(k, std::prev(t.order.end()));
  return &t.order.back();
}

// Marks a failure (or a fresh start) now: the entry moves to the newest end.
void LoginThrottle::touch(Table& t, Entry& e, double now) {
  e.lastFailure = now;
  auto it = t.index.at(e.key);
  t.order.splice(t.order.end(), t.order, it);
}

std::optional<double> LoginThrottle::admit(const std::string& name, bool known) {
  const std::string k = key(name);
  std::lock_guard<std::mutex> g(mutex_);
  const double now = pf::core::monotonicNow();
  Table& t = table(known);
  Entry* e = findOrMake(t, limit(known), k, now);
  if (!e) {
    // Full of live entries: wait until the oldest may go.
    const Entry& oldest = t.order.front();
    return std::max(settings_.firstDelay, std::max(oldest.lastFailure + settings_.forgetAfter, oldest.notBefore) - now);
  }
  if (stale(*e, now)) {
    e->failures = 0;
    e->notBefore = 0;
    touch(t, *e, now);
  }
  if (now < e->notBefore) return e->notBefore - now;
  // Past the free failures, one attempt at a time.
  if (e->checking > 0 && e->failures + e->checking >= settings_.freeFailures) return settings_.firstDelay;
  ++e->checking;
  return std::nullopt;
}

void LoginThrottle::failed(const std::string& name, bool known) {
  const std::string k = key(name);
  std::lock_guard<std::mutex> g(mutex_);
  const double now = pf::core::monotonicNow();
  Table& t = table(known);
  // An entry ended by a success meanwhile (attempts checked at once) is made again.
  Entry* e = findOrMake(t, limit(known), k, now);
  if (!e) return;
  if (e->checking > 0) --e->checking;
  ++e->failures;
  touch(t, *e, now);
  const int over = e->failures - settings_.freeFailures;
  if (over >= 0) {
    const double delay = std::min(settings_.longestDelay, settings_.firstDelay * std::ldexp(1.0, std::min(over, 30)));
    e->notBefore = now + delay;
  }
}

void LoginThrottle::succeeded(const std::string& name, bool known) {
  const std::string k = key(name);
  std::lock_guard<std::mutex> g(mutex_);
  Table& t = table(known);
  auto it = t.index.find(k);
  if (it == t.index.end()) return;
  t.order.erase(it->second);
  t.index.erase(it);
}

void LoginThrottle::abandoned(const std::string& name, bool known) {
  const std::string k = key(name);
  std::lock_guard<std::mutex> g(mutex_);
  if (Entry* e = find(table(known), k); e && e->checking > 0) --e->checking;
}

void LoginThrottle::trust(const std::string& account, const std::string& device) {
  const std::string a = key(account), d = key(device);
  std::lock_guard<std::mutex> g(mutex_);
  auto it = devicesOf_.find(a);
  if (it == devicesOf_.end()) {
    devices_.push_back(Devices{a, {}});
    it = devicesOf_.emplace(a, std::prev(devices_.end())).first;
  } else {
    devices_.splice(devices_.end(), devices_, it->second);
  }
  auto& keys = it->second->keys;
  keys.erase(std::remove(keys.begin(), keys.end(), d), keys.end());  // a key used again is the newest
  keys.push_back(d);
  if (keys.size() > std::max<std::size_t>(1, settings_.devicesPerAccount)) keys.erase(keys.begin());
  while (devices_.size() > std::max<std::size_t>(1, settings_.maxAccounts)) {
    devicesOf_.erase(devices_.front().account);
    devices_.pop_front();
  }
}

bool LoginThrottle::trusts(const std::string& account, const std::string& device) const {
  if (device.empty()) return false;
  const std::string a = key(account), d = key(device);
  std::lock_guard<std::mutex> g(mutex_);
  auto it = devicesOf_.find(a);
  if (it == devicesOf_.end()) return false;
  const auto& keys = it->second->keys;
  return std::find(keys.begin(), keys.end(), d) != keys.end();
}

std::size_t LoginThrottle::entryCount(bool known) const {
  std::lock_guard<std::mutex> g(mutex_);
  return (known ? accounts_ : unknown_).order.size();
}

}  // namespace sample
