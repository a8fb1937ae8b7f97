#pragma once
// Recursive locks: a process-wide table of locks by name, and locks keyed by
// an object (held by a weak key, so a new object at a reused address gets a
// fresh lock), with a scoped guard for both.

#include <memory>
#include <mutex>
#include <string_view>

namespace pf::core {

class Object;

class RecursiveLock {
 public:
  void lock() { m_.lock(); }
  bool try_lock() { return m_.try_lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

// The process-wide lock of this name; one lock per name for the life of the
// process.
std::shared_ptr<RecursiveLock> namedLock(std::string_view name);

// The lock of this object. The table does not keep the object alive.
std::shared_ptr<RecursiveLock> objectLock(const std::shared_ptr<const void>& object);
std::shared_ptr<RecursiveLock> objectLock(const Object& object);

// Holds a lock for the guard's scope:
//   Synchronized g("DEALWITHERROR");   Synchronized g(*this);
class Synchronized {
 public:
  explicit Synchronized(std::string_view name);
  explicit Synchronized(const char* name) : Synchronized(std::string_view(name)) {}
  explicit Synchronized(const std::shared_ptr<const void>& object);
  explicit Synchronized(const Object& object);
  explicit Synchronized(std::shared_ptr<RecursiveLock> lock);
  ~Synchronized();
  Synchronized(const Synchronized&) = delete;
  Synchronized& operator=(const Synchronized&) = delete;

 private:
  std::shared_ptr<RecursiveLock> lock_;
};

}  // namespace pf::core
