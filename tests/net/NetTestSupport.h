#pragma once
// Helpers of the connection tests: a delegate that records what it is told
// (and on which thread), and the shared run-loop wait.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pf/net/URLConnection.h"
#include "run_loop_wait.h"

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

using nrtest::spinUntil;

inline pf::core::Bytes bytesOf(const std::string& s) { return pf::core::Bytes(s.begin(), s.end()); }

// Every byte value, `repeat` times over.
inline std::string allByteValues(int repeat = 1) {
  std::string s;
  for (int r = 0; r < repeat; ++r)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

}  // namespace nettest
