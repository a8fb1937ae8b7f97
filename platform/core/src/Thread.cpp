#include "pf/core/Thread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "src/ClockInternal.h"

namespace pf::core {

struct Thread::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
};

namespace {
thread_local std::string tlsName;

void nameSystemThread(const std::string& name) {
  std::string shortName = name.substr(0, 15);  // the system's limit
  pthread_setname_np(pthread_self(), shortName.c_str());
}

struct Registered {
  std::string name;
  std::thread thread;
  std::function<void()> onStop;
  bool ended = false;  // the body has returned (under the registry's lock)
};

struct ThreadRegistry {
  std::mutex mutex;
  std::condition_variable endedCv;
  std::uint64_t endedCount = 0;
  std::list<Registered> threads;
};

ThreadRegistry& threadRegistry() {
  // Never destroyed: a thread still registered when the process ends stays
  // a joinable std::thread that nothing destroys.
  static auto* r = new ThreadRegistry;
  return *r;
}

std::atomic<int> stopping{0};

// Takes the threads whose body has returned out of the registry, to be
// joined outside its lock.
std::vector<std::thread> takeEnded(ThreadRegistry& r) {
  std::vector<std::thread> out;
  for (auto it = r.threads.begin(); it != r.threads.end();) {
    if (it->ended && it->thread.get_id() != std::this_thread::get_id()) {
      out.push_back(std::move(it->thread));
      it = r.threads.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

void joinAll(std::vector<std::thread>& threads) {
  for (auto& t : threads)
    if (t.joinable()) t.join();
}
// At the process's end the threads that have ended are joined and the others
// let go (a program that stopped them all has none left; a test binary may,
// and a thread may be finishing its last steps as the process ends).
struct ReleaseAtExit {
  ~ReleaseAtExit() {
    auto& r = threadRegistry();
    std::vector<std::thread> ended;
    {
      std::lock_guard<std::mutex> g(r.mutex);
      ended = takeEnded(r);
      for (auto& t : r.threads)
        if (t.thread.joinable() && t.thread.get_id() != std::this_thread::get_id()) t.thread.detach();
    }
    joinAll(ended);
  }
} releaseAtExit;
}  // namespace

Thread::Thread(std::string name)
    : name_(std::move(name)), runLoop_(RunLoopAccess::make()), state_(std::make_shared<State>()) {}

void Thread::spawn(std::string name, std::function<void()> body, std::function<void()> onStop) {
  auto& r = threadRegistry();
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> g(r.mutex);
    ended = takeEnded(r);
    auto& entry = r.threads.emplace_back();
    entry.name = name;
    entry.onStop = std::move(onStop);
    Registered* self = &entry;  // list nodes stay where they are
    try {
      entry.thread = std::thread([self, name = std::move(name), body = std::move(body)]() mutable {
        setCurrentName(name);
        if (body) body();
        body = nullptr;  // release what the body captured before announcing the end
        auto& reg = threadRegistry();
        {
          std::lock_guard<std::mutex> lk(reg.mutex);
          self->ended = true;
          ++reg.endedCount;
        }
        reg.endedCv.notify_all();
      });
    } catch (...) {
      r.threads.pop_back();
      throw;
    }
  }
  joinAll(ended);
}

std::shared_ptr<Thread> Thread::start(std::string name, std::function<void()> body, std::function<void()> onStop) {
  auto thread = std::make_shared<Thread>(name);
  std::weak_ptr<RunLoop> loop = thread->runLoop_;
  spawn(
      std::move(name),
      [thread, body = std::move(body)]() mutable {
        RunLoopAccess::adopt(thread->runLoop_);
        if (body) body();
        body = nullptr;
        {
          std::lock_guard<std::mutex> g(thread->state_->mutex);
          thread->state_->finished = true;
        }
        thread->state_->cv.notify_all();
      },
      // Only a loop being run is stopped: a stop kept for a loop's first run
      // would end it before the closures posted ahead of it (a starter
      // waiting for its thread's first turn would wait for ever). The request
      // comes again each round until the thread has ended.
      [loop, onStop = std::move(onStop)] {
        if (auto l = loop.lock(); l && l->isRunning()) l->stop();
        if (onStop) onStop();
      });
  return thread;
}

bool Thread::isFinished() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->finished;
}

void Thread::waitUntilFinished() {
  std::unique_lock<std::mutex> lk(state_->mutex);
  state_->cv.wait(lk, [&] { return state_->finished; });
}

bool Thread::stopRequested() { return stopping.load() > 0; }

std::vector<std::string> Thread::stopAndJoinAll(double limitSeconds) {
  auto& r = threadRegistry();
  stopping.fetch_add(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  const bool onMain = isMainThread();
  std::vector<std::string> left;
  while (true) {
    std::vector<std::thread> ended;
    std::vector<std::function<void()>> asks;
    std::vector<std::string> running;
    std::uint64_t endedBefore = 0;
    {
      std::lock_guard<std::mutex> g(r.mutex);
      ended = takeEnded(r);
      for (const auto& t : r.threads) {
        if (t.thread.get_id() == std::this_thread::get_id()) continue;
        running.push_back(t.name);
        if (t.onStop) asks.push_back(t.onStop);
      }
      endedBefore = r.endedCount;
    }
    joinAll(ended);
    if (running.empty()) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      left = std::move(running);
      break;
    }
    // Asked again each round: a run loop is stopped only while it runs, and
    // threads started meanwhile are asked too.
    for (auto& ask : asks) ask();
    // What the threads wait for from the main thread.
    if (onMain) RunLoop::main()->runFor(0);
    std::unique_lock<std::mutex> lk(r.mutex);
    r.endedCv.wait_for(lk, std::chrono::milliseconds(5), [&] { return r.endedCount != endedBefore; });
  }
  stopping.fetch_sub(1);
  return left;
}

std::vector<std::string> Thread::runningNames() {
  auto& r = threadRegistry();
  std::lock_guard<std::mutex> g(r.mutex);
  std::vector<std::string> names;
  for (const auto& t : r.threads)
    if (!t.ended) names.push_back(t.name);
  return names;
}

std::string Thread::currentName() {
  if (tlsName.empty() && isMainThread()) return "main";
  return tlsName;
}

void Thread::setCurrentName(std::string name) {
  tlsName = std::move(name);
  if (!tlsName.empty()) nameSystemThread(tlsName);
}

}  // namespace pf::core
