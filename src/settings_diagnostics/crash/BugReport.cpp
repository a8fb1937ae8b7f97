// Installing crash capture: the process facts, the signal handlers on an
// alternate stack and the terminate handler.

#include "settings_diagnostics/BugReport.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <typeinfo>

#include "crash/BugReportContext.h"
#include "pf/core/Bundle.h"
#include "pf/core/Device.h"
#include "pf/core/Paths.h"

namespace bugreport {

const char kEmpty[] = "";

Context& context() {
  // Never destroyed: a crash during exit still finds it.
  static Context* ctx = new Context();
  return *ctx;
}

}  // namespace bugreport

namespace {

using bugreport::Context;
using bugreport::context;
using bugreport::kEmpty;

constexpr int kSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};
constexpr std::size_t kAltStackSize = 65536;
// The signal handlers' own stack, kept for the life of the process (held here
// so that it stays reachable: the kernel's copy of the pointer is not).
void* altStackMemory = nullptr;

// An owned copy, or the shared empty text for an empty one.
const char* ownedCopy(const std::string& text) {
  if (text.empty()) return kEmpty;
  return strdup(text.c_str());
}

void replaceOwned(const char*& slot, const std::string& text) {
  const char* old = slot;
  slot = ownedCopy(text);
  if (old && old != kEmpty) free(const_cast<char*>(old));
}

void replaceAtomic(std::atomic<char*>& slot, const char* text) {
  char* copy = (text && *text) ? strdup(text) : const_cast<char*>(kEmpty);
  char* old = slot.exchange(copy);
  if (old && old != kEmpty) free(old);
}

// The kernel's short name of a process; empty when unavailable.
std::string processNameOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!in || !std::getline(in, name)) return {};
  return name;
}

std::string executablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

void restoreSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

void raiseAgain(int sig) {
  syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), sig);
}

void crashSignalHandler(int sig, siginfo_t* info, void* machineContext) {
  bugreport::writeCrashReport(sig, info, machineContext);
  restoreSignalHandlers();
  context().exceptionText.store(nullptr);
  context().exceptionStackPending.store(false);
  // With the default action in place, the signal ends the process: a raised
  // signal is delivered when the handler returns, a fault recurs when the
  // faulting instruction runs again.
  raiseAgain(sig);
}

std::string demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = (status == 0 && text) ? text : name;
  free(text);
  return out;
}

// An exception that nothing caught: its type and reason go into the report,
// the stack where it was found uncaught (still whole here: the search for a
// handler failed before anything was unwound) stands for the crashed
// thread, and SIGTRAP has the report written.
[[noreturn]] void handleUncaughtException() {
  std::string name = "(null)";
  std::string reason = "(null)";
  if (std::exception_ptr current = std::current_exception()) {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) name = demangled(type->name());
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
  } else {
    name = "std::terminate";
  }
  Context& ctx = context();
  static std::string text;
  text = "objc_exception_name: " + name + "\nobjc_exception_reason: " + reason + "\n";
  void* frames[bugreport::kMaxExceptionFrames];
  int count = backtrace(frames, static_cast<int>(bugreport::kMaxExceptionFrames));
  for (int i = 0; i < count; ++i) ctx.exceptionStack[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
  ctx.exceptionStack[count > 0 ? count : 0] = 0;
  ctx.exceptionStackPending.store(count > 0);
  ctx.exceptionText.store(text.c_str());
  raiseAgain(SIGTRAP);
  // Only reached when SIGTRAP is ignored or handled elsewhere.
  ctx.exceptionText.store(nullptr);
  ctx.exceptionStackPending.store(false);
  std::abort();
}

void installSignalHandlers(Context& ctx) {
  if (ctx.installCount == 0) {
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    altStackMemory = malloc(kAltStackSize);
    stack.ss_sp = altStackMemory;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (stack.ss_sp) sigaltstack(&stack, nullptr);
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = &crashSignalHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  ++ctx.installCount;
}

}  // namespace

void InstallBugReport() {
  Context& ctx = context();
  auto bundle = pf::core::Bundle::mainBundle();
  std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
  std::string version;
  if (bundle)
    if (const std::string* v = bundle->objectForInfoDictionaryKey("CFBundleVersion").string()) version = *v;
  const int pid = static_cast<int>(getpid());
  const int ppid = static_cast<int>(getppid());
  std::string processName = processNameOf(pid);
  std::string parentName = processNameOf(ppid);
  if (identifier.empty()) identifier = processName;
  if (processName.empty()) processName = identifier;
  if (version.empty()) version = "???";

  struct utsname uts;
  std::string build;
  std::string machine = pf::core::Device::model();
  if (uname(&uts) == 0) build = uts.version;
  std::string osVersion =
      pf::core::Device::systemName() + " " + pf::core::Device::systemVersion() + " (" + build + ")";
  std::string folder = pf::core::Paths::tmp();
  if (folder.empty() || folder.back() != '/') folder += "/";

  replaceOwned(ctx.bundleIdentifier, identifier);
  replaceOwned(ctx.bundleVersion, version);
  replaceOwned(ctx.processName, processName);
  replaceOwned(ctx.parentProcessName, parentName);
  replaceOwned(ctx.osVersion, osVersion);
  replaceOwned(ctx.hardwareModel, machine);
  replaceOwned(ctx.executablePath, executablePath());
  replaceOwned(ctx.reportFolder, folder);
  replaceAtomic(ctx.customInfo, nullptr);
  ctx.pid = pid;
  ctx.ppid = ppid;

  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    if (ctx.folderFd >= 0) close(ctx.folderFd);
    ctx.folderFd = fd;
  }
  if (ctx.probe[0] < 0 && pipe2(ctx.probe, O_CLOEXEC | O_NONBLOCK) != 0) ctx.probe[0] = ctx.probe[1] = -1;

  time_t now = time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) ctx.utcOffset = local.tm_gmtoff;

  // The first backtrace loads the unwinder; do it now rather than in the handler.
  void* warm[4];
  backtrace(warm, 4);

  installSignalHandlers(ctx);
  std::set_terminate(&handleUncaughtException);
}

void SetAttachedLogs(const char* text) { replaceAtomic(context().attachedLogs, text); }

void SetCustomInfo(const char* text) { replaceAtomic(context().customInfo, text); }

namespace bugreport {
unsigned installCount() { return context().installCount; }
}  // namespace bugreport
