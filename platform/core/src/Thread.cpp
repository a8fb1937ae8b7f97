#include "pf/core/Thread.h"

#include <pthread.h>

#include <condition_variable>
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
}  // namespace

Thread::Thread(std::string name)
    : name_(std::move(name)), runLoop_(RunLoopAccess::make()), state_(std::make_shared<State>()) {}

std::shared_ptr<Thread> Thread::detach(std::string name, std::function<void()> body) {
  auto thread = std::make_shared<Thread>(std::move(name));
  std::thread([thread, body = std::move(body)]() mutable {
    RunLoopAccess::adopt(thread->runLoop_);
    setCurrentName(thread->name_);
    if (body) body();
    body = nullptr;  // release what the body captured before announcing the end
    {
      std::lock_guard<std::mutex> g(thread->state_->mutex);
      thread->state_->finished = true;
    }
    thread->state_->cv.notify_all();
  }).detach();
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

std::string Thread::currentName() {
  if (tlsName.empty() && isMainThread()) return "main";
  return tlsName;
}

void Thread::setCurrentName(std::string name) {
  tlsName = std::move(name);
  if (!tlsName.empty()) nameSystemThread(tlsName);
}

}  // namespace pf::core
