#pragma once
// A growing delay after failed logins, kept for each account whatever
// address the attempts come from: after a few failures in a row, every
// further attempt on that account is refused unchecked until a delay has
// passed, and the delay doubles with each failure (up to a longest delay).
// A success ends it. Spreading guesses over many addresses gains nothing.
//
// Names that are no account are counted alike (so the answers tell nothing
// about which names exist) but in a table of their own: made-up names can
// neither push a real account's count out nor delay it. Both tables are
// bounded; an entry leaves only once it is stale (no failure for
// `forgetAfter`, no delay running, no attempt being checked). When a table
// is full of live entries, a name without an entry is refused until the
// oldest goes stale, rather than let in uncounted. Lookups are by hash (of
// the name under a salt of the process, so nobody can choose names that
// collide), and the oldest entry is known at once: every call is O(1).
//
// A device that signed in is given a key; while the service remembers it
// (the newest few of each account), the device's attempts on that account
// count under a name of their own (deviceName()), so a flood of guesses
// from others, which delays the account, never locks its owner out.
//
// Time is read from the installed clock (pf::core), so tests move it on.

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sample {

struct LoginThrottleSettings {
  int freeFailures = 3;         // failures in a row before the first delay
  double firstDelay = 1;        // seconds after the first delayed failure
  double longestDelay = 300;
  double forgetAfter = 3600;    // an entry with no failure for this long starts again (and may go)
  std::size_t maxAccounts = 100000;  // entries of real accounts at most
  std::size_t maxUnknown = 10000;    // entries of names that are no account at most
  std::size_t devicesPerAccount = 8;  // the newest keys of devices remembered for each account
};

class LoginThrottle {
 public:
  explicit LoginThrottle(LoginThrottleSettings settings = {});

  // `name` is an account's id when `known`, else the name asked for (any
  // case). Admits an attempt to be checked, or gives the seconds it must
  // still wait. Attempts being checked at once count as failures until they
  // end, so a burst of parallel attempts gets no more checks than one after
  // another. An admitted attempt ends with failed(), succeeded() or
  // abandoned().
  std::optional<double> admit(const std::string& name, bool known);
  void failed(const std::string& name, bool known);
  void succeeded(const std::string& name, bool known);
  void abandoned(const std::string& name, bool known);

  // Entries kept for accounts (known) or for other names.
  std::size_t entryCount(bool known) const;

  // Remembers that a device given `device` as its key signed in to
  // `account` (the account's `devicesPerAccount` keys used last are kept, of
  // the `maxAccounts` accounts that signed in last).
  void trust(const std::string& account, const std::string& device);
  bool trusts(const std::string& account, const std::string& device) const;
  // The name a trusted device's attempts on an account are counted under.
  static std::string deviceName(const std::string& account, const std::string& device) {
    return account + '\n' + device;
  }

 private:
  struct Entry {
    std::string key;
    int failures = 0;
    int checking = 0;  // admitted attempts not ended yet
    double lastFailure = 0;  // or when the entry was made
    double notBefore = 0;
  };
  // Entries in the order of their last failure (the oldest first), and
  // their index by key.
  struct Table {
    std::list<Entry> order;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
  };

  std::string key(const std::string& name) const;
  Table& table(bool known) { return known ? accounts_ : unknown_; }
  std::size_t limit(bool known) const { return known ? settings_.maxAccounts : settings_.maxUnknown; }
  bool stale(const Entry& e, double now) const;
  // The entry of `k`, made (at the newest end) when there is none and room
  // can be found; nothing when the table is full of live entries.
  Entry* find(Table& t, const std::string& k) const;
  Entry* findOrMake(Table& t, std::size_t max, const std::string& k, double now);
  void touch(Table& t, Entry& e, double now);

  // Each account's trusted device keys (newest last), accounts in the order
  // they last signed in.
  struct Devices {
    std::string account;
    std::vector<std::string> keys;
  };

  LoginThrottleSettings settings_;
  std::string salt_;
  std::list<Devices> devices_;
  std::unordered_map<std::string, std::list<Devices>::iterator> devicesOf_;
  mutable std::mutex mutex_;
  Table accounts_;
  Table unknown_;
};

}  // namespace sample
