#pragma once
// Work done beside the requests, by turns among the accounts it is for: the
// copies of uploaded pictures, made after the upload is answered. One
// thread, at a lower priority than the requests' own, runs one step of a
// task at a time (a step is one copy), each time for the account that has
// used the least processor time among those with tasks waiting, the oldest
// of its tasks first. An account whose tasks were all done earns nothing
// while it waits for none: it comes back at the least time of those
// waiting. So one account's costly pictures hold another's copies for one
// step at most, whatever it uploads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace sample {

class CopyTurns {
 public:
  // Runs step `at` (0 first) of `task` for `account`: the next step's
  // number, or a negative one when the task is done.
  using Step = std::function<int(const std::string& account, const std::string& task, int at)>;

  explicit CopyTurns(Step step);
  ~CopyTurns();
  CopyTurns(const CopyTurns&) = delete;
  CopyTurns& operator=(const CopyTurns&) = delete;

  // A task for the account, after its others; one already waiting or
  // running is not added again.
  void add(const std::string& account, const std::string& task);
  // Ends the thread once the step running (if any) is done; the tasks left
  // are dropped (their owners see to them again, see SampleStore::copiesDue).
  void stop();
  // Tasks waiting or running.
  std::size_t tasks() const;

 private:
  struct Waiting {
    double used = 0;              // processor seconds of its steps while it has had tasks
    std::uint64_t since = 0;      // when it last came to have tasks (ties go to the earlier)
    std::deque<std::pair<std::string, int>> tasks;  // (task, next step)
  };
  void run();

  Step step_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Waiting> accounts_;
  std::set<std::string> tasks_;
  std::uint64_t arrivals_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sample
