/*
 * Runs operations on worker threads, up to a limit per queue. An added operation sits in waiting
 * until dispatch moves it to started and gives it a thread; when it finishes, setFinished tells
 * the queue, which frees the place and dispatches again. Each operation and each queue state has
 * its own mutex, and where both are held the operation's is taken first.
 */
#include "pf/core/OperationQueue.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"

namespace pf::core {

struct Operation::Private {
  std::mutex mutex;
  std::condition_variable cv;
  // The queue's state is kept alive by its unfinished operations, so that a
  // queue dropped by its owner still runs what it holds.
  std::shared_ptr<OperationQueue::State> queue;
  // Never cleared, so an operation can be added to a queue only once.
  bool queued = false;
  std::uint64_t sequence = 0;
  std::shared_ptr<RunLoop> runLoop;
};

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
  std::mutex mutex;
  std::condition_variable cv;
  int maxConcurrent = kDefaultMaxConcurrentOperationCount;
  std::string name;
  std::uint64_t nextSequence = 0;
  std::vector<std::shared_ptr<Operation>> waiting;
  std::vector<std::shared_ptr<Operation>> started;  // holding a place until finished

  // Starts as many waiting operations as the limit allows.
  void dispatch() {
    std::vector<std::shared_ptr<Operation>> toStart;
    {
      std::lock_guard<std::mutex> g(mutex);
      // Picks the highest priority and, among equals, the one added first: with priorities 0, 5, 5
      // in order of adding, the second starts first, then the third. A limit of 0 starts nothing,
      // and a negative one sets no bound.
      while (!waiting.empty() && (maxConcurrent < 0 || started.size() < static_cast<std::size_t>(maxConcurrent))) {
        auto best = waiting.begin();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
          int pa = (*it)->queuePriority(), pb = (*best)->queuePriority();
          if (pa > pb || (pa == pb && (*it)->p_->sequence < (*best)->p_->sequence)) best = it;
        }
        started.push_back(*best);
        toStart.push_back(*best);
        waiting.erase(best);
      }
    }
    // Runs after the lock is released, because startOnWorker takes the same mutex, which is not
    // recursive.
    for (auto& op : toStart) startOnWorker(op);
  }

  void startOnWorker(std::shared_ptr<Operation> op) {
    std::string threadName;
    {
      std::lock_guard<std::mutex> g(mutex);
      threadName = name.empty() ? "operation" : name;
    }
    // At the program's end the registry cancels what is still running.
    std::weak_ptr<Operation> weak = op;
    auto onStop = [weak] {
      if (auto o = weak.lock()) o->cancel();
    };
    Thread::spawn(threadName, [op = std::move(op)]() mutable {
      auto loop = RunLoop::current();
      {
        // Published so that cancel, called from another thread, can stop the loop this operation
        // may be running.
        std::lock_guard<std::mutex> g(op->p_->mutex);
        op->p_->runLoop = loop;
      }
      op->start();
      {
        std::lock_guard<std::mutex> g(op->p_->mutex);
        op->p_->runLoop.reset();
      }
      op.reset();
    }, std::move(onStop));
  }

  void operationFinished(Operation* op) {
    {
      std::lock_guard<std::mutex> g(mutex);
      auto drop = [op](std::vector<std::shared_ptr<Operation>>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [op](auto& o) { return o.get() == op; }), v.end());
      };
      drop(started);
      // An operation can be finished without the queue having started it, so it may still be among
      // the waiting ones.
      drop(waiting);
    }
    cv.notify_all();
    dispatch();
  }
};

Operation::Operation() : p_(std::make_shared<Private>()) {}
Operation::~Operation() = default;

void Operation::start() {
  // A cancelled operation skips main but still finishes; otherwise it would keep its place in the
  // queue and its waiters would hang.
  if (isCancelled()) {
    setFinished(true);
    return;
  }
  setExecuting(true);
  main();
  setExecuting(false);
  setFinished(true);
}

// Sets the flag and, if the operation is executing, stops its run loop. It does not interrupt
// main, and a waiting operation stays in the queue until it is started and finishes at once.
void Operation::cancel() {
  cancelled_.store(true);
  if (!isExecuting()) return;
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> g(p_->mutex);
    loop = p_->runLoop;
  }
  if (loop) loop->stop();
}

void Operation::setExecuting(bool v) { executing_.store(v); }

void Operation::setFinished(bool v) {
  std::shared_ptr<OperationQueue::State> queue;
  {
    std::lock_guard<std::mutex> g(p_->mutex);
    // Changed under the mutex so that waitUntilFinished cannot miss the wake-up between its test
    // and its sleep. Only the first change to true goes on, so the queue is told once.
    bool was = finished_.exchange(v);
    if (!v || was) return;
    queue = std::move(p_->queue);
    p_->queue.reset();
  }
  p_->cv.notify_all();
  if (queue) queue->operationFinished(this);
}

// Never returns if called from the operation's own main, which has to end first.
void Operation::waitUntilFinished() {
  std::unique_lock<std::mutex> lk(p_->mutex);
  p_->cv.wait(lk, [&] { return isFinished(); });
}

std::shared_ptr<RunLoop> Operation::runLoop() const {
  std::lock_guard<std::mutex> g(p_->mutex);
  return p_->runLoop;
}

void BlockOperation::main() {
  if (block_) block_();
  // Frees what the block captured, which could include the operation itself.
  block_ = nullptr;
}

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {}
OperationQueue::~OperationQueue() = default;

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->maxConcurrent;
}

// A negative count selects the default. Lowering the limit does not stop running operations;
// raising it starts waiting ones at once.
void OperationQueue::setMaxConcurrentOperationCount(int n) {
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->maxConcurrent = n < 0 ? kDefaultMaxConcurrentOperationCount : n;
  }
  state_->dispatch();
}

void OperationQueue::setName(std::string name) {
  std::lock_guard<std::mutex> g(state_->mutex);
  // Affects only threads started later, as the name is read at each start.
  state_->name = std::move(name);
}

std::string OperationQueue::name() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->name;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& op) {
  if (!op) return;
  {
    // Held until the operation is in waiting. A finish on another thread therefore comes either
    // before, and the operation is turned away here, or after, and the queue finds it in the list
    // to drop.
    std::lock_guard<std::mutex> og(op->p_->mutex);
    if (op->p_->queued || op->isFinished()) return;
    op->p_->queued = true;
    op->p_->queue = state_;
    std::lock_guard<std::mutex> g(state_->mutex);
    op->p_->sequence = state_->nextSequence++;
    state_->waiting.push_back(op);
  }
  state_->dispatch();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> block) {
  auto op = std::make_shared<BlockOperation>(std::move(block));
  addOperation(op);
  return op;
}

void OperationQueue::cancelAllOperations() {
  std::vector<std::shared_ptr<Operation>> waiting, started;
  {
    // Copied so that cancel runs without the queue's mutex.
    std::lock_guard<std::mutex> g(state_->mutex);
    waiting = state_->waiting;
    started = state_->started;
  }
  // Waiting ones first: a running one that ends frees its place for a waiting
  // one, which must already be cancelled when it starts.
  for (auto& op : waiting) op->cancel();
  for (auto& op : started) op->cancel();
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->waiting.size() + state_->started.size();
}

// Started operations come first, in the order they started, then the waiting ones in the order of
// adding, whatever their priority.
std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  std::vector<std::shared_ptr<Operation>> all = state_->started;
  std::vector<std::shared_ptr<Operation>> w = state_->waiting;
  std::sort(w.begin(), w.end(), [](auto& a, auto& b) { return a->p_->sequence < b->p_->sequence; });
  all.insert(all.end(), w.begin(), w.end());
  return all;
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock<std::mutex> lk(state_->mutex);
  // Blocks for good when called from one of this queue's own operations, which stays in started
  // until it ends. With a limit of 0, waiting operations hold it up until the limit is raised.
  state_->cv.wait(lk, [&] { return state_->waiting.empty() && state_->started.empty(); });
}

}  // namespace pf::core
