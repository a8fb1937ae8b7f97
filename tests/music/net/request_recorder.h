/*
 * Turns each callback into a short word in an ordered list, so a test can compare a whole load
 * with one expected vector. Nothing is ever reset, so a recorder used for several sends holds them
 * all in sequence.
 */
#pragma once
// A request delegate that writes down what it hears, for the music tests.

#include <functional>
#include <string>
#include <vector>

#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestDelegate.h"

namespace musictest {

class RequestRecorder : public Mini_TTURLRequestDelegate {
 public:
  std::vector<std::string> events;
  std::vector<int> errorCodes;
  std::vector<std::string> errorDomains;
  std::string received;
  std::function<void(const std::shared_ptr<Mini_TTURLRequest>&)> onFinish;

  void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>&) override { events.push_back("start"); }
  void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>&, const pf::core::Bytes& chunk) override {
    // Folds neighbouring chunks into one "data", because how a body is split into chunks is not
    // predictable.
    if (events.empty() || events.back() != "data") events.push_back("data");
    received.append(chunk.begin(), chunk.end());
  }
  void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& r) override {
    events.push_back("finish");
    // Runs after "finish" is recorded, so events caused by the callback come after it.
    if (onFinish) onFinish(r);
  }
  void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>&, const pf::net::URLError& e) override {
    events.push_back("fail");
    errorCodes.push_back(e.code);
    errorDomains.push_back(e.domain);
  }
  void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>&) override { events.push_back("cancel"); }

  // Stays true after the first ending, even if the request is sent again.
  bool ended() const {
    for (auto& e : events)
      if (e == "finish" || e == "fail" || e == "cancel") return true;
    return false;
  }
  std::string last() const { return events.empty() ? "" : events.back(); }
};

}  // namespace musictest
