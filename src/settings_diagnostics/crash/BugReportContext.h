#pragma once
// The process-wide record that the crash handler writes from. Everything in
// it is prepared at install time; the handler only reads it.

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace bugreport {

inline constexpr std::size_t kMaxExceptionFrames = 128;

struct Context {
  unsigned installCount = 0;
  // Owned copies, or kEmpty.
  const char* bundleIdentifier = nullptr;
  const char* bundleVersion = nullptr;
  const char* processName = nullptr;
  const char* osVersion = nullptr;
  const char* parentProcessName = nullptr;
  const char* hardwareModel = nullptr;
  const char* executablePath = nullptr;
  const char* reportFolder = nullptr;  // ends in "/"
  std::atomic<char*> customInfo{nullptr};
  std::atomic<char*> attachedLogs{nullptr};  // null until the first line arrives
  int pid = 0;
  int ppid = 0;
  // The report folder, opened at install time; -1 when it could not be.
  int folderFd = -1;
  // A pipe through which memory is read without faulting.
  int probe[2] = {-1, -1};
  // The offset of local time from UTC, in seconds, at install time.
  long utcOffset = 0;
  // The full path of the last report written.
  char reportPath[4096] = {};
  // The pending uncaught exception: its text and the return addresses at
  // the point where it was found uncaught (0-terminated).
  std::atomic<const char*> exceptionText{nullptr};
  std::uintptr_t exceptionStack[kMaxExceptionFrames + 1] = {};
  std::atomic<bool> exceptionStackPending{false};
};

Context& context();
extern const char kEmpty[];

// Writes the report of `signal` (Linux' own numbers) with the interrupted
// context.
void writeCrashReport(int signal, const siginfo_t* info, const void* machineContext);

}  // namespace bugreport
