#pragma once
// Operations and operation queues. Each operation runs on a worker thread of
// its own that has its own run loop, so an operation may schedule timers and
// connections there and turn the loop until it is done. The workers belong to
// the thread registry (Thread.h): at the program's end an operation still
// running is cancelled and its worker joined.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {

class OperationQueue;
class RunLoop;

class Operation : public Object {
 public:
  // Queue priorities: higher values start first.
  enum QueuePriority : int { kVeryLow = -8, kLow = -4, kNormal = 0, kHigh = 4, kVeryHigh = 8 };

  Operation();
  ~Operation() override;

  // Called by the queue on the worker thread. The default: an operation
  // cancelled before it starts is finished at once without main(); otherwise
  // it is executing while main() runs and finished after. A concurrent
  // operation overrides start() and finishes itself (setExecuting/setFinished),
  // possibly after start() has returned and from another thread.
  virtual void start();
  // The work of a non-concurrent operation.
  virtual void main() {}
  // Marks the operation cancelled. When it is executing, the current turn of
  // the run loop of the thread running it is ended too, so that a loop that
  // checks isCancelled() between turns notices at once.
  virtual void cancel();
  virtual bool isConcurrent() const { return false; }

  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }

  int queuePriority() const { return queuePriority_.load(); }
  void setQueuePriority(int p) { queuePriority_.store(p); }
  // A number from 0.0 to 1.0, kept for the operation (default 0.5).
  double threadPriority() const { return threadPriority_.load(); }
  void setThreadPriority(double p) { threadPriority_.store(p); }

  // Blocks until the operation is finished.
  void waitUntilFinished();

  // The run loop of the worker thread while the operation is being started
  // (null before and after).
  std::shared_ptr<RunLoop> runLoop() const;

 protected:
  void setExecuting(bool v);
  // Setting finished releases the operation's place in its queue.
  void setFinished(bool v);

 private:
  friend class OperationQueue;
  struct Private;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> queuePriority_{kNormal};
  std::atomic<double> threadPriority_{0.5};
  std::shared_ptr<Private> p_;
};

// An operation made of a closure.
class BlockOperation : public Operation {
 public:
  explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  void main() override;

 private:
  std::function<void()> block_;
};

class OperationQueue : public Object {
 public:
  // No limit of our own: every ready operation gets a worker thread.
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  OperationQueue();
  ~OperationQueue() override;

  int maxConcurrentOperationCount() const;
  void setMaxConcurrentOperationCount(int n);
  void setName(std::string name);
  std::string name() const;

  // Queues an operation (ignored when it is already in a queue or finished).
  // Operations start by priority, higher first, and in the order added
  // within a priority.
  void addOperation(const std::shared_ptr<Operation>& op);
  std::shared_ptr<Operation> addOperation(std::function<void()> block);

  // Cancels every operation in the queue, waiting and running.
  void cancelAllOperations();
  // Operations added and not yet finished.
  std::size_t operationCount() const;
  std::vector<std::shared_ptr<Operation>> operations() const;
  // Blocks until every operation in the queue has finished.
  void waitUntilAllOperationsAreFinished();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pf::core
