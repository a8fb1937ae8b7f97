#pragma once
// A growing delay after failed logins, kept for each account as asked by
// each client address: after a few failures in a row, every further attempt
// of that pair is refused until a delay has passed, and the delay doubles
// with each failure (up to a longest delay). A success ends it. Other
// accounts of the same address and the same account from other addresses are
// not delayed, so nobody can lock an account out for everyone else.
//
// Time is read from the installed clock (pf::core), so tests move it on.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sample {

struct LoginThrottleSettings {
  int freeFailures = 3;         // failures in a row before the first delay
  double firstDelay = 1;        // seconds after the first delayed failure
  double longestDelay = 300;
  double forgetAfter = 3600;    // a pair with no failure for this long starts again
  std::size_t maxPairs = 10000;  // pairs remembered at most (the stalest go first)
};

class LoginThrottle {
 public:
  explicit LoginThrottle(LoginThrottleSettings settings = {});

  // Admits an attempt of the pair to be checked, or gives the seconds it
  // must still wait. Attempts being checked at once count as failures until
  // they end, so a burst of parallel attempts gets no more checks than one
  // after another. An admitted attempt ends with failed(), succeeded() or
  // abandoned().
  std::optional<double> admit(const std::string& account, const std::string& peer);
  void failed(const std::string& account, const std::string& peer);
  void succeeded(const std::string& account, const std::string& peer);
  void abandoned(const std::string& account, const std::string& peer);

  std::size_t pairCount() const;

 private:
  struct Entry {
    int failures = 0;
    int checking = 0;  // admitted attempts not ended yet
    double lastFailure = 0;
    double notBefore = 0;
  };
  static std::string key(const std::string& account, const std::string& peer);
  void forgetStale(double now);

  LoginThrottleSettings settings_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace sample
