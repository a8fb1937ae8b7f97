#pragma once
// Helpers of the connection tests: a delegate that records what it is told
// (and on which thread), and a way to turn the calling thread's run loop
// until something holds, bounded in real time so that a fault fails the
// test instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pf/core/RunLoop.h"
#include "pf/net/URLConnection.h"

namespace nettest {

using pf::net::URLConnection;

struct Sent {
  std::int64_t written, total, expected;
};

class Recorder : public pf::net::URLConnectionDelegate {
 public:
  // Called after each event is recorded: "response", "data", "sent", "finish", "fail".
  std::function<void(URLConnection&, const std::string&)> onEvent;

  std::vector<std::string> events;
  std::optional<pf::net::URLResponse> response;
  int responses = 0;
  std::string body;
  std::vector<std::size_t> chunks;
  std::vector<Sent> sent;
  std::optional<pf::net::URLError> error;
  int finishes = 0;
  int failures = 0;
  std::set<std::thread::id> threads;

  bool ended() const { return finishes + failures > 0; }

  void didReceiveResponse(URLConnection& c, const pf::net::URLResponse& r) override {
    response = r;
    ++responses;
    note(c, "response");
  }
  void didReceiveData(URLConnection& c, const pf::core::Bytes& chunk) override {
    body.append(chunk.begin(), chunk.end());
    chunks.push_back(chunk.size());
    note(c, "data");
  }
  void didSendBodyData(URLConnection& c, std::int64_t w, std::int64_t t, std::int64_t e) override {
    sent.push_back({w, t, e});
    note(c, "sent");
  }
  void didFinishLoading(URLConnection& c) override {
    ++finishes;
    note(c, "finish");
  }
  void didFailWithError(URLConnection& c, const pf::net::URLError& e) override {
    error = e;
    ++failures;
    note(c, "fail");
  }

 private:
  void note(URLConnection& c, const std::string& what) {
    events.push_back(what);
    threads.insert(std::this_thread::get_id());
    if (onEvent) onEvent(c, what);
  }
};

// Turns the calling thread's run loop until `done` holds or `bound` of real
// time has passed; returns `done()`. The loop is nudged every few
// milliseconds so that conditions set by other threads (the server's
// counters) are seen without waiting for the next event.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
  auto loop = pf::core::RunLoop::current();
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool expired = false;
  std::thread nudger([&] {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lk(m);
    while (!finished) {
      if (std::chrono::steady_clock::now() >= giveUp) {
        expired = true;
        loop->stop();
        return;
      }
      cv.wait_for(lk, std::chrono::milliseconds(5));
      loop->perform([] {});
    }
  });
  for (;;) {
    if (done()) break;
    {
      std::lock_guard<std::mutex> g(m);
      if (expired) break;
    }
    loop->runOnce(pf::core::RunLoop::distantFuture());
  }
  {
    std::lock_guard<std::mutex> g(m);
    finished = true;
  }
  cv.notify_all();
  nudger.join();
  return done();
}

inline pf::core::Bytes bytesOf(const std::string& s) { return pf::core::Bytes(s.begin(), s.end()); }

// Every byte value, `repeat` times over.
inline std::string allByteValues(int repeat = 1) {
  std::string s;
  for (int r = 0; r < repeat; ++r)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

}  // namespace nettest
