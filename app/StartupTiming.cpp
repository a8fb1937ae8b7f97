#include "StartupTiming.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace startup_timing {

namespace {

struct Record {
  bool enabled = false;
  double start = 0;
  std::vector<std::pair<std::string, double>> marks;
};

Record& record() {
  static Record r;
  return r;
}

}  // namespace

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void begin(double mainStart, bool enabled) {
  Record& r = record();
  r.enabled = enabled;
  r.start = mainStart;
  r.marks.clear();
}

void mark(const char* step) {
  Record& r = record();
  if (r.enabled) r.marks.emplace_back(step, monotonicSeconds() - r.start);
}

void print() {
  Record& r = record();
  if (!r.enabled) return;
  // The processor time of every thread so far, the loading before main
  // included: the work of the start, apart from the time it waited.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // The main thread's own processor time (the loading before main is its
  // work too): the start's work on the path to the first drawing, apart
  // from what other threads did meanwhile.
  timespec own{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
  std::printf("timing main-at %.6f\n", r.start);
  std::printf("timing cpu %.3f\n", cpu);
  std::printf("timing main-cpu %.3f\n", static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9);
  for (const auto& [step, seconds] : r.marks) std::printf("timing %s %.3f\n", step.c_str(), seconds);
  r.marks.clear();
  std::fflush(stdout);
}

}  // namespace startup_timing
