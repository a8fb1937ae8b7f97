#include "SampleCopyTurns.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <limits>

namespace sample {

namespace {

// The steps' thread yields to the requests' threads (a nice value 10 above
// theirs): copies are made with what processor time the requests leave.
constexpr int kNiceness = 10;

double threadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

CopyTurns::CopyTurns(Step step) : step_(std::move(step)) { thread_ = std::thread([this] { run(); }); }

CopyTurns::~CopyTurns() { stop(); }

void CopyTurns::add(const std::string& account, const std::string& task) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_ || !tasks_.insert(task).second) return;
    auto found = accounts_.find(account);
    if (found == accounts_.end()) {
      // Back (or new) behind those waiting: at the least time of theirs.
      double least = std::numeric_limits<double>::max();
      for (const auto& [name, waiting] : accounts_) least = std::min(least, waiting.used);
      found = accounts_.emplace(account, Waiting{accounts_.empty() ? 0 : least, ++arrivals_, {}}).first;
    }
    found->second.tasks.emplace_back(task, 0);
  }
  wake_.notify_one();
}

void CopyTurns::stop() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t CopyTurns::tasks() const {
  std::lock_guard<std::mutex> g(mutex_);
  return tasks_.size();
}

void CopyTurns::run() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNiceness);
  std::unique_lock<std::mutex> lk(mutex_);
  for (;;) {
    wake_.wait(lk, [this] { return stopping_ || !accounts_.empty(); });
    if (stopping_) return;
    auto next = std::min_element(accounts_.begin(), accounts_.end(), [](const auto& a, const auto& b) {
      return a.second.used < b.second.used || (a.second.used == b.second.used && a.second.since < b.second.since);
    });
    const std::string account = next->first;
    const auto [task, at] = next->second.tasks.front();
    lk.unlock();
    const double before = threadSeconds();
    int following = -1;
    try {
      following = step_(account, task, at);
    } catch (const std::exception&) {
      following = -1;  // the task is seen to again at the next start
    }
    const double used = threadSeconds() - before;
    lk.lock();
    // The account is still there: only this thread takes tasks away.
    Waiting& waiting = accounts_[account];
    waiting.used += used;
    if (following >= 0) {
      waiting.tasks.front().second = following;
    } else {
      waiting.tasks.pop_front();
      tasks_.erase(task);
      if (waiting.tasks.empty()) accounts_.erase(account);
    }
  }
}

}  // namespace sample
