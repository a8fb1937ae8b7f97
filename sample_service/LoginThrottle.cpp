#include "LoginThrottle.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Clock.h"

namespace sample {

LoginThrottle::LoginThrottle(LoginThrottleSettings settings) : settings_(settings) {}

std::string LoginThrottle::key(const std::string& account, const std::string& peer) {
  std::string k = peer + '\n';
  for (char c : account) k += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return k;
}

std::optional<double> LoginThrottle::admit(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> g(mutex_);
  const double now = pf::core::monotonicNow();
  const std::string k = key(account, peer);
  auto it = entries_.find(k);
  if (it == entries_.end()) {
    if (entries_.size() >= settings_.maxPairs) forgetStale(now);
    it = entries_.emplace(k, Entry{}).first;
    it->second.lastFailure = now;
  } else if (it->second.checking == 0 && now - it->second.lastFailure > settings_.forgetAfter) {
    it->second = Entry{};
    it->second.lastFailure = now;
  }
  Entry& e = it->second;
  if (now < e.notBefore) return e.notBefore - now;
  // Past the free failures, one attempt at a time.
  if (e.checking > 0 && e.failures + e.checking >= settings_.freeFailures) return settings_.firstDelay;
  ++e.checking;
  return std::nullopt;
}

void LoginThrottle::failed(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> g(mutex_);
  const double now = pf::core::monotonicNow();
  const std::string k = key(account, peer);
  auto it = entries_.find(k);
  if (it == entries_.end()) {
    if (entries_.size() >= settings_.maxPairs) forgetStale(now);
    it = entries_.emplace(k, Entry{}).first;
  }
  Entry& e = it->second;
  if (e.checking > 0) --e.checking;
  ++e.failures;
  e.lastFailure = now;
  const int over = e.failures - settings_.freeFailures;
  if (over >= 0) {
    const double delay = std::min(settings_.longestDelay, settings_.firstDelay * std::ldexp(1.0, std::min(over, 30)));
    e.notBefore = now + delay;
  }
}

void LoginThrottle::succeeded(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.erase(key(account, peer));
}

void LoginThrottle::abandoned(const std::string& account, const std::string& peer) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = entries_.find(key(account, peer));
  if (it != entries_.end() && it->second.checking > 0) --it->second.checking;
}

std::size_t LoginThrottle::pairCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  return entries_.size();
}

void LoginThrottle::forgetStale(double now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.checking == 0 && now - it->second.lastFailure > settings_.forgetAfter && now >= it->second.notBefore)
      it = entries_.erase(it);
    else
      ++it;
  }
  // Still full: the pair whose last failure is oldest goes.
  while (entries_.size() >= settings_.maxPairs) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.lastFailure < b.second.lastFailure;
    });
    entries_.erase(oldest);
  }
}

}  // namespace sample
