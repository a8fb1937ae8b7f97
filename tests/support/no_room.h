#pragma once
// A disk with no room, for the length of a scope: no file of this process
// may grow (RLIMIT_FSIZE 0), so every write that needs a byte more fails with
// EFBIG, the errno of a file at the size allowed, as a full disk fails with
// ENOSPC. The signal such a write raises is ignored for the scope. Room comes
// back when the scope ends (or at `makeRoom`).

#include <sys/resource.h>

#include <csignal>

namespace nr_test {

class NoRoom {
 public:
  NoRoom() {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    if (!ok_) return;
    rlimit none = before_;
    none.rlim_cur = 0;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  ~NoRoom() { makeRoom(); }
  NoRoom(const NoRoom&) = delete;
  NoRoom& operator=(const NoRoom&) = delete;

  // Whether the limit took hold.
  bool ok() const { return ok_; }

  void makeRoom() {
    if (done_) return;
    done_ = true;
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit before_{};
  void (*oldSignal_)(int) = SIG_DFL;
  bool ok_ = false;
  bool done_ = false;
};

}  // namespace nr_test
