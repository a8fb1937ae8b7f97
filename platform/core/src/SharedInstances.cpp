#include "pf/core/SharedInstances.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

namespace pf::core {

namespace {

struct TeardownStep {
  std::string name;
  int level;
  std::uint64_t sequence;
  std::function<void()> release;
};

struct TeardownRegistry {
  std::mutex mutex;
  std::vector<TeardownStep> steps;
  std::uint64_t nextSequence = 0;
};

// Never destroyed: instances may be made (and add their steps) while static
// objects go at the process's end.
TeardownRegistry& teardownRegistry() {
  static auto* r = new TeardownRegistry;
  return *r;
}

// Highest level first, then the most recently added first.
void sortForTeardown(std::vector<TeardownStep>& steps) {
  std::sort(steps.begin(), steps.end(), [](const TeardownStep& a, const TeardownStep& b) {
    if (a.level != b.level) return a.level > b.level;
    return a.sequence > b.sequence;
  });
}

}  // namespace

void SharedInstances::add(std::string name, int level, std::function<void()> release) {
  if (!release) return;
  auto& r = teardownRegistry();
  std::lock_guard<std::mutex> g(r.mutex);
  // One step per name: an instance made again (after it was let go) moves to
  // the place of the newest.
  r.steps.erase(std::remove_if(r.steps.begin(), r.steps.end(), [&](const TeardownStep& s) { return s.name == name; }),
                r.steps.end());
  r.steps.push_back({std::move(name), level, r.nextSequence++, std::move(release)});
}

std::vector<std::string> SharedInstances::shutDown() {
  auto& r = teardownRegistry();
  std::vector<std::string> ran;
  for (int round = 0; round < kMaxRounds; ++round) {
    std::vector<TeardownStep> steps;
    {
      std::lock_guard<std::mutex> g(r.mutex);
      steps.swap(r.steps);
    }
    if (steps.empty()) break;
    sortForTeardown(steps);
    for (auto& step : steps) {
      ran.push_back(step.name);
      // The step's closure goes with it, before the next step runs.
      auto release = std::move(step.release);
      release();
    }
  }
  return ran;
}

std::vector<std::string> SharedInstances::pending() {
  auto& r = teardownRegistry();
  std::vector<TeardownStep> steps;
  {
    std::lock_guard<std::mutex> g(r.mutex);
    for (const auto& s : r.steps) steps.push_back({s.name, s.level, s.sequence, nullptr});
  }
  sortForTeardown(steps);
  std::vector<std::string> names;
  for (const auto& s : steps) names.push_back(s.name);
  return names;
}

}  // namespace pf::core
