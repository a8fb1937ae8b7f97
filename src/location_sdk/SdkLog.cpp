#include "location_sdk/SdkLog.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace zlbs {

namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<LogSink>& sinkSlot() {
  static std::shared_ptr<LogSink> slot;
  return slot;
}

}  // namespace

void sdkLog(std::string_view line) {
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard<std::mutex> g(sinkMutex());
    sink = sinkSlot();
  }
  if (sink && *sink) {
    (*sink)(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> g(sinkMutex());
  LogSink previous = sinkSlot() ? *sinkSlot() : LogSink();
  sinkSlot() = sink ? std::make_shared<LogSink>(std::move(sink)) : nullptr;
  return previous;
}

}  // namespace zlbs
