// The signal, code and architecture names of the crash report.

#include "crash/CrashNames.h"

#include <elf.h>
#include <signal.h>

#include <cstring>
#include <initializer_list>
#include <ctime>
#include <string>

#include "settings_diagnostics/BugReport.h"

namespace bugreport {
namespace {

// Signals 1 to 31 as this platform numbers them.
constexpr const char* kSignalNames[] = {
    "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",  "SIGFPE",
    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
    "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",  "SIGXCPU",
    "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS"};

// Code names by code value, from 0, as this platform numbers the codes.
constexpr const char* kIllCodes[] = {"ILL_NOOP",   "ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                     "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
constexpr const char* kFpeCodes[] = {"FPE_NOOP",   "FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                     "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
constexpr const char* kSegvCodes[] = {"SEGV_NOOP", "SEGV_MAPERR", "SEGV_ACCERR"};
constexpr const char* kBusCodes[] = {"BUS_NOOP", "BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
// Code 0 has no name here, so SIGTRAP with code 0 reads "SIGTRAP,0", whereas SIGSEGV with code 0
// reads "SIGSEGV,SEGV_NOOP".
constexpr const char* kTrapCodes[] = {nullptr, "TRAP_BRKPT", "TRAP_TRACE"};

// The table length comes from the array type. An index outside it gives null, which
// formatExceptionCode turns into a decimal number. Codes for signals sent by a process are
// negative on Linux, so a SIGSEGV sent with tgkill (SI_TKILL, -6) reads "SIGSEGV,-6".
template <std::size_t N>
const char* pick(const char* const (&table)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : nullptr;
}

const char* codeName(int signal, int code) {
  switch (signal) {
    case SIGILL: return pick(kIllCodes, code);
    case SIGFPE: return pick(kFpeCodes, code);
    case SIGSEGV: return pick(kSegvCodes, code);
    case SIGBUS: return pick(kBusCodes, code);
    case SIGTRAP: return pick(kTrapCodes, code);
    default: return nullptr;
  }
}

// Appends to a caller's buffer without allocating, which lets the signal handler use it. The text
// is terminated again after each character, and characters beyond size - 1 are dropped. With size
// 0 nothing is written at all.
class Out {
 public:
  Out(char* out, std::size_t size) : out_(out), size_(size) {
    if (size_) out_[0] = '\0';
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  void put(char c) {
    if (used_ + 1 < size_) {
      out_[used_++] = c;
      out_[used_] = '\0';
    }
  }
  // Decimal, zero-filled to `minDigits`.
  void putDec(int v, int minDigits = 1) {
    char digits[16];
    int n = 0;
    // Negating as unsigned keeps the smallest int defined. Digits are produced lowest first, so
    // they are output from the end of the array.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) put('-');
    for (int i = n; i < minDigits; ++i) put('0');
    while (n) put(digits[--n]);
  }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace

void formatExceptionCode(int signal, int code, char* out, std::size_t size) {
  Out o(out, size);
  // The table starts at signal 1, so signal 11 takes entry 10, "SIGSEGV". Signal 34 lies outside
  // it and is printed as a number.
  if (signal >= 1 && signal <= 31) o.put(kSignalNames[signal - 1]);
  else o.putDec(signal);
  o.put(',');
  if (const char* name = codeName(signal, code)) o.put(name);
  else o.putDec(code);
}

void copyArchName(unsigned machine, char* out, std::size_t size) {
  Out o(out, size);
  switch (machine) {
    case EM_X86_64: o.put("x86_64"); break;
    case EM_AARCH64: o.put("arm64"); break;
    case EM_ARM: o.put("arm"); break;
    case EM_386: o.put("x86"); break;
    default:
      o.put("cpu_");
      // The mask limits the number to five digits, so the longest result, "cpu_65535", fits the
      // 12-byte buffers that the callers pass.
      o.putDec(static_cast<int>(machine & 0xffff));
  }
}

std::string exceptionCodeText(int signal, int code) {
  char buf[64];
  formatExceptionCode(signal, code, buf, sizeof buf);
  return buf;
}

std::string cpuArchName(unsigned machine) {
  char buf[12];
  copyArchName(machine, buf, sizeof buf);
  return buf;
}

void formatReportFileName(int year, int month, int day, int hour, int minute, int second, char* out,
                          std::size_t size) {
  Out o(out, size);
  o.put("crash_");
  o.putDec(year, 4);
  // Fixed two-digit fields make names sort by time, as in "crash_2024_03_05_07_08_09.log".
  for (int v : {month, day, hour, minute, second}) {
    o.put('_');
    o.putDec(v, 2);
  }
  o.put(".log");
}

std::string reportFileName(const std::tm& local) {
  char buf[64];
  // std::tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 03.
  formatReportFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, buf, sizeof buf);
  return buf;
}

}  // namespace bugreport
